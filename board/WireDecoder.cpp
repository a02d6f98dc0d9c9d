#include "board/WireDecoder.h"

namespace {

constexpr std::uint8_t dataBit = 0x01;    // data register bit 0: the serial data
constexpr std::uint8_t framingBit = 0x20; // data register bit 5: high while a word is sent
constexpr std::uint8_t clockBit = 0x01;   // control register bit 0: the clock

} // namespace

WireDecoder::WireDecoder(std::int32_t baseAddress) : base_(baseAddress)
{
}

std::optional<std::string> WireDecoder::write(std::int32_t address, std::uint8_t value)
{
    if (address == base_) {
        data_ = value;
        const bool framing = (value & framingBit) != 0;
        const bool opened = framing && !framing_;
        const bool closed = !framing && framing_;
        framing_ = framing;
        if (opened)
            bits_.clear();
        if (closed) {
            std::string word;
            word.swap(bits_);
            return word;
        }
    } else if (address == base_ + 2) {
        const bool rising = (value & clockBit) != 0 && (control_ & clockBit) == 0;
        control_ = value;
        if (rising && framing_)
            bits_.push_back((data_ & dataBit) != 0 ? '1' : '0');
    }
    return std::nullopt;
}
