// The pacing of a full programming against an ideal chain of deadlines. A full ADF4110-family
// send (three 24-bit words: 144 pauses of 10 ms, 1.44 s) goes out through the driver on a
// link that writes nowhere and pauses with the pacer (DeadlinePacer), and the same writes on
// a link that sleeps to ideal deadlines: the k-th pause ends at the first pause's start plus
// k pauses, whatever came before, with no half-pause floor. The two run in pairs, in turn,
// and each prints its wall time / 1.44 s and the pacer's / the ideal chain's, median and
// worst. Target: the pacer's ratio at most 1.0005 in every send.
// Arguments: the number of pairs (15 unless given), and "load N" to run N busy threads
// beside the sends, as a machine under load.

#include "bench/BenchSupport.h"
#include "bench/PacedNullLink.h"
#include "board/DeadlinePacer.h"
#include "board/PortLink.h"
#include "chips/ChipDrivers.h"
#include "convert/LptAddresses.h"
#include "convert/PortAddress.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

using PacedLink = bench::PacedNullLink;

// Writes go nowhere; every pause sleeps to its ideal deadline.
class IdealLink : public PortLink {
public:
    std::uint8_t readByte(std::int32_t) override { return 0; }
    void writeByte(std::int32_t, std::uint8_t) override {}
    void pause(int milliseconds) override
    {
        if (!start_)
            start_ = Clock::now();
        elapsed_ += std::chrono::milliseconds(milliseconds);
        std::this_thread::sleep_until(*start_ + elapsed_);
    }

private:
    std::optional<Clock::time_point> start_;
    Clock::duration elapsed_{};
};

constexpr double requestedSeconds = 3 * 24 * 2 * 0.010;

// One full programming through the link: wall time / the pauses asked for.
double send(PortLink& link)
{
    const std::string init = bench::initLatch;
    const std::string reference = bench::referenceLatch;
    const std::string n = bench::nLatch;
    TADF4110 driver(link, lpt1Address, {});
    const auto start = Clock::now();
    driver.sendLatches(init, reference, n);
    return std::chrono::duration<double>(Clock::now() - start).count() / requestedSeconds;
}

using bench::Summary;
using bench::summary;

} // namespace

int main(int argc, char* argv[])
{
    int pairs = 15;
    int load = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "load" && i + 1 < argc)
            load = std::atoi(argv[++i]);
        else
            pairs = std::max(1, std::atoi(argv[i]));
    }
    std::atomic<bool> busy{true};
    std::vector<std::thread> loads;
    loads.reserve(static_cast<std::size_t>(std::max(load, 0)));
    for (int i = 0; i < load; ++i)
        loads.emplace_back([&busy] {
            // A loop that only spins: the atomic load is what keeps it from being optimised out.
            while (busy.load(std::memory_order_relaxed)) {
            }
        });

    std::vector<double> paced;
    std::vector<double> ideal;
    std::vector<double> relative;
    for (int pair = 0; pair < pairs; ++pair) {
        double pacedRatio = 0;
        double idealRatio = 0;
        // A new link for every send, as every send of the window starts a new chain.
        bench::inTurn(
            pair,
            [&pacedRatio] {
                PacedLink link;
                pacedRatio = send(link);
            },
            [&idealRatio] {
                IdealLink link;
                idealRatio = send(link);
            });
        paced.push_back(pacedRatio);
        ideal.push_back(idealRatio);
        relative.push_back(pacedRatio / idealRatio);
        std::printf("pair %2d: pacer %.6f, ideal chain %.6f, pacer / ideal %.6f\n", pair + 1,
                    pacedRatio, idealRatio, pacedRatio / idealRatio);
        std::fflush(stdout);
    }
    busy = false;
    for (std::thread& thread : loads)
        thread.join();

    const auto over = [](const std::vector<double>& ratios) {
        return std::count_if(ratios.begin(), ratios.end(), [](double r) { return r > 1.0005; });
    };
    const Summary p = summary(paced);
    const Summary i = summary(ideal);
    const Summary r = summary(relative);
    std::printf("full programming, 144 pauses of 10 ms, %d pairs, %d busy threads beside\n", pairs,
                load);
    std::printf("  pacer:        wall / 1.44 s median %.6f, worst %.6f, %ld over 1.0005\n",
                p.median, p.worst, static_cast<long>(over(paced)));
    std::printf("  ideal chain:  wall / 1.44 s median %.6f, worst %.6f, %ld over 1.0005\n",
                i.median, i.worst, static_cast<long>(over(ideal)));
    std::printf("  pacer / ideal chain: median %.6f, worst %.6f\n", r.median, r.worst);
    const bool met = over(paced) == 0;
    std::printf("target (the pacer within 1.0005 in every send): %s\n", met ? "met" : "MISSED");
    return met ? 0 : 1;
}
