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
    Clock::time_point chain = lastDeadline_ ? *lastDeadline_ + length : now + length;
    Clock::time_point deadline = chain;
    if (chain - now < length / 2) {
        // Following the chain would leave less than half the pause. After more than half a
        // pause of other work since the last pause (the next send) a new chain starts with a
        // whole pause. After a late wake-up the chain keeps its deadlines and this pause
        // lasts half its length: the pauses after it catch up with the chain.
        const bool idle = now - lastWake_ > length / 2;
        if (idle)
            chain = now + length;
        deadline = idle ? chain : now + length / 2;
    }
    lastDeadline_ = chain;
    // sleep_for may return early (a signal); sleep again for what is left.
    while (now < deadline) {
        sleepFor_(deadline - now);
        now = now_();
    }
    lastWake_ = now;
}
