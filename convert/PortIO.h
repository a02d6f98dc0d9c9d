#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

// Conversions between texts, numbers and bit strings (board/PortBits gives bit-string access
// to a port).
// A bit string is a text of '0' and '1' characters, most significant bit first.
// "." is the decimal separator always, whatever the locale.
namespace PortIO {

// A text that doesn't convert; the message is the one the user sees, for example
// "'abc' is not a valid integer value".
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The integer conversion: leading blanks, an optional sign, then decimal digits or a
// hexadecimal marker ('$', 'x', 'X', "0x", "0X") and up to 8 hex digits (top bit set reads
// as negative). Nothing may follow. Raises ConversionError "'%s' is not a valid integer value".
std::int32_t strToInt(const std::string& text);
// strToInt, or 0 when the text is empty or doesn't convert. Never fails.
std::int32_t safeStrToInt(const std::string& text);

// The plain text-to-real conversion: optional blanks around an optional sign, digits with at
// most one '.', an optional exponent. Raises ConversionError
// "'%s' is not a valid floating point value".
double strToFloat(const std::string& text);
// Formats a value with a mask such as "####0", "####0.000" or "##0.000": as many decimals as
// the mask shows, rounded half away from zero through 18 significant digits, no grouping,
// no sign on a zero. An empty mask counts as "####0".
std::string formatFloat(double value, const std::string& mask);
// 0 for an empty text; otherwise the text's value rounded to the decimals of the mask.
double roundedStrToFloat(const std::string& text, const std::string& mask);
// The nearest integer, halves away from zero. Raises ConversionError with the integer
// message when the rounded value lies outside the 32-bit signed range.
std::int32_t roundToInt(double value);

// topBit + 1 characters, bit topBit first; empty for a topBit below 0.
std::string intToBin(std::int32_t value, int topBit);
// intToBin of the text read by the integer conversion, 0 when it fails. Never fails.
std::string decToBin(const std::string& text, int topBit);
// intToBin of the text read as hexadecimal ("$" put in front unless it starts with one).
// Raises ConversionError with the text and its "$" in the message.
std::string hexToBin(const std::string& text, int topBit);
// The value of the binary digits of the text, read from its last character; characters
// other than '0' and '1' are skipped.
std::int32_t binToInt(const std::string& bits);
// Upper-case hexadecimal, zero-padded to at least minDigits, no prefix.
std::string intToHex(std::uint32_t value, int minDigits);
// The binary digits of the text, however many, as upper-case hexadecimal with no prefix: one
// digit for every four bits counted from the last, leading zeros kept, so that the length
// shows the word's width; empty when the text has no binary digits. Characters other than
// '0' and '1' are skipped, as in binToInt.
std::string binToHex(const std::string& bits);

} // namespace PortIO
