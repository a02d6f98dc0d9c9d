#pragma once

#include "board/WireMap.h"

#include <cstdint>
#include <optional>
#include <string>

// What the board's chip sees on the three wires (board/WireMap): it shifts in the data bit
// (data register bit 0) on each rising edge of the clock (control register bit 0) while the
// framing bit (data register bit 5) is high, and latches the word when the framing bit falls.
class WireDecoder {
public:
    explicit WireDecoder(std::int32_t baseAddress);

    // Feeds one byte written to the port. Returns the word when this write latched one.
    // Writes to the status register and to addresses outside the port are ignored.
    std::optional<std::string> write(std::int32_t address, std::uint8_t value);

    std::int32_t baseAddress() const { return base_; }
    // The last bytes written to the data and control registers (0 before any write).
    std::uint8_t dataRegister() const { return data_; }
    std::uint8_t controlRegister() const { return control_; }
    // The levels of the three wires those bytes set.
    WireMap::WireLevels levels() const { return levels_; }
    // The bits shifted in since the framing bit rose, empty outside a word.
    const std::string& pendingBits() const { return bits_; }

private:
    std::int32_t base_;
    std::uint8_t data_ = 0;
    std::uint8_t control_ = 0;
    WireMap::WireLevels levels_;
    std::string bits_;
};
