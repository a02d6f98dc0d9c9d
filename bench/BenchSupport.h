#pragma once

// What the benchmarks share: the median and the worst of repeated measurements, and a port link
// that goes nowhere but pauses as the real ones do.

#include "board/DeadlinePacer.h"
#include "board/PortLink.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace bench {

struct Summary {
    double median;
    double worst; // the largest
};

inline Summary summary(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.back()};
}

// Reads give 0 and writes go nowhere; the pauses are the pacer's, as on a real port.
class PacedNullLink : public PortLink {
public:
    std::uint8_t readByte(std::int32_t) override { return 0; }
    void writeByte(std::int32_t, std::uint8_t) override {}
    void pause(int milliseconds) override { pacer_.pause(milliseconds); }

private:
    DeadlinePacer pacer_;
};

} // namespace bench
