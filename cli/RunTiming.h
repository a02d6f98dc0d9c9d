#pragma once

#include <chrono>
#include <functional>

// The clock of the command line's runs and the seam of their holds between words, in a header
// of their own: what only hands a timing on (Cli::Parts, a test's fake time) needs nothing of
// the board commands (cli/Runner) or the settings they send.
namespace Runner {

using Clock = std::chrono::steady_clock;

// Time for the holds between words (a sweep's dwell, a hop's spacing), so that tests need not
// wait. waitUntil returns false when Ctrl+C came before the deadline.
struct Timing {
    std::function<Clock::time_point()> now;
    std::function<bool(Clock::time_point deadline)> waitUntil;
};
// The steady clock, and a sleep that ends early for Ctrl+C (Interrupt).
Timing realTiming();

} // namespace Runner
