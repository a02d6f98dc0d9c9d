#pragma once

#include "board/DeadlinePacer.h"
#include "board/Wires.h"
#include "links/LinkChoice.h"

#include <cstdint>
#include <memory>
#include <optional>

// The electrical levels of the three output lines (true: high), in the order of the board
// connector's pins 1 (strobe), 2 (d0) and 7 (d5).
struct LineLevels {
    bool strobe = false;
    bool d0 = false;
    bool d5 = false;
    bool operator==(const LineLevels&) const = default;
};

// The levels the board connector's pins carry for these wires: pin 1 is nStrobe, the clock
// inverted by the port hardware (a clock bit of 1 drives the pin low); pins 2 and 7 are the
// data and the framing as they are.
constexpr LineLevels connectorPins(bool clock, bool data, bool framing)
{
    return {!clock, data, framing};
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
    // A batch of sets (Wires::beginBatch): a device whose every set is a transfer of its own
    // may hold them and send them together at endBatch, which raises PortError when they can't
    // be. By default each set goes out as it comes. A fault or close ends the batch.
    virtual void beginBatch() {}
    virtual void endBatch() {}
    // The level of the input line wired to MUXOUT (true: high, as on the wire, before any
    // inversion of the mapping); nothing when the device has no input. Only after open.
    // Raises PortError when it can't be read.
    virtual std::optional<bool> readInput() { return std::nullopt; }
};

// A link that drives the board's three wires on output lines of some other hardware (GPIO
// lines, an FTDI chip's bit-bang pins) instead of a parallel port. Each setting of the wires
// puts on the lines the levels the board connector's pins carry for them, each line inverted
// where the mapping says so; the pauses are real ones (DeadlinePacer). It has no port address:
// its wires are the same whatever the address of a send. The data level read back is the one
// last set (the board has no input on these lines).
//
// The lines are taken at the first use, at the levels of wires that are all low (strobe high,
// d0 and d5 low), and kept until the link is destroyed. A mapping with a muxout line reads the
// chip's MUXOUT pin on it (inverted where the mapping says so). When setting them fails, the PortError
// propagates and the lines are let go; the next use takes them again, at those first levels.
class LineLink : public BoardLink, private Wires {
public:
    LineLink(std::unique_ptr<LineDevice> device, LineMapping mapping,
             DeadlinePacer pacer = DeadlinePacer(), std::optional<LinkLine> muxout = {});

    Wires* wiresAt(std::int32_t baseAddress) override;
    std::optional<bool> readMuxout(std::int32_t baseAddress) override;
    // The wires themselves.
    Wires& wires() { return *this; }

private:
    bool readData() override;
    void setClock(bool high) override;
    void setDataAndFraming(bool data, bool framing) override;
    void pause(int milliseconds) override;
    void beginBatch() override;
    void endBatch() override;

    void ensureOpen();
    void put(bool clock, bool data, bool framing);

    std::unique_ptr<LineDevice> device_;
    LineMapping mapping_;
    DeadlinePacer pacer_;
    std::optional<LinkLine> muxout_;
    bool open_ = false;
    bool clock_ = false;
    bool data_ = false;
    bool framing_ = false;
};
