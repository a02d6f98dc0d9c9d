// The real conversions of board/PortIO: any text either converts or fails with the message the
// user sees; a frequency written with three decimals reads back to the same text; the shortest
// text of any finite double reads back to that double, bit for bit; and rounding to an integer
// is std::round (halves away from zero), failing outside the 32-bit range; and formatting
// with any number of decimals gives the text of the exact expansion's rounding (the
// reference below, which expands all the digits of the value).

#include "convert/PortIO.h"
#include "fuzz/check.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

std::optional<double> converted(const std::string& text)
{
    try {
        return PortIO::strToFloat(text);
    } catch (const PortIO::ConversionError& error) {
        fuzz::check(
            fuzz::sameText(error.what(), "'" + text + "' is not a valid floating point value"),
            "a failing real conversion names the text", error.what());
        return std::nullopt;
    }
}

std::string shortest(double value)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return {buffer.data(), result.ptr};
}

bool sameBits(double a, double b)
{
    return std::signbit(a) == std::signbit(b) && (a == b || (std::isnan(a) && std::isnan(b)));
}

// The mask of the window's frequencies.
const std::string frequencyMask = "####0.000";

void checkFormattedReadsBack(double value)
{
    const std::string formatted = PortIO::formatFloat(value, frequencyMask);
    const std::optional<double> read = converted(formatted);
    fuzz::check(read.has_value(), "a formatted frequency converts", formatted);
    fuzz::check(PortIO::formatFloat(*read, frequencyMask) == formatted,
                "a formatted frequency reads back to the same text", formatted);
}

void checkRoundToInt(double value)
{
    const double nearest = std::round(value);
    const bool fits = nearest >= std::numeric_limits<std::int32_t>::min() &&
                      nearest <= std::numeric_limits<std::int32_t>::max();
    std::optional<std::int32_t> rounded;
    try {
        rounded = PortIO::roundToInt(value);
    } catch (const PortIO::ConversionError&) {
    }
    fuzz::check(rounded.has_value() == fits,
                "roundToInt fails exactly when the rounded value leaves the 32-bit range",
                shortest(value));
    if (rounded)
        fuzz::check(*rounded == static_cast<std::int32_t>(nearest),
                    "roundToInt rounds halves away from zero", shortest(value));
}

// The reference for formatFloat with "####0" and a number of "0" decimals: the value's exact
// decimal expansion (a double has at most 767 significant digits, so asking for that many
// reproduces it) rounded half away from zero to 18 significant digits, then to the decimals.
std::string exactlyRounded(double value, std::size_t decimals)
{
    std::string units = "0";
    if (value != 0.0) {
        std::array<char, 800> buffer{};
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                          std::fabs(value), std::chars_format::scientific, 766);
        const std::string text(buffer.data(), result.ptr);
        const std::size_t e = text.find('e');
        std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
        long long exponent = std::stoll(text.substr(e + 1));
        const auto increment = [](std::string& d) {
            std::size_t i = d.size();
            while (i > 0 && d[i - 1] == '9')
                d[--i] = '0';
            if (i == 0)
                d.insert(d.begin(), '1');
            else
                ++d[i - 1];
        };
        const bool up = digits[18] >= '5';
        digits.resize(18);
        if (up) {
            increment(digits);
            if (digits.size() > 18) {
                digits.resize(18);
                ++exponent;
            }
        }
        units.clear();
        const auto places = static_cast<long long>(decimals);
        for (long long place = std::max(exponent, 0LL); place >= -places; --place) {
            const long long index = exponent - place;
            units += index >= 0 && index < 18 ? digits[static_cast<std::size_t>(index)] : '0';
        }
        const long long dropped = exponent + places + 1;
        if (dropped >= 0 && dropped < 18 && digits[static_cast<std::size_t>(dropped)] >= '5')
            increment(units);
    }
    if (units.size() < decimals + 1)
        units.insert(0, decimals + 1 - units.size(), '0');
    const std::size_t firstKept =
        std::min(units.find_first_not_of('0'), units.size() - decimals - 1);
    std::string text = units.substr(firstKept, units.size() - decimals - firstKept);
    if (decimals > 0)
        text += "." + units.substr(units.size() - decimals);
    const bool zero = units.find_first_not_of('0') == std::string::npos;
    return std::signbit(value) && !zero ? "-" + text : text;
}

void checkExactlyRounded(double value)
{
    for (const std::size_t decimals : {0U, 1U, 3U, 6U, 12U, 17U, 20U, 30U}) {
        const std::string mask = decimals == 0 ? "####0" : "####0." + std::string(decimals, '0');
        const std::string formatted = PortIO::formatFloat(value, mask);
        fuzz::check(formatted == exactlyRounded(value, decimals),
                    "formatting rounds the exact value half away from zero",
                    shortest(value) + " with " + mask + ": " + formatted + ", not " +
                        exactlyRounded(value, decimals));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const double value = input.real();
    if (std::isfinite(value)) {
        const std::string text = shortest(value);
        const std::optional<double> read = converted(text);
        fuzz::check(read && sameBits(*read, value),
                    "the shortest text of a finite double reads back to it", text);
        checkFormattedReadsBack(value);
        checkExactlyRounded(value);
    }
    checkRoundToInt(value);

    const std::string text = input.rest();
    if (const std::optional<double> read = converted(text); read && std::isfinite(*read)) {
        checkFormattedReadsBack(*read);
        checkExactlyRounded(*read);
    }
    return 0;
}
