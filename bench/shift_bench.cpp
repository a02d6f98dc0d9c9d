// Times a full ADF4110-family programming (three 24-bit words) through the real pause, with
// a port link that does nothing else, and with the GPIO line link on a fake gpiochip, and
// compares the wall time with the 1.44 s of pauses the words ask for. Targets, for each: wall
// time at most 1.002 times the pauses, CPU time under 1 % of the wall time.

#include "board/ChipDrivers.h"
#include "board/DeadlinePacer.h"
#include "board/LineLink.h"
#include "board/LinkSpec.h"
#include "board/PortLink.h"
#include "support/fakelinks.h"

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

// Sends the three words through the link; true when the targets are met.
bool measure(const char* name, PortLink& link)
{
    // Initialization, reference and N counter latches of a typical setting.
    const std::string initLatch = "000000001000000010010011";
    const std::string referenceLatch = "000100000000011001000000";
    const std::string nLatch = "000000111010100100100001";
    constexpr double requestedSeconds = 3 * 24 * 2 * 0.010;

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
    std::printf("%s: full programming, 3 x 24-bit words, 144 pauses of 10 ms\n", name);
    std::printf("wall time:      %.6f s\n", wall);
    std::printf("cpu time:       %.6f s (%.3f %% of wall)\n", cpu, 100.0 * cpuShare);
    std::printf("wall / 1.44 s:  %.6f\n", ratio);
    std::printf("targets (ratio <= 1.002, cpu < 1 %%): %s\n\n", met ? "met" : "NOT met");
    return met;
}

} // namespace

int main()
{
    NullPortLink nullLink;
    const bool portMet = measure("port link", nullLink);

    const LinkSpec spec = parseLinkSpec("gpio:gpiochip0:strobe=17,d0=27,d5=22");
    auto gpio = std::make_shared<FakeGpioSystem>();
    gpio->addChip("pinctrl-bcm2711", 58);
    LineLink lineLink(std::make_unique<GpioLineDevice>(gpio, spec.chip, spec.lines), spec.lines);
    const bool gpioMet = measure("GPIO line link (fake gpiochip)", lineLink);
    return portMet && gpioMet ? 0 : 1;
}
