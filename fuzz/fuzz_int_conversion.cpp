// The integer conversion of board/PortIO: any text either converts or fails with the message
// the user sees; what converts reads back from its decimal text; and every 32-bit value reads
// back from its decimal and its hexadecimal text.

#include "convert/PortIO.h"
#include "fuzz/check.h"

#include <optional>

namespace {

std::optional<std::int32_t> converted(const std::string& text)
{
    try {
        return PortIO::strToInt(text);
    } catch (const PortIO::ConversionError& error) {
        fuzz::check(fuzz::sameText(error.what(), "'" + text + "' is not a valid integer value"),
                    "a failing integer conversion names the text", error.what());
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::int32_t value = input.i32();
    const std::string decimal = std::to_string(value);
    fuzz::check(converted(decimal) == value, "the decimal text of a 32-bit value reads back",
                decimal);
    fuzz::check(converted("  " + decimal) == value, "leading blanks are skipped", decimal);
    const std::string hex = PortIO::intToHex(static_cast<std::uint32_t>(value), 1);
    for (const char* marker : {"$", "0x", "X"})
        fuzz::check(converted(marker + hex) == value,
                    "the hexadecimal text of a 32-bit value reads back", marker + hex);

    const std::string text = input.rest();
    const std::optional<std::int32_t> read = converted(text);
    fuzz::check(PortIO::safeStrToInt(text) == read.value_or(0),
                "safeStrToInt is the conversion, or 0 when it fails", text);
    if (read)
        fuzz::check(converted(std::to_string(*read)) == read,
                    "a converted value reads back from its decimal text", text);
    return 0;
}
