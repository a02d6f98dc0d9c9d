#pragma once

#include "board/DeadlinePacer.h"
#include "board/PortLink.h"
#include "board/WireMap.h"
#include "convert/PortAddress.h"
#include "links/LinkChoice.h"

#include <cstdint>
#include <memory>

// The electrical levels of the three output lines (true: high), in the order of the board
// connector's pins 1 (strobe), 2 (d0) and 7 (d5).
struct LineLevels {
    bool strobe = false;
    bool d0 = false;
    bool d5 = false;
    bool operator==(const LineLevels&) const = default;
};

// The levels the board connector's pins carry for these register bits: pin 1 is nStrobe, the
// clock bit inverted by the port hardware (bit 1 drives the pin low); pins 2 and 7 are data
// bits 0 and 5 as they are.
constexpr LineLevels connectorPins(WireMap::WireLevels wires)
{
    return {!wires.clock, wires.data, wires.framing};
}

// The hardware behind a line link: three output lines that are set together.
class LineDevice {
public:
    virtual ~LineDevice() = default;
    // Takes hold of the three lines as outputs, driving them at these levels from the first
    // moment. Raises PortError with a message that says what went wrong and what to do.
    virtual void open(const LineLevels& levels) = 0;
    // Puts these levels on the lines; they are there when this returns. Only after open.
    // Raises PortError when they can't be set.
    virtual void set(const LineLevels& levels) = 0;
    // Lets the lines go, after a fault; open takes them again.
    virtual void close() = 0;
};

// A port link that drives the board's three wires on output lines of some other hardware (GPIO
// lines, an FTDI chip's bit-bang pins) instead of a parallel port. Each write of the data or
// control register puts on the lines the levels the board connector's pins would carry after
// it, each line inverted where the mapping says so; the pauses are real ones (DeadlinePacer).
//
// There is one port, whatever its address: every word begins with a read of the data register,
// and that read names the port's base address until the next read. A read gives the last byte
// written to the data register (the board has no input on these lines); writes to the status
// register change nothing, and writes to any other address than the port's three registers
// raise PortError.
//
// The lines are taken at the first access, at the levels of a port whose registers hold 0
// (strobe high, d0 and d5 low), and kept until the link is destroyed. When setting them fails,
// the PortError propagates and the lines are let go; the next access takes them again, at
// those first levels.
class LineLink : public PortLink {
public:
    LineLink(std::unique_ptr<LineDevice> device, LineMapping mapping,
             DeadlinePacer pacer = DeadlinePacer());

    std::uint8_t readByte(std::int32_t address) override;
    void writeByte(std::int32_t address, std::uint8_t value) override;
    void pause(int milliseconds) override;

private:
    // The levels on the lines, as last set (inversions applied).
    LineLevels levels() const;
    void ensureOpen();

    std::unique_ptr<LineDevice> device_;
    LineMapping mapping_;
    DeadlinePacer pacer_;
    bool open_ = false;
    std::int32_t base_ = lpt1Address; // until the first read names the port
    std::uint8_t data_ = 0;
    WireMap::WireLevels wires_;
};
