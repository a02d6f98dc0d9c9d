#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class PortLink;

// Receives each latch word after it has been sent: the window's output log.
using LogSink = std::function<void(const std::string& line)>;

// The serial shift procedure shared by every chip driver: data bit 0 carries the data,
// data bit 5 frames a word, control bit 0 is the clock (board/WireMap).
class ShiftDriver {
public:
    // The pause before and after each clock pulse that the board was designed for.
    static constexpr int defaultPauseMilliseconds = 10;

    // Create: bound to a base address, with the pause on each side of a clock pulse (0 for
    // none, for a board that takes a faster clock); touches no port.
    ShiftDriver(PortLink& link, std::int32_t baseAddress,
                int pauseMilliseconds = defaultPauseMilliseconds);

    // Clocks one bit string into the chip and closes the word: one read of the data register,
    // then 3n + 4 writes and 2n pauses (none with a pause of 0) for a word of n bits. Characters other than '0' and '1'
    // are not bits (as binToInt reads them): they are skipped and put nothing on the port.
    // A PortError from the link ends the word where it happened and propagates.
    void shiftLatch(const std::string& word);
    // One clock pulse with its pauses.
    void pulseClock();

    const std::int32_t dataPort;
    const std::int32_t controlPort;
    const int pauseMilliseconds;

private:
    PortLink& link_;
};

// Sends up to three latch words in order, skipping empty ones, and logs each after it is sent.
class LatchDriver : public ShiftDriver {
public:
    LatchDriver(PortLink& link, std::int32_t baseAddress, LogSink log,
                int pauseMilliseconds = defaultPauseMilliseconds);
    void sendLatches(const std::string& first, const std::string& second, const std::string& third);

private:
    LogSink log_;
};
