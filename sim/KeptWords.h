#pragma once

#include <cstddef>

// How many of the words it latched the virtual board keeps (VirtualBoard::keptWords), in a
// header of its own for what only counts on it (a test of a long run), without the board and
// its port link.
inline constexpr std::size_t virtualBoardKeptWords = 10'000;
