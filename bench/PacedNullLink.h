#pragma once

// A port link for the benchmarks that drive a port: it goes nowhere but pauses as the real ones
// do. Apart from bench/BenchSupport.h, so that the benchmarks that drive no port don't
// include the port link.

#include "board/DeadlinePacer.h"
#include "board/PortLink.h"

#include <cstdint>

namespace bench {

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
