/*
 * Converts and checks typed port addresses in separate steps: a typed "2" reads as 2 without
 * error, and only isUsable refuses it.
 */
#include "board/PortChoice.h"

#include "board/PortIO.h"

namespace PortChoice {

namespace {
constexpr std::int32_t cancelResult = 2;
}

std::int32_t readHexAddress(const std::string& text)
{
    return PortIO::strToInt("$" + text);
}

bool isUsable(std::int32_t address)
{
    return address > 0 && address != cancelResult;
}

std::string hexText(std::int32_t address)
{
    return PortIO::intToHex(static_cast<std::uint32_t>(address), 3);
}

} // namespace PortChoice
