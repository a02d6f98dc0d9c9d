/*
 * Rebuilds latched words from single port writes by comparing the wire levels before and after
 * each one.
 */
#include "board/WireDecoder.h"

#include <utility>

WireDecoder::WireDecoder(std::int32_t baseAddress) : base_(baseAddress)
{
}

std::optional<std::string> WireDecoder::write(std::int32_t address, std::uint8_t value)
{
    using WireMap::Register;
    const std::optional<Register> reg = WireMap::registerAt(base_, address);
    if (!reg || *reg == Register::Status)
        return std::nullopt;
    (*reg == Register::Data ? data_ : control_) = value;

    const WireMap::WireLevels before = levels_;
    levels_ = WireMap::afterWrite(levels_, *reg, value);
    if (levels_.framing && !before.framing)
        bits_.clear(); // the frame opens
    // The swap leaves bits_ empty for the next frame. A frame without clock edges still returns a
    // word, an empty string, which differs from nullopt.
    if (!levels_.framing && before.framing) {
        std::string word; // the frame closes: the word is latched
        word.swap(bits_);
        return word;
    }
    if (levels_.clock && !before.clock && levels_.framing)
        bits_.push_back(levels_.data ? '1' : '0');
    return std::nullopt;
}
