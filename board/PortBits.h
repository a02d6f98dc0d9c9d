#pragma once

#include <cstdint>
#include <string>

class PortLink;

// Bit-string access to a port's registers, on the conversions of convert/PortIO.
namespace PortIO {

// intToBin of the low 8 bits of the byte read, with topBit 8: nine characters.
std::string readPortBits(PortLink& link, std::int32_t port);
// Writes binToInt of the bit string to the port as one byte write.
void writePortBits(PortLink& link, std::int32_t port, const std::string& bits);

} // namespace PortIO
