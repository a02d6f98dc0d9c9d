/*
 * Formats port addresses for messages; the no-port text reuses the same hexadecimal form.
 */
#include "board/PortAddress.h"

#include "board/PortIO.h"

std::string formatAddress(std::int32_t address)
{
    return "0x" + PortIO::intToHex(static_cast<std::uint32_t>(address), 3);
}

std::string noPortAt(std::int32_t address)
{
    return "There is no parallel port at address " + formatAddress(address);
}
