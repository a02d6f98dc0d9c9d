// Lines of any bytes to the server's instrument (server/Instrument) on a board whose link
// takes the writes of a few hundred words: every answer stays on one line, every error the queue gives back has a
// standard number and prints, and the instrument still answers *IDN? afterwards.

#include "board/PortError.h"
#include "board/PortLink.h"
#include "fuzz/check.h"
#include "links/PortAddressLink.h"
#include "server/Instrument.h"
#include "server/Scpi.h"
#include "settings/Settings.h"

#include <cctype>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace {

// Takes every write up to a few hundred words, then fails as a port does: a long sweep or an
// endless hop ends there, through the failure's own path, instead of taking the fuzzer's time.
class ShortLivedLink : public PortLink {
public:
    std::uint8_t readByte(std::int32_t) override { return 0; }
    void writeByte(std::int32_t, std::uint8_t) override
    {
        if (++writes_ > 20000)
            throw PortError("The board stopped answering.");
    }
    void pause(int) override {}

private:
    std::size_t writes_ = 0;
};

// The model's thread is the fuzzer's: what the board's thread posts is run here.
class Loop {
public:
    Server::Instrument::Post post()
    {
        return [this](std::function<void()> f) {
            const std::lock_guard lock(mutex_);
            queue_.push_back(std::move(f));
            wake_.notify_all();
        };
    }
    void runUntil(const bool& done)
    {
        while (!done) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return !queue_.empty(); });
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

bool prints(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const Settings::Resolved setting = [] {
        Settings::Setup setup;
        setup.set("chip", {"adf4113", "fuzz"});
        setup.set("pause-ms", {"0", "fuzz"});
        return Settings::resolve(setup);
    }();
    Loop loop;
    auto port = std::make_shared<ShortLivedLink>();
    auto link = std::make_shared<PortAddressLink>(*port);
    Server::Instrument instrument({{"board", setting, link}}, loop.post());
    const Server::Instrument::ClientId client = instrument.connect();
    const auto run = [&](const std::string& line) {
        bool done = false;
        std::string response;
        instrument.execute(client, line, [&](std::string r) {
            response = std::move(r);
            done = true;
        });
        loop.runUntil(done);
        return response;
    };

    const std::string input(reinterpret_cast<const char*>(data), size);
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        const std::string line = input.substr(start, end - start);
        start = end + 1;
        // A long sweep or hop would only take time: the end of the input stops it anyway.
        if (line.size() > Scpi::maxLineLength)
            continue;
        // *OPC? and *WAI wait for the board's work, which a sweep or a hop with long holds
        // makes last for minutes: this client stops such a run first, as a script would, and
        // doesn't start one and wait for it in the same line.
        std::string lower = line;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const bool waits =
            lower.find("*opc") != std::string::npos || lower.find("*wai") != std::string::npos;
        if (waits &&
            (lower.find("hop") != std::string::npos || lower.find("swe") != std::string::npos))
            continue;
        if (waits)
            run("ABOR");
        const std::string response = run(line);
        fuzz::check(prints(response), "an answer stays on one line", line);
        for (int i = 0; i < 25; ++i) {
            const std::string entry = run("SYST:ERR?");
            fuzz::check(prints(entry), "an error entry prints", entry);
            const int code = std::atoi(entry.c_str());
            if (code == 0)
                break;
            fuzz::check(Scpi::standardText(code) != "Error", "an error has a standard number",
                        entry);
        }
    }
    fuzz::check(run("*IDN?").starts_with("demoboard,"), "the instrument still answers");
    instrument.shutdown();
    return 0;
}
