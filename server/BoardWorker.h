#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The thread of one board: its sends run here, one after the other, so that the network
// thread never waits for the wires. Every job is told whether to stop between two words: when
// the server ends, and (for a sweep or a hop, which run until stopped) when ABORt or *RST came
// after it was queued or as soon as another job waits behind it. A plain send is never cut by
// ABORt: its words go out whole, all of them, so that the chip is never left half programmed.
class BoardWorker {
public:
    // Whether the job should end between two words now.
    using Stop = std::function<bool()>;
    using Job = std::function<void(const Stop& stop)>;

    BoardWorker();
    // Stops the jobs between two words and joins the thread (shutdown()).
    ~BoardWorker();
    BoardWorker(const BoardWorker&) = delete;
    BoardWorker& operator=(const BoardWorker&) = delete;

    enum class Kind {
        Send,    // sends words and ends
        Endless, // goes on until stopped (a sweep, a hop): it stops as soon as a send is queued
        Wait,    // sends nothing (*OPC?, *WAI, LOCK?'s read): runs after the work before it, and
                 // stops no run
    };
    void post(Job job, Kind kind);
    // Stops every sweep or hop queued or running now between two words; plain sends and later
    // jobs run as usual.
    void abort();
    // Stops every job between two words and waits for the thread to end. The jobs still
    // queued are run with their stop already true, so each says it sent nothing.
    void shutdown();

private:
    struct Queued {
        Job job;
        Kind kind = Kind::Send;
        std::uint64_t ticket = 0;
    };
    void loop();
    bool stopNow(const Queued& job);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Queued> queue_;
    std::uint64_t nextTicket_ = 0;
    std::uint64_t abortedBelow_ = 0; // endless jobs with a smaller ticket are to stop
    std::size_t sendsQueued_ = 0;    // the queued jobs that are no Wait
    bool ending_ = false;
    std::thread thread_;
};
