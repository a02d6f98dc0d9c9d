// The bit-string helpers of board/PortIO: a value's bits read back to the value, its hex text
// and its bits agree, and any text, however odd, gives the value and the hex text of its binary
// digits alone.

#include "convert/PortIO.h"
#include "fuzz/check.h"

#include <optional>

namespace {

// An empty text passes too, which is why both callers check the length beside it.
bool onlyBits(const std::string& text)
{
    return text.find_first_not_of("01") == std::string::npos;
}

void checkValue(std::int32_t value, int topBit)
{
    const std::string bits = PortIO::intToBin(value, topBit);
    const std::string detail = std::to_string(value) + ", top bit " + std::to_string(topBit);
    fuzz::check(bits.size() == static_cast<std::size_t>(topBit) + 1 && onlyBits(bits),
                "intToBin gives topBit + 1 binary digits", detail);
    const std::uint32_t all = static_cast<std::uint32_t>(value);
    // Shifting a 32-bit 1 by 32 or more is undefined, so from topBit 31 up the whole value is
    // kept. Below that the mask holds the low bits: topBit 3 gives 16 - 1 = 15, and -1 is expected
    // back as 15.
    const std::uint32_t kept = topBit >= 31 ? all : all & ((1u << (topBit + 1)) - 1);
    fuzz::check(PortIO::binToInt(bits) == static_cast<std::int32_t>(kept),
                "the bits of a value read back to its low topBit + 1 bits", detail);
    fuzz::check(PortIO::hexToBin(PortIO::intToHex(all, 1), topBit) == bits,
                "the hex text of a value gives its bits", detail);
    fuzz::check(PortIO::decToBin(std::to_string(value), topBit) == bits,
                "the decimal text of a value gives its bits", detail);
    // This check leaves topBit aside: bits 31 to 0 are 32 digits, four to each hex digit.
    fuzz::check(PortIO::binToHex(PortIO::intToBin(value, 31)) == PortIO::intToHex(all, 8),
                "the 32 bits of a value are its 8 hex digits", detail);
}

void checkText(const std::string& text, int topBit)
{
    std::string digits;
    for (char c : text)
        if (c == '0' || c == '1')
            digits += c;
    fuzz::check(PortIO::binToInt(text) == PortIO::binToInt(digits),
                "binToInt reads the binary digits alone", text);
    const std::string hex = PortIO::binToHex(text);
    // Adding 3 before dividing rounds up, so 5 binary digits need 2 hex digits and none need 0.
    fuzz::check(hex == PortIO::binToHex(digits) && hex.size() == (digits.size() + 3) / 4,
                "binToHex gives one hex digit for every four binary digits", text);
    // Without digits only the "$" would be left to convert, and more than 8 hex digits can exceed
    // 32 bits.
    if (!hex.empty() && hex.size() <= 8)
        fuzz::check(PortIO::strToInt("$" + hex) == PortIO::binToInt(text),
                    "binToHex and binToInt agree", text);
    fuzz::check(PortIO::decToBin(text, topBit) ==
                    PortIO::intToBin(PortIO::safeStrToInt(text), topBit),
                "decToBin is intToBin of safeStrToInt", text);
    // Stays empty when hexToBin refuses the text, which is allowed; any other exception escapes
    // and ends the run.
    std::optional<std::string> bits;
    try {
        bits = PortIO::hexToBin(text, topBit);
    } catch (const PortIO::ConversionError&) {
    }
    if (bits)
        fuzz::check(bits->size() == static_cast<std::size_t>(topBit) + 1 && onlyBits(*bits),
                    "hexToBin gives topBit + 1 binary digits", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    // The order of these reads fixes what a saved input means: four bytes of value, high byte
    // first, one for topBit, then the text. Bytes 0, 0, 0, 5, 67 give value 5 and topBit 3.
    const std::int32_t value = input.i32();
    const int topBit = input.byte() % 64; // up to twice a value's width
    checkValue(value, topBit);
    checkText(input.rest(), topBit);
    return 0;
}
