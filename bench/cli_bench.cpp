// demoboard-cli's own cost and its pacing, measured through the command line itself:
//  1. a sweep of 10 000 steps with --pause-ms 0 through a link that only counts its writes:
//     the program's cost per N word (plan, compose, shift calls), in microseconds, for the
//     whole command (with its printing) and for the sweep procedure alone;
//  2. a full programming (three 24-bit words, 144 pauses of 10 ms) through the real pause:
//     wall time / requested pauses, which must stay within 1.002 as for the window.

#include "board/DeadlinePacer.h"
#include "board/PortLink.h"
#include "cli/Cli.h"
#include "cli/Runner.h"
#include "settings/Settings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <streambuf>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Counts the writes; reads give 0; pauses are real ones (none are asked with a pause of 0).
class CountingLink : public PortLink {
public:
    std::uint8_t readByte(std::int32_t) override { return 0; }
    void writeByte(std::int32_t, std::uint8_t) override { ++writes; }
    void pause(int milliseconds) override { pacer_.pause(milliseconds); }
    std::size_t writes = 0;

private:
    DeadlinePacer pacer_;
};

class Forward : public PortLink {
public:
    explicit Forward(PortLink& inner) : inner_(inner) {}
    std::uint8_t readByte(std::int32_t a) override { return inner_.readByte(a); }
    void writeByte(std::int32_t a, std::uint8_t v) override { inner_.writeByte(a, v); }
    void pause(int ms) override { inner_.pause(ms); }

private:
    PortLink& inner_;
};

class NullBuffer : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

double seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

} // namespace

int main()
{
    constexpr int steps = 10000;
    NullBuffer nothing;
    std::ostream discard(&nothing);

    // 1a. The whole command: from 750 MHz up by one 50 kHz channel at a time.
    CountingLink counting;
    Cli::Parts parts;
    parts.systemLink = [&counting] { return std::make_unique<Forward>(counting); };
    const auto commandStart = Clock::now();
    const int status = Cli::run({"sweep", "--chip", "adf4110", "--from", "750", "--to", "1249.95",
                                 "--step", "50", "--pause-ms", "0"},
                                discard, discard, std::move(parts));
    const double commandSeconds = seconds(commandStart);
    const std::size_t commandWrites = counting.writes;

    // 1b. The sweep procedure alone.
    Settings::Setup setup;
    setup.set(Settings::Key::chip, {"adf4110", "--chip"});
    setup.set(Settings::Key::pauseMs, {"0", "--pause-ms"});
    const Settings::Resolved base = Settings::resolve(setup);
    const Runner::SweepSteps frequencies = Runner::sweepSteps("750", "1249.95", "50");
    CountingLink alone;
    Runner::Target target{alone, base.port, 0, Runner::realTiming(), nullptr, {}, {}};
    const auto sweepStart = Clock::now();
    const Runner::Outcome outcome = Runner::sweep(target, base, frequencies, 0);
    const double sweepSeconds = seconds(sweepStart);

    const bool sweepOk = status == 0 && outcome.steps == static_cast<std::size_t>(steps) &&
                         commandWrites == (static_cast<std::size_t>(steps) + 2) * 76;
    std::printf("sweep of %d steps, --pause-ms 0, counting link: %s\n", steps,
                sweepOk ? "all words sent" : "NOT all words sent");
    std::printf("  whole command:   %.2f us per N word (%.3f s)\n", commandSeconds / steps * 1e6,
                commandSeconds);
    std::printf("  sweep procedure: %.2f us per N word (plan, compose, shift calls)\n",
                sweepSeconds / steps * 1e6);

    // 2. The 10 ms-paced full programming, several times: the median and the worst.
    constexpr double requested = 3 * 24 * 2 * 0.010;
    std::vector<double> ratios;
    for (int run = 0; run < 5; ++run) {
        CountingLink paced;
        Cli::Parts sendParts;
        sendParts.systemLink = [&paced] { return std::make_unique<Forward>(paced); };
        const auto start = Clock::now();
        Cli::run({"send", "--chip", "adf4110"}, discard, discard, std::move(sendParts));
        ratios.push_back(seconds(start) / requested);
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    const double worst = ratios.back();
    const bool paced = worst <= 1.002;
    std::printf("full programming with 10 ms pauses (144 pauses, 1.44 s), %zu runs\n",
                ratios.size());
    std::printf("  wall / requested pauses: median %.6f, worst %.6f\n", median, worst);
    std::printf("targets (all words sent, worst ratio <= 1.002): %s\n",
                sweepOk && paced ? "met" : "NOT met");
    return sweepOk && paced ? 0 : 1;
}
