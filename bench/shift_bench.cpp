// Times full ADF4110-family programmings (three 24-bit words) through the real pause, with
// a port link that does nothing else, and compares the wall time of each with the 1.44 s of
// pauses the words ask for; prints the median and the worst of several sends. Targets: the
// median at most 1.002 times the pauses, CPU time under 1 % of the wall time.

#include "board/ChipDrivers.h"
#include "board/DeadlinePacer.h"
#include "board/PortAddress.h"
#include "board/PortLink.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Reads and writes go nowhere; pauses are the real ones.
class NullPortLink : public PortLink {
public:
    std::uint8_t readByte(std::int32_t) override { return 0; }
    void writeByte(std::int32_t, std::uint8_t) override {}
    void pause(int milliseconds) override { pacer_.pause(milliseconds); }

private:
    DeadlinePacer pacer_;
};

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

} // namespace

int main()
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
        NullPortLink link;
        std::size_t logged = 0;
        TADF4110 driver(link, lpt1Address, [&](const std::string&) { ++logged; });

        const double cpuStart = cpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        driver.sendLatches(initLatch, referenceLatch, nLatch);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double cpu = cpuSeconds() - cpuStart;

        ratios.push_back(wall / requestedSeconds);
        worstCpuShare = std::max(worstCpuShare, cpu / wall);
        allLogged = allLogged && logged == 3;
        std::printf("send %d: wall %.6f s, wall / 1.44 s %.6f, cpu %.3f %% of wall\n", i + 1, wall,
                    ratios.back(), 100.0 * cpu / wall);
    }
    std::vector<double> sorted = ratios;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    const double worst = sorted.back();

    const bool met = median <= 1.002 && worstCpuShare < 0.01 && allLogged;
    std::printf("full programming, 3 x 24-bit words, 144 pauses of 10 ms, %d sends\n", sends);
    std::printf("wall / 1.44 s:  median %.6f, worst %.6f\n", median, worst);
    std::printf("cpu time:       at most %.3f %% of wall\n", 100.0 * worstCpuShare);
    std::printf("targets (median ratio <= 1.002, cpu < 1 %%): %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
