// demoboard-cli serve over loopback, in-process, on a virtual board with no pause:
//  1. *IDN? round trips per second, one query at a time (target: 10 000 or more);
//  2. FREQ ...;*OPC? against the send's own time on the same kind of link (target: at most
//     1 ms more);
//  3. the resident memory over 1 000 000 commands (it should stay flat);
//  4. the open descriptors before and after 1 000 connects and disconnects (none left).

#include "chips/FrequencyPlan.h"
#include "cli/Runner.h"
#include "links/LinkFactory.h"
#include "server/Server.h"
#include "settings/Settings.h"
#include "sim/VirtualBoard.h"

#include <asio.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using asio::ip::tcp;

// Both boards are built from this one setting, the server's and the one sent to directly, so the
// two sends timed against each other differ only in the way they arrive.
Settings::Resolved boardSetting()
{
    Settings::Setup setup;
    setup.set("chip", {"adf4113", "bench"});
    setup.set("link", {"virtual", "bench"});
    setup.set("pause-ms", {"0", "bench"});
    return Settings::resolve(setup);
}

// The returned pointer points at the link but shares ownership of the whole MadeLink, so the
// virtual board behind the link lives as long as the link is held.
std::shared_ptr<BoardLink> virtualBoard(const Settings::Resolved& setting)
{
    LinkSystems systems;
    // Returns at once, so a pause handed to it takes no time.
    systems.boardSleeper = [](int) {};
    auto made = std::make_shared<MadeLink>(makeBoardLink(setting.link, setting.port, systems));
    made->virtualBoard->setChip(setting.row);
    return {made, made->link.get()};
}

// The six characters skipped are "VmRSS:"; stol then passes over the blanks and stops before the
// unit. The result is -1 when no such line can be read.
long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmRSS:"))
            return std::stol(line.substr(6));
    return -1;
}

// The count includes the descriptor the directory walk itself holds open. It is there in every
// call, so a difference between two counts is unaffected.
long openDescriptors()
{
    long count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

class Client {
public:
    explicit Client(unsigned short port) : socket_(io_)
    {
        socket_.connect({asio::ip::make_address("127.0.0.1"), port});
        // Without this, a small query could be held back until earlier data is acknowledged, and
        // the round trip would time that wait.
        socket_.set_option(tcp::no_delay(true));
    }
    void send(const std::string& text) { asio::write(socket_, asio::buffer(text)); }
    std::string line()
    {
        // read_until may take in more than one line; n ends just after the first newline. Only n
        // bytes are consumed, so replies that arrived together stay in buffer_ for the next call.
        const std::size_t n = asio::read_until(socket_, buffer_, '\n');
        std::string text(asio::buffers_begin(buffer_.data()),
                         asio::buffers_begin(buffer_.data()) + static_cast<std::ptrdiff_t>(n));
        buffer_.consume(n);
        return text;
    }
    std::string query(const std::string& text)
    {
        send(text + "\n");
        return line();
    }

private:
    // Declared before socket_, which is constructed from it. It is never run, as the client makes
    // only blocking calls.
    asio::io_context io_;
    tcp::socket socket_;
    asio::streambuf buffer_;
};

// Takes a copy, so the caller's order is kept. The values must not be empty; for an even count
// this is the upper of the middle two, index 1000 of 2000.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

// The targets are only printed: a missed one still ends with 0.
int main()
try {
    const Settings::Resolved setting = boardSetting();
    Server::Config config;
    // Port 0 lets the system pick a free port, which the clients then learn from server.port().
    config.listen = "127.0.0.1:0";
    config.handleSignals = false;
    Server::NetworkServer server(config, {{"board", setting, virtualBoard(setting)}});
    std::thread serving([&server] { server.run(); });
    const unsigned short port = server.port();

    {
        Client client(port);
        constexpr int queries = 20000;
        const auto start = Clock::now();
        for (int i = 0; i < queries; ++i)
            client.query("*IDN?");
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::printf("*IDN? round trips: %.0f per second (target 10000 or more)\n",
                    queries / seconds);
    }

    {
        // The send's own time: the N word through the runner on a virtual board alone.
        const std::shared_ptr<BoardLink> alone = virtualBoard(setting);
        std::vector<double> own, served;
        Client client(port);
        for (int i = 0; i < 2000; ++i) {
            // Steps through 100 outputs from 760.00 to 764.95, so i = 37 and i = 137 both give
            // 761.85 and neighbouring sends always differ.
            const std::string output = FrequencyPlan::formatFrequency(760.0 + (i % 100) * 0.05);
            const Settings::Resolved at = Settings::withOutput(setting, output);
            Runner::Target target{*alone, at.port, 0, {}, nullptr, {}, {}, {}};
            // Started once the output and its setting are ready, so own holds the runner's send
            // alone.
            auto start = Clock::now();
            Runner::send(target, at, true);
            own.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            start = Clock::now();
            client.query("FREQ " + output + " MHZ;*OPC?");
            served.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
        std::printf("FREQ ...;*OPC?: %.1f us median, the send alone %.1f us: %.1f us more "
                    "(target 1000 or less)\n",
                    median(served), median(own), median(served) - median(own));
    }

    {
        Client client(port);
        constexpr int total = 1'000'000;
        constexpr int batch = 1000;
        std::string lines;
        // Both commands are queries, so a batch of 1000 brings back the 1000 lines the loop below
        // reads.
        for (int i = 0; i < batch; ++i)
            lines += i % 2 ? "FREQ?\n" : "SYST:ERR?\n";
        const long before = residentKiB();
        long middle = 0;
        for (int done = 0; done < total; done += batch) {
            client.send(lines);
            // Draining every reply before the next batch keeps at most one batch outstanding, so
            // queued replies can't pile up and pass for growth.
            for (int i = 0; i < batch; ++i)
                client.line();
            // Reached exactly, as 500000 is a multiple of the batch; 501000 commands have been
            // answered by then.
            if (done == total / 2)
                middle = residentKiB();
        }
        std::printf("resident memory over %d commands: %ld KiB at the start, %ld KiB halfway, "
                    "%ld KiB at the end\n",
                    total, before, middle, residentKiB());
    }

    {
        // Client and server share this process, so a descriptor left open at either end shows in
        // the count.
        const long before = openDescriptors();
        for (int i = 0; i < 1000; ++i) {
            Client client(port);
            // Waiting for the reply makes sure the server has really taken up the connection
            // before it is dropped.
            client.query("*OPC?");
        }
        // The server closes its side once it has read the end of each connection.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::printf("open descriptors: %ld before 1000 connects, %ld after\n", before,
                    openDescriptors());
    }

    // Has to come before the join, which waits for run() to return.
    server.stop();
    serving.join();
    return 0;
} catch (const std::exception& error) {
    std::fprintf(stderr, "server_bench: %s\n", error.what());
    return 1;
}
