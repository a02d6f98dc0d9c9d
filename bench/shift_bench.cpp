// Times a full ADF4110-family programming (three 24-bit words) through the real pause, with
// a port link that does nothing else, and compares the wall time with the 1.44 s of pauses
// the words ask for. Targets: wall time at most 1.002 times the pauses, CPU time under 1 %
// of the wall time.

#include "board/ChipDrivers.h"
#include "board/DeadlinePacer.h"
#include "board/PortLink.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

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

    NullPortLink link;
    std::size_t logged = 0;
    TADF4110 driver(link, 0x378, [&](const std::string&) { ++logged; });

    const double cpuStart = cpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    driver.sendLatches(initLatch, referenceLatch, nLatch);
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = cpuSeconds() - cpuStart;

    const double ratio = wall / requestedSeconds;
    const double cpuShare = cpu / wall;
    const bool met = ratio <= 1.002 && cpuShare < 0.01 && logged == 3;
    std::printf("full programming, 3 x 24-bit words, 144 pauses of 10 ms\n");
    std::printf("wall time:      %.6f s\n", wall);
    std::printf("cpu time:       %.6f s (%.3f %% of wall)\n", cpu, 100.0 * cpuShare);
    std::printf("wall / 1.44 s:  %.6f\n", ratio);
    std::printf("targets (ratio <= 1.002, cpu < 1 %%): %s\n", met ? "met" : "NOT met");
    return met ? 0 : 1;
}
