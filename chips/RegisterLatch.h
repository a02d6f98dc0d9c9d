#pragma once

namespace RegisterMap {

// The latch a word sets, as its two control bits (bits 1-0) say: 00 reference, 01 N counter,
// 10 function, 11 initialization. The function and initialization latches share one layout.
enum class Latch { None, Reference, NCounter, Function, Initialization };

} // namespace RegisterMap
