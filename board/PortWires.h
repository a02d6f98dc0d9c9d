#pragma once

#include "board/Wires.h"

#include <cstdint>

class PortLink;

// The wires on a parallel port's registers, through the wire map (board/WireMap): the data and
// the framing are one write of the data register (the base address), the clock one write of the
// control register (base + 2), the data level one read of the data register. The pauses are the
// port link's.
class PortWires : public Wires {
public:
    // Bound to the port at baseAddress; touches no port.
    PortWires(PortLink& link, std::int32_t baseAddress);

    bool readData() override;
    void setClock(bool high) override;
    void setDataAndFraming(bool data, bool framing) override;
    void pause(int milliseconds) override;

    const std::int32_t dataPort;
    // base + 2; wraps instead of overflowing: such an address names no port and fails on use.
    const std::int32_t controlPort;

private:
    PortLink& link_;
};
