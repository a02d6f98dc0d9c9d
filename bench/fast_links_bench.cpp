// The links that send a word at a time, on the fakes of their hardware (nothing here touches a
// real device): the spidev link (one ioctl per word), the MPSSE link (one USB write per word)
// and the FTDI bit-bang link at --pause-ms 0 (one USB transfer per word).
//  1. a sweep of 10 000 steps through demoboard-cli, the whole command with its printing,
//     against the same words sent straight to the same link by the driver: the program's cost
//     per N word above the link (target at most 10 us), median and worst over repeated pairs;
//     and the words per second of the link alone;
//  2. the transfers the fake counted for each word (target: 1);
//  3. hops through demoboard-cli on the spidev link, --space 0: hops per second (target at
//     least 1000).
// Arguments: the number of pairs of section 1 (5 unless given).

#include "bench/SweepBench.h"
#include "cli/Cli.h"
#include "convert/PortAddress.h"
#include "links/LinkChoice.h"
#include "links/LinkFactory.h"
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

constexpr int steps = bench::sweepSteps;

// One link: its text, its options beside the sweep's, its fakes and how many transfers they
// counted.
struct FastLink {
    const char* name;
    std::string text;
    std::vector<std::string> pause; // --pause-ms 0 where the link takes a pause
    std::function<void(Cli::Parts&)> give;
    std::function<LinkSystems()> systems;
    std::function<std::size_t()> transfers; // counted by the fakes given last
};

double sweepCommand(const FastLink& kind, std::ostream& discard)
{
    std::vector<std::string> options{"--link", kind.text};
    options.insert(options.end(), kind.pause.begin(), kind.pause.end());
    return bench::sweepCommand(options, kind.give, discard);
}

double linkAlone(const FastLink& kind)
{
    const MadeLink made = makeBoardLink(parseLinkChoice(kind.text), lpt1Address, kind.systems());
    return bench::sweepWordsAlone(*made.link);
}

} // namespace

int main(int argc, char* argv[])
{
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    bench::DiscardStream discard;

    std::shared_ptr<FakeSpidevSystem> spidev;
    std::shared_ptr<FakeFtdiSystem> ftdi;
    const auto newSpidev = [&spidev] {
        spidev = std::make_shared<FakeSpidevSystem>();
        spidev->addDevice("/dev/spidev0.0");
        return spidev;
    };
    const auto newFtdi = [&ftdi](UsbId id) {
        ftdi = std::make_shared<FakeFtdiSystem>();
        ftdi->addDevice(id, "BENCH1");
        return ftdi;
    };
    const std::vector<FastLink> kinds{
        {"spidev link on the fake spidev",
         "spidev:/dev/spidev0.0:hz=10000000",
         {},
         [&](Cli::Parts& parts) { parts.spidev = newSpidev(); },
         [&] {
             LinkSystems systems;
             systems.spidev = newSpidev();
             return systems;
         },
         [&] { return spidev->devices.front().transfers.size(); }},
        {"MPSSE link on the fake FT232H",
         "mpsse:hz=10000000",
         {},
         [&](Cli::Parts& parts) {
             parts.ftdi = newFtdi({0x0403, 0x6014});
         },
         [&] {
             LinkSystems systems;
             systems.ftdi = newFtdi({0x0403, 0x6014});
             return systems;
         },
         // The first write sets the MPSSE up.
         [&] { return ftdi->devices.front().writeCalls - 1; }},
        {"FTDI bit-bang at --pause-ms 0 on the fake FT232R",
         "ftdi:strobe=0,d0=1,d5=2",
         {"--pause-ms", "0"},
         [&](Cli::Parts& parts) {
             parts.ftdi = newFtdi({0x0403, 0x6001});
         },
         [&] {
             LinkSystems systems;
             systems.ftdi = newFtdi({0x0403, 0x6001});
             return systems;
         },
         [&] { return ftdi->devices.front().writeCalls; }},
    };

    bool ok = true;
    std::printf("sweep of %d steps (%d words), the whole command against the same words sent "
                "straight to the link, %d pairs; all on fakes:\n",
                steps, bench::sweepWords, pairs);
    for (const FastLink& kind : kinds) {
        std::vector<double> above;
        std::vector<double> rates;
        double perWord = 0;
        for (int pair = 0; pair < pairs; ++pair) {
            double command = 0;
            double alone = 0;
            bench::inTurn(
                pair,
                [&] {
                    command = sweepCommand(kind, discard);
                    perWord = static_cast<double>(kind.transfers()) / bench::sweepWords;
                },
                [&] { alone = linkAlone(kind); });
            ok = ok && command > 0;
            above.push_back((command - alone) / steps * 1e6);
            rates.push_back(bench::sweepWords / alone);
        }
        const bench::Summary cost = bench::summary(above);
        std::printf("  %-50s above the link %6.2f us per N word median (%6.2f worst); link alone "
                    "%9.0f words/s; %.3f transfers per word\n",
                    kind.name, cost.median, cost.worst, bench::summary(rates).median, perWord);
        ok = ok && cost.median <= 10.0 && perWord == 1.0;
    }

    // 3. Hops on the spidev link with no space between them.
    constexpr int hops = 20000;
    Cli::Parts parts;
    parts.spidev = newSpidev();
    const auto start = Clock::now();
    const int status = Cli::run({"hop", "--chip", "adf4113", "--f1", "4000", "--f2", "4010",
                                 "--channel", "200", "--space", "0", "--count",
                                 std::to_string(hops), "--link", "spidev:/dev/spidev0.0"},
                                discard, discard, std::move(parts));
    const double elapsed = seconds(start);
    const double hopsPerSecond = hops / elapsed;
    std::printf("hop on the spidev link, --space 0, %d hops: %.0f hops per second (target >= "
                "1000), %zu transfers\n",
                hops, hopsPerSecond, spidev->devices.front().transfers.size());
    ok = ok && status == 0 && hopsPerSecond >= 1000;
    std::printf("%s\n", ok ? "targets met" : "TARGETS NOT MET");
    return ok ? 0 : 1;
}
