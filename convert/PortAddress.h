#pragma once

#include <cstdint>
#include <string>

// An I/O address as the user sees it: "0x378" (upper case, at least three digits; a
// negative address shows its 32-bit two's complement, "0xFFFFFFFF").
std::string formatAddress(std::int32_t address);

// The port address dialog's rules, which the command line shares. An address as the dialog's
// field shows it: formatAddress without the "0x" ("378", "3BC").
std::string hexAddressText(std::int32_t address);
// A base address typed in hexadecimal: "$" put in front, then the integer conversion, so
// "3bc" reads as 0x3BC. Raises PortIO::ConversionError with the text and its "$", for example
// "'$xyz' is not a valid integer value".
std::int32_t readHexAddress(const std::string& text);
// Whether the window takes the address as its port: above 0, and not 2, which the dialog's
// result reserves for Cancel.
bool isUsableAddress(std::int32_t address);

// The start of every message that says no port answers at an address:
// "There is no parallel port at address 0x3BC". The caller goes on with why, and what to do.
std::string noPortAt(std::int32_t address);
