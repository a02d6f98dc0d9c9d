#include "board/PortBits.h"

#include "board/PortLink.h"
#include "convert/PortIO.h"

namespace PortIO {

std::string readPortBits(PortLink& link, std::int32_t port)
{
    return intToBin(link.readByte(port) & 0xFF, 8);
}

void writePortBits(PortLink& link, std::int32_t port, const std::string& bits)
{
    // The port takes one byte: the low 8 bits of the value.
    link.writeByte(port, static_cast<std::uint8_t>(binToInt(bits) & 0xFF));
}

} // namespace PortIO
