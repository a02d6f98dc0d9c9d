#pragma once

#include <cstdint>

// Parallel-port base addresses: the address of a port's data register.

// LPT1, 0x378 (888): the port the program starts with, and the virtual board's.
inline constexpr std::int32_t lpt1Address = 0x378;
// LPT2, 0x278.
inline constexpr std::int32_t lpt2Address = 0x278;
