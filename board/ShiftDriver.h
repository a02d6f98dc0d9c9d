#pragma once

#include "board/DefaultPause.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BoardLink;
class PortLink;
class PortWires;
class WordLink;
class Wires;

// Receives each latch word after it has been sent: the window's output log.
using LogSink = std::function<void(const std::string& line)>;

// The serial shift procedure shared by every chip driver, on the seams of board/Wires: it clocks
// each word's bits on the board's wires (the data, the framing high around the word, the clock),
// or hands the whole word to a link that sends whole words.
class ShiftDriver {
public:
    // The pause before and after each clock pulse that the board was designed for.
    static constexpr int defaultPauseMilliseconds = defaultPauseMs;

    // Create: for a send to the port at baseAddress over any link (a link without a port
    // address ignores it), with the pause on each side of a clock pulse (0 for none, for a
    // board that takes a faster clock); touches no hardware.
    ShiftDriver(BoardLink& link, std::int32_t baseAddress,
                int pauseMilliseconds = defaultPauseMilliseconds);
    // The same on a port link's registers at baseAddress (board/PortWires).
    ShiftDriver(PortLink& link, std::int32_t baseAddress,
                int pauseMilliseconds = defaultPauseMilliseconds);
    ~ShiftDriver();
    ShiftDriver(const ShiftDriver&) = delete;
    ShiftDriver& operator=(const ShiftDriver&) = delete;

    // Clocks one bit string into the chip and closes the word: one read of the data level, then
    // 3n + 4 settings of the wires and 2n pauses (none with a pause of 0) for a word of n bits;
    // on a port that is one read of the data register, 3n + 4 writes and 2n pauses. Characters
    // other than '0' and '1' are not bits (as binToInt reads them): they are skipped and put
    // nothing on the wires. With a pause of 0 the word's settings are one batch of the wires
    // (Wires::beginBatch). A link that sends whole words gets the word's bits at once instead.
    // A PortError from the link ends the word where it happened and propagates.
    void shiftLatch(const std::string& word);
    // One clock pulse with its pauses. Raises PortError on a link that sends whole words, which
    // has no clock to pulse.
    void pulseClock();

    const int pauseMilliseconds;

private:
    std::unique_ptr<PortWires> portWires_; // the port's wires, for a driver on a port link
    Wires* wires_ = nullptr;
    WordLink* words_ = nullptr;
};

// Sends up to three latch words in order, skipping empty ones, and logs each after it is sent.
class LatchDriver : public ShiftDriver {
public:
    LatchDriver(BoardLink& link, std::int32_t baseAddress, LogSink log,
                int pauseMilliseconds = defaultPauseMilliseconds);
    LatchDriver(PortLink& link, std::int32_t baseAddress, LogSink log,
                int pauseMilliseconds = defaultPauseMilliseconds);
    void sendLatches(const std::string& first, const std::string& second, const std::string& third);

private:
    LogSink log_;
};
