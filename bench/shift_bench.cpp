// Times full ADF4110-family programmings (three 24-bit words) through the real pause, with
// a port link that does nothing else and with the GPIO line link on a fake gpiochip, and
// compares the wall time of each with the 1.44 s of pauses the words ask for; prints the
// median and the worst of several sends. Targets, for each link: the median at most 1.002
// times the pauses, CPU time under 1 % of the wall time.

#include "bench/BenchSupport.h"
#include "bench/PacedNullLink.h"
#include "board/DeadlinePacer.h"
#include "board/PortLink.h"
#include "chips/ChipDrivers.h"
#include "convert/PortAddress.h"
#include "links/GpioLink.h"
#include "links/LineLink.h"
#include "links/LinkChoice.h"
#include "links/PortAddressLink.h"
#include "support/fakelinks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using NullPortLink = bench::PacedNullLink;

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Sends the three words several times, each through a new link; true when the targets are met.
bool measure(const char* name, const std::function<std::unique_ptr<BoardLink>()>& makeLink)
{
    // Initialization, reference and N counter latches of a typical setting.
    const std::string initLatch = "000000001000000010010011";
    const std::string referenceLatch = "000100000000011001000000";
    const std::string nLatch = "000000111010100100100001";
    constexpr double requestedSeconds = 3 * 24 * 2 * 0.010;
    // Several sends, each as the window makes one: a new link, so a new chain of pauses.
    constexpr int sends = 7;

    std::vector<double> ratios;
    double worstCpuShare = 0;
    bool allLogged = true;
    for (int i = 0; i < sends; ++i) {
        const std::unique_ptr<BoardLink> link = makeLink();
        std::size_t logged = 0;
        TADF4110 driver(*link, lpt1Address, [&](const std::string&) { ++logged; });

        const double cpuStart = cpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        driver.sendLatches(initLatch, referenceLatch, nLatch);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double cpu = cpuSeconds() - cpuStart;

        ratios.push_back(wall / requestedSeconds);
        worstCpuShare = std::max(worstCpuShare, cpu / wall);
        allLogged = allLogged && logged == 3;
        std::printf("%s, send %d: wall %.6f s, wall / 1.44 s %.6f, cpu %.3f %% of wall\n", name,
                    i + 1, wall, ratios.back(), 100.0 * cpu / wall);
    }
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double worst = sorted.back();

    const bool met = median <= 1.002 && worstCpuShare < 0.01 && allLogged;
    std::printf("%s: full programming, 3 x 24-bit words, 144 pauses of 10 ms, %d sends\n", name,
                sends);
    std::printf("wall / 1.44 s:  median %.6f, worst %.6f\n", median, worst);
    std::printf("cpu time:       at most %.3f %% of wall\n", 100.0 * worstCpuShare);
    std::printf("targets (median ratio <= 1.002, cpu < 1 %%): %s\n\n", met ? "met" : "NOT met");
    return met;
}

} // namespace

int main()
{
    const bool portMet = measure("port link", [] {
        return std::make_unique<PortAddressLink>(std::make_unique<NullPortLink>());
    });

    const LinkChoice spec = parseLinkChoice("gpio:gpiochip0:strobe=17,d0=27,d5=22");
    auto gpio = std::make_shared<FakeGpioSystem>();
    gpio->addChip("pinctrl-bcm2711", 58);
    const bool gpioMet = measure("GPIO line link (fake gpiochip)", [&] {
        return std::make_unique<LineLink>(
            std::make_unique<GpioLineDevice>(gpio, spec.chip, spec.lines), spec.lines);
    });
    return portMet && gpioMet ? 0 : 1;
}
