#pragma once

#include <cstdint>
#include <optional>

// How the demo board's three wires sit on the parallel port's registers: the serial data on
// data register bit 0, the framing bit (high while a word is sent) on data register bit 5, the
// clock on control register bit 0. The data register is the port's base address, the status
// register base + 1, the control register base + 2. Everything that writes or reads the wires
// (the shift procedure, the wire decoder, the virtual board, the capture, the links that drive
// other hardware) takes the map from here.
namespace WireMap {

inline constexpr std::uint8_t dataMask = 0x01;    // data register bit 0: the serial data
inline constexpr std::uint8_t framingMask = 0x20; // data register bit 5: the framing bit
inline constexpr std::uint8_t clockMask = 0x01;   // control register bit 0: the clock

inline constexpr std::int32_t statusOffset = 1;
inline constexpr std::int32_t controlOffset = 2;

// The bytes that set the wires of a register to these levels, every other bit 0: the only
// values the shift procedure writes (data 0x00, 0x01, 0x20, 0x21; control 0x00, 0x01).
constexpr std::uint8_t dataValue(bool data, bool framing)
{
    return static_cast<std::uint8_t>((data ? dataMask : 0) | (framing ? framingMask : 0));
}
constexpr std::uint8_t controlValue(bool clock)
{
    return clock ? clockMask : std::uint8_t{0};
}

// The registers of a port.
enum class Register { Data, Status, Control };

// The register that an address names on the port at base; nothing when the address lies outside
// base .. base + 2. Computed in 64 bits, so no base overflows.
constexpr std::optional<Register> registerAt(std::int32_t base, std::int32_t address)
{
    const std::int64_t offset = std::int64_t{address} - std::int64_t{base};
    if (offset == 0)
        return Register::Data;
    if (offset == statusOffset)
        return Register::Status;
    if (offset == controlOffset)
        return Register::Control;
    return std::nullopt;
}

// The status pins of the port's connector, an input each, read through the status register
// (base + 1): nError (pin 15) is bit 3, Select (13) bit 4, PaperOut (12) bit 5, nAck (10) bit 6,
// Busy (11) bit 7, which the port hardware inverts (the bit is 1 while the pin is low). A board
// wire from the chip's MUXOUT pin to one of them reads it back.
struct StatusPin {
    const char* name;  // as a link's text names it: "ack"
    unsigned pin;      // the connector's pin
    std::uint8_t mask; // its bit of the status register
    bool inverted;     // the port inverts it
};
inline constexpr StatusPin statusPins[] = {{"ack", 10, 0x40, false},
                                           {"busy", 11, 0x80, true},
                                           {"paper-out", 12, 0x20, false},
                                           {"select", 13, 0x10, false},
                                           {"error", 15, 0x08, false}};

// The status pin on that connector pin; nullptr when none is.
constexpr const StatusPin* statusPinAt(unsigned pin)
{
    for (const StatusPin& status : statusPins)
        if (status.pin == pin)
            return &status;
    return nullptr;
}
// The level of the pin (true: high) that a status register byte reads.
constexpr bool statusPinLevel(const StatusPin& status, std::uint8_t value)
{
    return ((value & status.mask) != 0) != status.inverted;
}
// The status register bit that shows the pin at that level, the other bits 0.
constexpr std::uint8_t statusValue(const StatusPin& status, bool high)
{
    return high != status.inverted ? status.mask : std::uint8_t{0};
}

// The levels of the three wires, as the register bits hold them (true: the bit is 1).
struct WireLevels {
    bool clock = false;   // control register bit 0
    bool data = false;    // data register bit 0
    bool framing = false; // data register bit 5
    bool operator==(const WireLevels&) const = default;
};

// The levels after writing value to a register, from the levels before: a data write sets data
// and framing, a control write sets the clock, a status write changes nothing.
constexpr WireLevels afterWrite(WireLevels before, Register reg, std::uint8_t value)
{
    switch (reg) {
    case Register::Data:
        before.data = (value & dataMask) != 0;
        before.framing = (value & framingMask) != 0;
        break;
    case Register::Control:
        before.clock = (value & clockMask) != 0;
        break;
    case Register::Status:
        break;
    }
    return before;
}

} // namespace WireMap
