#include "convert/PortIO.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace PortIO {

namespace {

[[noreturn]] void failInteger(const std::string& text)
{
    throw ConversionError("'" + text + "' is not a valid integer value");
}

[[noreturn]] void failFloat(const std::string& text)
{
    throw ConversionError("'" + text + "' is not a valid floating point value");
}

bool isDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Both number conversions start alike: leading blanks, then an optional '-' or '+'.
// Advances i past them and tells whether the sign was '-'.
bool skipBlanksAndSign(const std::string& text, std::size_t& i)
{
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        return text[i++] == '-';
    return false;
}

int hexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The layout of a format mask: digits before the point ("0" forces a digit, "#" only shows
// one when needed) and the decimals after it.
struct MaskLayout {
    std::size_t minIntegerDigits = 0;
    std::size_t minDecimals = 0;
    std::size_t maxDecimals = 0;
};

MaskLayout parseMask(const std::string& mask)
{
    const std::string effective = mask.empty() ? std::string("####0") : mask;
    MaskLayout layout;
    const std::size_t point = effective.find('.');
    const std::string integerPart = effective.substr(0, point);
    const std::string fractionPart =
        point == std::string::npos ? std::string() : effective.substr(point + 1);
    for (const std::string* part : {&integerPart, &fractionPart})
        for (char c : *part)
            if (c != '#' && c != '0')
                throw std::invalid_argument("unsupported format mask \"" + mask + "\"");
    const std::size_t firstZero = integerPart.find('0');
    if (firstZero != std::string::npos)
        layout.minIntegerDigits = integerPart.size() - firstZero;
    layout.maxDecimals = fractionPart.size();
    const std::size_t lastZero = fractionPart.rfind('0');
    if (lastZero != std::string::npos)
        layout.minDecimals = lastZero + 1;
    return layout;
}

// Adds one unit to the last digit of a decimal digit string; a carry out of the first digit
// puts a new '1' in front.
void incrementDigits(std::string& digits)
{
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return;
        }
        digits[i] = '0';
    }
    digits.insert(digits.begin(), '1');
}

// The significant digits that formatFloat rounds through.
constexpr int significantDigits = 18;

// The significant digits of a finite, non-zero, non-negative double rounded half away from
// zero on its exact binary value to at most significantDigits, and the power of ten of the
// first digit.
//
// A value lies exactly halfway between two 18-digit decimals only when its exact expansion
// has exactly 19 significant digits, the last a 5. A double is M x 2^e with M odd, below
// 2^53; when it is an integer (e >= 0) it can't be such a half: as m x 10^k, with m those 19
// digits and odd, it would make M = m x 5^k, at least 10^18. Otherwise it is M x 5^j / 10^j
// for j = -e, and M x 5^j, odd, is its exact significant digits. So the exact digits are
// rounded here when they fit 64 bits (M x 2^e for an integer, M x 5^j otherwise); every other
// value is an integer or has at least 20 significant digits, so it is no half, and to_chars,
// correctly rounded to the nearest, rounds it as half away from zero does.
void roundedDigits(double magnitude, std::string& digits, int& exponent)
{
    int binaryExponent = 0;
    const double fraction = std::frexp(magnitude, &binaryExponent);
    constexpr int mantissaBits = std::numeric_limits<double>::digits;
    auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, mantissaBits));
    binaryExponent -= mantissaBits;
    const int trailingZeros = std::countr_zero(mantissa);
    mantissa >>= trailingZeros;
    binaryExponent += trailingZeros;

    char buffer[32];
    // The exact digits, times 2 for every power of two of an integer and times 5 for every
    // power of ten below the units otherwise.
    std::uint64_t exact = mantissa;
    const std::uint64_t factor = binaryExponent < 0 ? 5 : 2;
    bool fits = true;
    for (int n = std::abs(binaryExponent); n > 0 && fits; --n) {
        fits = exact <= std::numeric_limits<std::uint64_t>::max() / factor;
        exact *= factor;
    }
    if (fits) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, exact);
        digits.assign(buffer, result.ptr);
        exponent = static_cast<int>(digits.size()) - 1 + std::min(binaryExponent, 0);
        if (digits.size() > static_cast<std::size_t>(significantDigits)) {
            const bool up = digits[significantDigits] >= '5';
            digits.resize(significantDigits);
            if (up) {
                incrementDigits(digits);
                if (digits.size() > static_cast<std::size_t>(significantDigits)) {
                    digits.resize(significantDigits);
                    ++exponent;
                }
            }
        }
        return;
    }
    // d.ddddddddddddddddde±x: the rounding's carry is in the digits and the exponent already.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                      std::chars_format::scientific, significantDigits - 1);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    const std::size_t e = text.find('e');
    digits.assign(text.substr(0, 1));
    digits.append(text.substr(2, e - 2));
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), result.ptr, exponent);
}

} // namespace

std::int32_t strToInt(const std::string& text)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    const bool negative = skipBlanksAndSign(text, i);
    bool hexadecimal = false;
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hexadecimal = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hexadecimal = true;
        i += 2;
    }
    if (i == n)
        failInteger(text);

    std::uint64_t magnitude = 0;
    if (hexadecimal) {
        // At most 8 digits, leading zeros included: 32 bits of value.
        if (n - i > 8)
            failInteger(text);
        for (; i < n; ++i) {
            const int digit = hexDigitValue(text[i]);
            if (digit < 0)
                failInteger(text);
            magnitude = magnitude * 16 + static_cast<std::uint64_t>(digit);
        }
        // A value with its top bit set is the two's-complement form of a negative number;
        // a sign in front negates that 32-bit value.
        std::uint32_t bits = static_cast<std::uint32_t>(magnitude);
        if (negative)
            bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }

    constexpr std::uint64_t limit = 2147483648u; // the magnitude of the lowest value
    for (; i < n; ++i) {
        if (!isDecimalDigit(text[i]))
            failInteger(text);
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(text[i] - '0');
        if (magnitude > limit)
            failInteger(text);
    }
    if (!negative && magnitude == limit)
        failInteger(text);
    const std::int64_t value =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(value);
}

std::int32_t safeStrToInt(const std::string& text)
{
    if (text.empty())
        return 0;
    try {
        return strToInt(text);
    } catch (const ConversionError&) {
        return 0;
    }
}

double strToFloat(const std::string& text)
{
    const std::size_t n = text.size();
    std::size_t i = 0;
    const bool negative = skipBlanksAndSign(text, i);
    std::string integerDigits;
    while (i < n && isDecimalDigit(text[i]))
        integerDigits += text[i++];
    bool point = false;
    std::string fractionDigits;
    if (i < n && text[i] == '.') {
        point = true;
        ++i;
        while (i < n && isDecimalDigit(text[i]))
            fractionDigits += text[i++];
    }
    if (integerDigits.empty() && fractionDigits.empty() && !point)
        failFloat(text);
    std::string exponentText;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '-' || text[i] == '+'))
            exponentText += text[i++];
        const std::size_t firstDigit = i;
        while (i < n && isDecimalDigit(text[i]))
            exponentText += text[i++];
        if (i == firstDigit)
            failFloat(text);
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        failFloat(text);

    // from_chars reads the same grammar without a sign and never looks at the locale.
    std::string number = integerDigits.empty() ? std::string("0") : integerDigits;
    if (!fractionDigits.empty())
        number += "." + fractionDigits;
    if (!exponentText.empty())
        number += "e" + exponentText;
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // Too large fails; too small to represent reads as zero. The power of ten of the
        // first significant digit tells the two apart.
        const std::string digits = integerDigits + fractionDigits;
        const std::size_t first = digits.find_first_not_of('0');
        long long power =
            static_cast<long long>(integerDigits.size()) - 1 - static_cast<long long>(first);
        long long exponent = 0;
        bool exponentNegative = false;
        for (char c : exponentText) {
            if (c == '-')
                exponentNegative = true;
            else if (isDecimalDigit(c) && exponent < 1000000000)
                exponent = exponent * 10 + (c - '0');
        }
        power += exponentNegative ? -exponent : exponent;
        if (power >= 0)
            failFloat(text);
        value = 0.0;
    } else if (result.ec != std::errc() || result.ptr != number.data() + number.size()) {
        failFloat(text);
    }
    return negative ? -value : value;
}

std::string formatFloat(double value, const std::string& mask)
{
    const MaskLayout layout = parseMask(mask);
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";

    const bool negative = std::signbit(value);
    const long long decimals = static_cast<long long>(layout.maxDecimals);

    // The value as a whole number of units of the last kept decimal, in decimal digits.
    std::string units(1, '0');
    if (value != 0.0) {
        units.clear();
        std::string digits;
        int exponent = 0;
        roundedDigits(std::fabs(value), digits, exponent);
        // The digits from the units place (or the first digit, when higher) down to the
        // last kept decimal, rounded up when the first dropped digit is 5 or more.
        for (long long place = std::max<long long>(exponent, 0); place >= -decimals; --place) {
            const long long index = exponent - place;
            units += index >= 0 && index < static_cast<long long>(digits.size())
                         ? digits[static_cast<std::size_t>(index)]
                         : '0';
        }
        const long long firstDropped = exponent + decimals + 1;
        if (firstDropped >= 0 && firstDropped < static_cast<long long>(digits.size()) &&
            digits[static_cast<std::size_t>(firstDropped)] >= '5')
            incrementDigits(units);
    }

    if (units.size() < layout.maxDecimals + 1)
        units.insert(0, layout.maxDecimals + 1 - units.size(), '0');
    std::string integerPart = units.substr(0, units.size() - layout.maxDecimals);
    std::string fractionPart = units.substr(units.size() - layout.maxDecimals);
    const bool zero = units.find_first_not_of('0') == std::string::npos;

    const std::size_t firstNonZero = integerPart.find_first_not_of('0');
    const std::size_t significantInteger =
        firstNonZero == std::string::npos ? 0 : integerPart.size() - firstNonZero;
    const std::size_t keepInteger = std::max(significantInteger, layout.minIntegerDigits);
    integerPart =
        integerPart.substr(integerPart.size() - std::min(keepInteger, integerPart.size()));
    if (integerPart.size() < keepInteger)
        integerPart.insert(0, keepInteger - integerPart.size(), '0');
    while (fractionPart.size() > layout.minDecimals && fractionPart.back() == '0')
        fractionPart.pop_back();

    std::string text;
    if (negative && !zero)
        text += '-';
    text += integerPart;
    if (!fractionPart.empty())
        text += "." + fractionPart;
    return text;
}

double roundedStrToFloat(const std::string& text, const std::string& mask)
{
    if (text.empty())
        return 0.0;
    return strToFloat(formatFloat(strToFloat(text), mask));
}

std::int32_t roundToInt(double value)
{
    return strToInt(formatFloat(value, "####0"));
}

std::string intToBin(std::int32_t value, int topBit)
{
    if (topBit < 0)
        return {};
    // Bits above 31 repeat the sign bit: the value's two's-complement form, widened.
    const std::uint32_t bits = static_cast<std::uint32_t>(value);
    const std::size_t length = static_cast<std::size_t>(topBit) + 1;
    std::string text(length, '0');
    for (std::size_t position = 0; position < length; ++position) {
        const unsigned shift = position < 32 ? static_cast<unsigned>(position) : 31u;
        if ((bits >> shift) & 1u)
            text[length - 1 - position] = '1';
    }
    return text;
}

std::string decToBin(const std::string& text, int topBit)
{
    return intToBin(safeStrToInt(text), topBit);
}

std::string hexToBin(const std::string& text, int topBit)
{
    const std::string marked = (!text.empty() && text[0] == '$') ? text : "$" + text;
    return intToBin(strToInt(marked), topBit);
}

std::int32_t binToInt(const std::string& bits)
{
    // Binary digits beyond the 32nd from the right don't fit the value and are dropped.
    std::uint32_t value = 0;
    std::size_t position = 0;
    for (auto it = bits.rbegin(); it != bits.rend(); ++it) {
        if (*it == '1') {
            if (position < 32)
                value |= 1u << position;
            ++position;
        } else if (*it == '0') {
            ++position;
        }
    }
    return static_cast<std::int32_t>(value);
}

std::string intToHex(std::uint32_t value, int minDigits)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), hexDigits[value & 0xFu]);
        value >>= 4;
    } while (value != 0);
    if (minDigits > 0 && text.size() < static_cast<std::size_t>(minDigits))
        text.insert(0, static_cast<std::size_t>(minDigits) - text.size(), '0');
    return text;
}

std::string binToHex(const std::string& bits)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string text;
    unsigned digit = 0;
    int filled = 0; // bits of the digit being read, from its lowest
    for (auto it = bits.rbegin(); it != bits.rend(); ++it) {
        if (*it != '0' && *it != '1')
            continue;
        digit |= (*it == '1' ? 1u : 0u) << filled;
        if (++filled == 4) {
            text.insert(text.begin(), hexDigits[digit]);
            digit = 0;
            filled = 0;
        }
    }
    if (filled > 0)
        text.insert(text.begin(), hexDigits[digit]);
    return text;
}

} // namespace PortIO
