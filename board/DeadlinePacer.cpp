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
    // Following the chain would leave less than half the pause: restart it half a pause from
    // now, so the pause keeps half its length and the chain loses only what lies beyond that.
    if (deadline - now < length / 2)
        deadline = now + length / 2;
    lastDeadline_ = deadline;
    // sleep_for may return early (a signal); sleep again for what is left.
    while (now < deadline) {
        sleepFor_(deadline - now);
        now = now_();
    }
}
