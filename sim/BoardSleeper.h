#pragma once

#include <functional>

// The virtual board's pauses: pauses the calling thread; tests pass one that only counts.
using BoardSleeper = std::function<void(int milliseconds)>;
