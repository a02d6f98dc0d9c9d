#pragma once

#include <chrono>
#include <functional>
#include <optional>

// The real pause of the port links: a sleep of the calling thread, paced by deadlines.
//
// A plain relative sleep overshoots by a fraction of a millisecond each time, and over the
// hundreds of pauses of a programming run that adds up to several percent. So consecutive
// pauses form a chain: each one sleeps until the previous deadline plus its own length, which
// cancels the overshoot of the one before. A pause is always a real sleep, never a busy wait.
//
// A pause sleeps to the later of the chain's deadline and now plus half its length, so that
// every pause lasts at least half its length and the pause between two port operations is
// never swallowed by a late wake-up:
// - after a sleep woke late, the chain keeps its deadlines: the pause after it lasts half its
//   length (or more, when the chain's deadline lies further on), and so do the ones after it
//   until they are back on the chain, which makes the lateness up, half a pause at a time;
// - after more than half a pause of other work since the last pause woke (before the first
//   word of a later send), a new chain starts at now plus the whole length.
class DeadlinePacer {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using SleepFor = std::function<void(Clock::duration)>;

    // The steady clock and std::this_thread::sleep_for.
    DeadlinePacer();
    // Another clock and sleep, for tests.
    DeadlinePacer(Now now, SleepFor sleepFor);

    // Sleeps until the next deadline of the chain; a length of 0 or less doesn't pause.
    void pause(int milliseconds);

private:
    Now now_;
    SleepFor sleepFor_;
    std::optional<Clock::time_point> lastDeadline_; // the chain's, not the last sleep's
    Clock::time_point lastWake_{};                  // when the last pause ended
};
