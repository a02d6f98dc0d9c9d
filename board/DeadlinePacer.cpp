#include "board/DeadlinePacer.h"

#include <thread>
#include <utility>

DeadlinePacer::DeadlinePacer()
    : DeadlinePacer([] { return Clock::now(); },
                    [](Clock::duration d) { std::this_thread::sleep_for(d); })
{
}

DeadlinePacer::DeadlinePacer(Now now, SleepFor sleepFor)
    : now_(std::move(now)), sleepFor_(std::move(sleepFor))
{
}

void DeadlinePacer::pause(int milliseconds)
{
    if (milliseconds <= 0)
        return;
    const Clock::duration length = std::chrono::milliseconds(milliseconds);
    Clock::time_point now = now_();
    Clock::time_point deadline = lastDeadline_ ? *lastDeadline_ + length : now + length;
    if (deadline - now < length / 2)
        deadline = now + length;
    lastDeadline_ = deadline;
    // sleep_for may return early (a signal); sleep again for what is left.
    while (now < deadline) {
        sleepFor_(deadline - now);
        now = now_();
    }
}
