#pragma once

#include <cstdint>
#include <string>

// The port addresses a user can choose, by the rules of the port address dialog: LPT1, LPT2,
// or any other base address typed in hexadecimal. The dialog and the command line both read
// and check an address here.
namespace PortChoice {

inline constexpr std::int32_t lpt1 = 0x378;
inline constexpr std::int32_t lpt2 = 0x278;

// A base address typed in hexadecimal: "$" put in front, then the integer conversion, so
// "3bc" reads as 0x3BC. Raises PortIO::ConversionError with the text and its "$", for example
// "'$xyz' is not a valid integer value".
std::int32_t readHexAddress(const std::string& text);

// Whether the window takes the address as its port: above 0, and not 2, which the dialog's
// result reserves for Cancel.
bool isUsable(std::int32_t address);

// The address as the dialog shows it: upper-case hexadecimal, at least three digits, no prefix.
std::string hexText(std::int32_t address);

} // namespace PortChoice
