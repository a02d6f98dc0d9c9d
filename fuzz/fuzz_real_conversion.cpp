// The real conversions of board/PortIO: any text either converts or fails with the message the
// user sees; a frequency written with three decimals reads back to the same text; the shortest
// text of any finite double reads back to that double, bit for bit; and rounding to an integer
// is std::round (halves away from zero), failing outside the 32-bit range.

#include "convert/PortIO.h"
#include "fuzz/check.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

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
    }
    checkRoundToInt(value);

    const std::string text = input.rest();
    if (const std::optional<double> read = converted(text); read && std::isfinite(*read))
        checkFormattedReadsBack(*read);
    return 0;
}
