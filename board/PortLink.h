#pragma once

#include <cstdint>

// Byte access to I/O port addresses, and the pause between the edges of the serial link.
// The chip drivers reach the port only through this interface, so the real port, the
// recording link of the tests and any other backend are interchangeable.
class PortLink {
public:
    virtual ~PortLink() = default;

    // Reads one byte from an I/O address. Raises PortError when the port can't be reached.
    virtual std::uint8_t readByte(std::int32_t address) = 0;
    // Writes one byte to an I/O address; the write has reached the port when this returns.
    // Raises PortError when the port can't be reached.
    virtual void writeByte(std::int32_t address, std::uint8_t value) = 0;
    // Pauses the calling thread for about that many milliseconds.
    virtual void pause(int milliseconds) = 0;
};
