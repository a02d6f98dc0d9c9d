#pragma once

#include <cstdint>

// The MPSSE commands the link sends (FTDI's application note AN 108).
namespace Mpsse {
inline constexpr std::uint8_t bytesOutFallingMsb = 0x11; // clock bytes out on -ve edge, MSB first
inline constexpr std::uint8_t bitsOutFallingMsb = 0x13;  // clock bits out on -ve edge, MSB first
inline constexpr std::uint8_t setLowByte = 0x80;         // ADBUS0..7: value, direction
inline constexpr std::uint8_t loopbackOff = 0x85;
inline constexpr std::uint8_t clockDivisor = 0x86; // divisor low, high
inline constexpr std::uint8_t divideBy5Off = 0x8A; // H chips: a 60 MHz base clock
inline constexpr std::uint8_t threePhaseOff = 0x8D;
inline constexpr std::uint8_t adaptiveOff = 0x97;
// ADBUS0 is SK (the clock), ADBUS1 DO (the data out); ADBUS2 is DI.
inline constexpr std::uint8_t clockPin = 0x01;
inline constexpr std::uint8_t dataPin = 0x02;
} // namespace Mpsse
