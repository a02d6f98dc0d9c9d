// The resolution of a lock time: how finely send --lock-detect times an edge of MUXOUT that a
// fake of each link hands it at a known moment. Each fake's input goes high at a moment drawn
// on the steady clock; Runner::waitForLock reads it as the command does, and the error is the
// time it measured less the moment of the edge. Prints the median and worst error and the
// reads per millisecond for each link. Only the program's side is measured: a real port, GPIO
// chip or FTDI adapter adds its own read time (an FTDI pin read is a USB round trip).
//   lock_time_bench [EDGES]      (200 edges by default)

#include "board/PortLink.h"
#include "board/WireMap.h"
#include "cli/Runner.h"
#include "links/LinkFactory.h"
#include "support/fakelinks.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = Runner::Clock;

// The moment the current edge comes, and how many reads were made.
struct Edge {
    Clock::time_point at;
    long reads = 0;
    bool high()
    {
        ++reads;
        return Clock::now() >= at;
    }
};

// A parallel port whose status register shows the edge on nAck.
class EdgePort : public PortLink {
public:
    explicit EdgePort(Edge& edge) : edge_(edge) {}
    std::uint8_t readByte(std::int32_t) override { return edge_.high() ? 0x40 : 0x00; }
    void writeByte(std::int32_t, std::uint8_t) override {}
    void pause(int) override {}

private:
    Edge& edge_;
};

struct Result {
    std::vector<double> errorsUs;
    double readsPerMs = 0;
};

Result measure(BoardLink& link, Edge& edge, int edges)
{
    Runner::Target target{link, lpt1Address, 0, Runner::realTiming(), nullptr, {}, {}, {}};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> delayUs(50, 2000);
    Result result;
    long reads = 0;
    double waitedMs = 0;
    for (int i = 0; i < edges; ++i) {
        const Clock::time_point start = Clock::now();
        edge.at = start + std::chrono::microseconds(delayUs(random));
        edge.reads = 0;
        const Clock::time_point begun = Clock::now();
        const Runner::LockWait wait = Runner::waitForLock(target, std::chrono::milliseconds(100));
        if (!wait.locked)
            continue;
        // The edge as measured from the wait's own start, against when it truly came.
        const double error =
            std::chrono::duration<double, std::micro>(begun + wait.after - edge.at).count();
        result.errorsUs.push_back(error);
        reads += edge.reads;
        waitedMs += std::chrono::duration<double, std::milli>(wait.after).count();
    }
    std::sort(result.errorsUs.begin(), result.errorsUs.end());
    result.readsPerMs = waitedMs > 0 ? static_cast<double>(reads) / waitedMs : 0;
    return result;
}

void print(const char* name, const Result& result)
{
    if (result.errorsUs.empty()) {
        std::printf("%-8s no edge timed\n", name);
        return;
    }
    std::printf("%-8s error median %8.3f us, worst %8.3f us, %9.0f reads/ms, %zu edges\n", name,
                result.errorsUs[result.errorsUs.size() / 2], result.errorsUs.back(),
                result.readsPerMs, result.errorsUs.size());
}

} // namespace

int main(int argc, char** argv)
{
    const int edges = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    Edge edge;

    LinkSystems parport;
    parport.parport = [&edge] { return std::make_unique<EdgePort>(edge); };
    MadeLink port = makeBoardLink(parseLinkChoice("parport:muxout=ack"), lpt1Address, parport);
    print("parport", measure(*port.link, edge, edges));

    auto gpio = std::make_shared<FakeGpioSystem>();
    gpio->addChip("bench", 32).input = [&edge] { return edge.high() ? 1 : 0; };
    LinkSystems gpioSystems;
    gpioSystems.gpio = gpio;
    MadeLink line = makeBoardLink(parseLinkChoice("gpio:gpiochip0:strobe=1,d0=2,d5=3,muxout=4"),
                                  lpt1Address, gpioSystems);
    print("gpio", measure(*line.link, edge, edges));

    auto ftdi = std::make_shared<FakeFtdiSystem>();
    ftdi->addDevice({0x0403, 0x6001}, "BENCH").pins = [&edge] {
        return std::optional<std::uint8_t>(edge.high() ? 0x08 : 0x00);
    };
    LinkSystems ftdiSystems;
    ftdiSystems.ftdi = ftdi;
    MadeLink pins = makeBoardLink(parseLinkChoice("ftdi:strobe=0,d0=1,d5=2,muxout=3"), lpt1Address,
                                  ftdiSystems);
    print("ftdi", measure(*pins.link, edge, edges));
    return 0;
}
