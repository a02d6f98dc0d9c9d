#include "convert/PortAddress.h"

#include "convert/PortIO.h"

namespace {
constexpr std::int32_t cancelResult = 2;
}

std::string formatAddress(std::int32_t address)
{
    return "0x" + hexAddressText(address);
}

std::string hexAddressText(std::int32_t address)
{
    return PortIO::intToHex(static_cast<std::uint32_t>(address), 3);
}

std::int32_t readHexAddress(const std::string& text)
{
    return PortIO::strToInt("$" + text);
}

bool isUsableAddress(std::int32_t address)
{
    return address > 0 && address != cancelResult;
}

std::string noPortAt(std::int32_t address)
{
    return "There is no parallel port at address " + formatAddress(address);
}
