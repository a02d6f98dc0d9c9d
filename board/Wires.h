#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The seams under the shift procedure (board/ShiftDriver): the three wires to the board, and a
// link that takes a whole word at once. Every link to the board (links/) gives one of them; the
// shift procedure knows no other.

// The board's three wires, as the shift procedure drives them: the clock, the serial data, and
// the framing (high while a word is sent). The levels are those of the wire map's bits
// (board/WireMap): true is a 1 in the register bit that carries the wire. Each call has reached
// the wires when it returns (but in a batch, see beginBatch), and raises PortError when they
// can't be reached.
class Wires {
public:
    virtual ~Wires() = default;

    // The level the data wire holds now. A link that can't read a line back gives the level
    // last set (low before any).
    virtual bool readData() = 0;
    // Sets the clock.
    virtual void setClock(bool high) = 0;
    // Sets the data and the framing together, as one write.
    virtual void setDataAndFraming(bool data, bool framing) = 0;
    // Pauses the calling thread for about that many milliseconds.
    virtual void pause(int milliseconds) = 0;

    // A batch: the settings from here to endBatch, with no pause among them (a word clocked
    // with a pause of 0), may be held and reach the wires together, in order, by the time
    // endBatch returns, which raises PortError when they can't. A link that sends each setting
    // as a transfer of its own (a USB one) sends the batch as one. By default each setting goes
    // out as it comes.
    virtual void beginBatch() {}
    virtual void endBatch() {}
};

// A link that sends a whole word at once (an SPI controller clocks the bits itself): the shift
// procedure hands it the word instead of clocking the bits on wires.
class WordLink {
public:
    virtual ~WordLink() = default;
    // Sends the bits, '0' and '1' only, most significant first, and latches the word. Raises
    // PortError when the word can't be sent.
    virtual void sendWord(const std::string& bits) = 0;
};

// The link to the board as the shift procedure reaches it: the wires on the port at an address,
// or a link that sends whole words.
class BoardLink {
public:
    virtual ~BoardLink() = default;

    // The wires for a send to the port at this base address; a link without a port address
    // gives its wires whatever the address. Touches no hardware. The wires stay valid as long
    // as the link. Null for a link that sends whole words only.
    virtual Wires* wiresAt(std::int32_t baseAddress) = 0;
    // The link's whole-word side when it sends whole words at once; null when the shift
    // procedure clocks the wires.
    virtual WordLink* wordLink() { return nullptr; }
    // The level of the chip's MUXOUT pin (true: high), read on the link's input wired to it,
    // for the port at this base address; nothing when the link has no such input. Raises
    // PortError when the input can't be read.
    virtual std::optional<bool> readMuxout(std::int32_t baseAddress)
    {
        (void)baseAddress;
        return std::nullopt;
    }
};
