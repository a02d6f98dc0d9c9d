// demoboard-cli's own cost and its pacing, measured through the command line itself:
//  1. a sweep of 10 000 steps with --pause-ms 0, the whole command with its printing, on three
//     links: one that only counts its writes (the parallel port's place), and the GPIO and
//     FTDI links on the fakes of their libraries. Its reference, in the same run and in turn:
//     the same number of words sent straight to a link of the same kind by the driver, words
//     made once. The program's cost per N word above the link is the difference over the
//     10 000 steps; target at most 10 us. Median and worst over repeated pairs, and the ratio
//     of the command to its reference;
//  2. a full programming (three 24-bit words, 144 pauses of 10 ms) through the real pause:
//     wall time / requested pauses, which must stay within 1.002 as for the window.
// Arguments: the number of pairs of section 1 (5 unless given).

#include "bench/BenchSupport.h"
#include "bench/SweepBench.h"
#include "board/DeadlinePacer.h"
#include "board/PortLink.h"
#include "cli/Cli.h"
#include "cli/Runner.h"
#include "convert/PortAddress.h"
#include "links/LinkChoice.h"
#include "links/LinkFactory.h"
#include "links/PortAddressLink.h"
#include "settings/Settings.h"
#include "support/fakelinks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::seconds;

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

using bench::Summary;
using bench::summary;

constexpr int steps = bench::sweepSteps;

// One kind of link for section 1: what the command line is given, and the same link built
// for the reference.
struct BenchLink {
    const char* name;
    std::vector<std::string> linkOptions;  // beside the sweep's options
    std::function<void(Cli::Parts&)> give; // puts the link's pieces into the command's parts
    std::function<std::unique_ptr<BoardLink>()> make;
};

// The whole sweep command at --pause-ms 0: its seconds, or a negative value when it didn't send
// every word.
double sweepCommand(const BenchLink& kind, std::ostream& discard)
{
    std::vector<std::string> options{"--pause-ms", "0"};
    options.insert(options.end(), kind.linkOptions.begin(), kind.linkOptions.end());
    return bench::sweepCommand(options, kind.give, discard);
}

// The reference: the sweep's 10 002 words, made once, sent by the driver to the same kind of
// link.
double linkAlone(const BenchLink& kind)
{
    const std::unique_ptr<BoardLink> link = kind.make();
    return bench::sweepWordsAlone(*link);
}

} // namespace

int main(int argc, char* argv[])
{
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bench::DiscardStream discard;

    // 1. From 750 MHz up by one 50 kHz channel at a time, 10 000 steps.
    CountingLink counting;
    const std::string gpioText = "gpio:gpiochip0:strobe=17,d0=27,d5=22";
    const std::string ftdiText = "ftdi:strobe=0,d0=1,d5=2";
    const auto gpio = [] {
        auto system = std::make_shared<FakeGpioSystem>();
        system->addChip("pinctrl-bcm2711", 58);
        return system;
    };
    const auto ftdi = [] {
        auto system = std::make_shared<FakeFtdiSystem>();
        system->addDevice({0x0403, 0x6001}, "A50285BI");
        return system;
    };
    const auto lineLink = [](const std::string& text, LinkSystems systems) {
        return makeBoardLink(parseLinkChoice(text), lpt1Address, std::move(systems)).link;
    };
    const std::vector<BenchLink> kinds{
        {"counting link (the parallel port's place)",
         {},
         [&counting](Cli::Parts& parts) {
             parts.systemLink = [&counting] { return std::make_unique<Forward>(counting); };
         },
         [&counting] {
             return std::make_unique<PortAddressLink>(std::make_unique<Forward>(counting));
         }},
        {"GPIO link on the fake gpiochip",
         {"--link", gpioText},
         [&gpio](Cli::Parts& parts) { parts.gpio = gpio(); },
         [&] {
             LinkSystems systems;
             systems.gpio = gpio();
             return lineLink(gpioText, std::move(systems));
         }},
        {"FTDI link on the fake FT232R",
         {"--link", ftdiText},
         [&ftdi](Cli::Parts& parts) { parts.ftdi = ftdi(); },
         [&] {
             LinkSystems systems;
             systems.ftdi = ftdi();
             return lineLink(ftdiText, std::move(systems));
         }},
    };
    bool sweepOk = true;
    bool costMet = true;
    std::printf("sweep of %d steps at --pause-ms 0, the whole command against the same words "
                "sent straight to the link, %d pairs:\n",
                steps, pairs);
    for (const BenchLink& kind : kinds) {
        std::vector<double> above;
        std::vector<double> ratios;
        for (int pair = 0; pair < pairs; ++pair) {
            double command = 0;
            double alone = 0;
            bench::inTurn(
                pair, [&] { command = sweepCommand(kind, discard); },
                [&] { alone = linkAlone(kind); });
            sweepOk = sweepOk && command > 0;
            above.push_back((command - alone) / steps * 1e6);
            ratios.push_back(command / alone);
        }
        const Summary cost = summary(above);
        const Summary ratio = summary(ratios);
        const bool met = cost.median <= 10.0;
        costMet = costMet && met;
        std::printf("  %s:\n    above the link %.2f us per N word median, %.2f worst (target "
                    "<= 10 us): %s\n    command / link alone: median %.3f, worst %.3f\n",
                    kind.name, cost.median, cost.worst, met ? "met" : "MISSED", ratio.median,
                    ratio.worst);
        std::fflush(stdout);
    }
    std::printf("  all words sent: %s\n", sweepOk ? "yes" : "NO");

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
    const Summary pacing = summary(ratios);
    const bool paced = pacing.worst <= 1.002;
    std::printf("full programming with 10 ms pauses (144 pauses, 1.44 s), %zu runs\n",
                ratios.size());
    std::printf("  wall / requested pauses: median %.6f, worst %.6f\n", pacing.median,
                pacing.worst);
    std::printf("targets (all words sent, at most 10 us per N word, worst ratio <= 1.002): %s\n",
                sweepOk && costMet && paced ? "met" : "NOT met");
    return sweepOk && costMet && paced ? 0 : 1;
}
