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
// The chain restarts when following it would leave less than half the pause, that is when the
// previous deadline lies more than half a pause in the past:
// - after more than half a pause of other work since the last pause woke (before the first
//   word of a later send), at now plus the whole length: a new chain;
// - after a sleep woke late, at now plus half the length: the pause keeps half its length,
//   and a wake-up late by more than half a pause costs the total only the lateness beyond
//   that half (restarting a whole pause from now would lose all of it).
// So every pause lasts at least half its length, and the pause between two port operations
// is never swallowed by a late wake-up.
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
    std::optional<Clock::time_point> lastDeadline_;
    Clock::time_point lastWake_{}; // when the last pause ended
};
