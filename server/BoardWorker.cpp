/*
 * Runs the queued jobs of a board one at a time on its own thread, giving each a function that
 * says whether to stop. The mutex guards the queue, the tickets and the ending flag that post,
 * abort, shutdown and the thread share.
 */
#include "server/BoardWorker.h"

// thread_ is declared last, so the mutex and the queue exist before loop starts to use them.
BoardWorker::BoardWorker() : thread_([this] { loop(); })
{
}

BoardWorker::~BoardWorker()
{
    shutdown();
}

void BoardWorker::post(Job job, Kind kind)
{
    {
        const std::lock_guard lock(mutex_);
        if (kind != Kind::Wait)
            ++sendsQueued_;
        queue_.push_back({std::move(job), kind, nextTicket_++});
    }
    wake_.notify_all();
}

void BoardWorker::abort()
{
    const std::lock_guard lock(mutex_);
    // With nextTicket_ at 5, endless jobs with tickets up to 4 stop, while the next one posted
    // gets 5 and runs.
    abortedBelow_ = nextTicket_;
}

void BoardWorker::shutdown()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

bool BoardWorker::stopNow(const Queued& job)
{
    const std::lock_guard lock(mutex_);
    return ending_ ||
           (job.kind == Kind::Endless && (job.ticket < abortedBelow_ || sendsQueued_ > 0));
}

void BoardWorker::loop()
{
    for (;;) {
        Queued next;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
            // Empty here means that the worker is ending; while jobs remain, they are still taken
            // and run.
            if (queue_.empty())
                return;
            next = std::move(queue_.front());
            queue_.pop_front();
            if (next.kind != Kind::Wait)
                --sendsQueued_;
        }
        // Called without the lock, since stopNow takes the same mutex and would deadlock.
        next.job([this, &next] { return stopNow(next); });
    }
}
