#pragma once

// The instrument of the server run in-process: its model's thread is the test's, the posts of
// the boards' threads come to a queue the test runs, and each board's link is a recording one.

#include "server/Instrument.h"
#include "settings/Settings.h"
#include "support/BoardLinkOver.h"
#include "support/DecodeWords.h"
#include "support/RecordingLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The model's thread: what the boards' threads post waits here until the test runs it.
class ModelLoop {
public:
    Server::Instrument::Post post()
    {
        return [this](std::function<void()> f) {
            {
                const std::lock_guard lock(mutex_);
                queue_.push_back(std::move(f));
            }
            wake_.notify_all();
        };
    }

    // Runs what is posted until `until` holds; fails the test after ten seconds.
    void runUntil(const std::function<bool()>& until)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!until()) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex_);
                if (!wake_.wait_until(lock, deadline, [this] { return !queue_.empty(); })) {
                    ADD_FAILURE() << "nothing came back from the board's thread in 10 s";
                    return;
                }
                next = std::move(queue_.front());
                queue_.pop_front();
            }
            next();
        }
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
};

// A board set up as the command line would: the settings' texts by key.
inline Settings::Resolved settingOf(const std::vector<std::pair<std::string, std::string>>& keys)
{
    Settings::Setup setup;
    for (const auto& [key, text] : keys)
        setup.set(key, Settings::Value{text, "--" + key});
    return Settings::resolve(setup);
}

// A link whose first write once `wordsBefore` words have reached the chip waits until the test
// lets it go on: a send that lasts (0: its first write), or a sweep held in the last write of
// a step's word.
class HeldLink : public RecordingLink {
public:
    explicit HeldLink(std::size_t wordsBefore = 0) : wordsBefore_(wordsBefore) {}
    void writeByte(std::int32_t address, std::uint8_t value) override
    {
        std::unique_lock lock(mutex_);
        if (!reached_ && decodeWords(events(), 0x378).size() >= wordsBefore_) {
            reached_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return open_; });
        }
        RecordingLink::writeByte(address, value);
    }
    void waitUntilReached()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return reached_; });
    }
    void open()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> words()
    {
        const std::lock_guard lock(mutex_);
        return decodeWords(events(), 0x378);
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t wordsBefore_;
    bool reached_ = false;
    bool open_ = false;
};

struct InstrumentFixture {
    ModelLoop loop;
    std::vector<std::shared_ptr<RecordingLink>> links;
    std::unique_ptr<Server::Instrument> instrument;

    // Boards named "board" (an adf4113 at the start values, no pause) unless given.
    explicit InstrumentFixture(std::vector<Server::BoardSetup> boards = {})
    {
        if (boards.empty())
            boards.push_back(
                {"board", settingOf({{"chip", "adf4113"}, {"pause-ms", "0"}}), nullptr});
        for (Server::BoardSetup& board : boards)
            if (!board.link) {
                links.push_back(std::make_shared<RecordingLink>());
                board.link = boardLinkOver(links.back());
            }
        instrument = std::make_unique<Server::Instrument>(std::move(boards), loop.post());
    }
    ~InstrumentFixture() { instrument->shutdown(); }
    InstrumentFixture(const InstrumentFixture&) = delete;
    InstrumentFixture& operator=(const InstrumentFixture&) = delete;

    // Runs a line of the client's and waits for its answer.
    std::string run(Server::Instrument::ClientId client, const std::string& line)
    {
        bool done = false;
        std::string response;
        instrument->execute(client, line, [&](std::string r) {
            response = std::move(r);
            done = true;
        });
        loop.runUntil([&] { return done; });
        return response;
    }

    // The client's error queue, emptied: each entry as SYSTem:ERRor? gives it.
    std::vector<std::string> errors(Server::Instrument::ClientId client)
    {
        std::vector<std::string> all;
        for (;;) {
            const std::string entry = run(client, "SYST:ERR?");
            if (entry.starts_with("0,"))
                return all;
            all.push_back(entry);
        }
    }

    // The words the first board's link carried, in order.
    std::vector<std::string> wordsSent(std::size_t board = 0) const
    {
        return decodeWords(links.at(board)->events(), 0x378);
    }
};
