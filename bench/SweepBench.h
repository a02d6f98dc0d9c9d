#pragma once

// What the sweep benchmarks share (cli_bench, fast_links_bench): the sweep of 10 000 steps run
// through demoboard-cli as a whole command, and its reference, the same words sent straight to a
// link by the driver.

#include "bench/BenchSupport.h"
#include "board/Wires.h"
#include "chips/ChipDrivers.h"
#include "cli/Cli.h"
#include "convert/LptAddresses.h"
#include "convert/PortAddress.h"

#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// From 750 MHz up by one 50 kHz channel at a time: 10 000 steps, 10 002 words.
inline constexpr int sweepSteps = 10000;
inline constexpr int sweepWords = sweepSteps + 2;

// The whole sweep command with these options beside the sweep's (the link, the pause), on the
// parts `give` puts in place: its seconds, or a negative value when it didn't send every word.
inline double sweepCommand(const std::vector<std::string>& options,
                           const std::function<void(Cli::Parts&)>& give, std::ostream& discard)
{
    std::vector<std::string> arguments{"sweep", "--chip",  "adf4110", "--from", "750",
                                       "--to",  "1249.95", "--step",  "50"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    Cli::Parts parts;
    give(parts);
    const auto start = Clock::now();
    const int status = Cli::run(arguments, discard, discard, std::move(parts));
    const double elapsed = seconds(start);
    return status == 0 ? elapsed : -1;
}

// The reference: the sweep's words, made once, sent by the driver to the link with no pause;
// its seconds.
inline double sweepWordsAlone(BoardLink& link)
{
    const std::string init = initLatch;
    const std::string reference = referenceLatch;
    const std::string n = nLatch; // the N counter latch for every further step
    const auto start = Clock::now();
    TADF4110 driver(link, lpt1Address, {}, 0);
    driver.sendLatches(init, reference, n);
    for (int step = 1; step < sweepSteps; ++step)
        driver.sendLatches({}, {}, n);
    return seconds(start);
}

} // namespace bench
