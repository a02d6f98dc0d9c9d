#include "chips/CustomSynth.h"

#include "board/PortIO.h"

#include <cstdint>

namespace CustomSynth {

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
    return PortIO::hexToBin(hex, len - 1);
}

} // namespace CustomSynth
