#include "chips/CustomSynth.h"

#include "convert/PortIO.h"

#include <cstdint>
#include <stdexcept>
#include <string>

namespace CustomSynth {

namespace {

// The longest text a binary entry (a line edit, Qt's default maximum length) holds. A longer
// length would only build a text the entry can't show, and near the 32-bit limit gigabytes
// of it.
constexpr std::int32_t kMaxRegisterLength = 32767;

} // namespace

std::string cusUpdateHex(const std::string& binary)
{
    if (binary.empty())
        return {};
    return PortIO::intToHex(static_cast<std::uint32_t>(PortIO::binToInt(binary)), 6);
}

std::optional<std::string> cusUpdateBinary(const std::string& hex, const std::string& length)
{
    const std::int32_t len = PortIO::safeStrToInt(length);
    if (len <= 0)
        return std::nullopt;
    if (hex.empty())
        return std::string{};
    if (len > kMaxRegisterLength)
        throw std::length_error("A register length of " + std::to_string(len) +
                                " bits is too long: the most is " +
                                std::to_string(kMaxRegisterLength) + " bits");
    return PortIO::hexToBin(hex, len - 1);
}

namespace {

Chips::ChipRow row()
{
    Chips::ChipRow row;
    row.name = "custom";
    row.listText = "Custom [Define own registers]";
    row.listIndex = 3;
    row.family = ChipFamily::Family::Custom;
    return row;
}

} // namespace

const Chips::ChipRow custom = row();

} // namespace CustomSynth
