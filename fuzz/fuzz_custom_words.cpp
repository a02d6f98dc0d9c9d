// The two conversions of a custom register row (chips/CustomSynth): the hex view of a word of
// up to 32 bits gives the same word back at the row's length, and any pair of texts either
// converts or fails with the errors the row reports.

#include "chips/CustomSynth.h"
#include "convert/PortIO.h"
#include "fuzz/check.h"

#include <optional>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);

    // A word of 1 to 32 bits, its hex view, and the word again from the view.
    const std::size_t length = input.byte() % 32 + 1;
    const std::uint32_t value = input.u32();
    std::string word;
    for (std::size_t bit = length; bit-- > 0;)
        word += (value >> bit & 1u) != 0 ? '1' : '0';
    const std::string hex = CustomSynth::cusUpdateHex(word);
    fuzz::check(hex.size() >= 6 && hex.find_first_not_of("0123456789ABCDEF") == std::string::npos,
                "the hex view is upper-case hex of at least 6 digits", word);
    fuzz::check(CustomSynth::cusUpdateBinary(hex, std::to_string(length)) == word,
                "a word comes back from its hex view at its length", word + " " + hex);

    // Any binary entry has a hex view; any hex entry and length text convert or fail as told.
    const std::string lengthText = input.text(input.byte() % 8);
    const std::string text = input.rest();
    const std::string view = CustomSynth::cusUpdateHex(text);
    fuzz::check(view.empty() == text.empty(), "only an empty entry has an empty view", text);
    try {
        const std::optional<std::string> bits = CustomSynth::cusUpdateBinary(text, lengthText);
        const std::int32_t rowLength = PortIO::safeStrToInt(lengthText);
        if (rowLength <= 0)
            fuzz::check(!bits, "a row length of 0 or less changes nothing", lengthText);
        else if (text.empty())
            fuzz::check(bits == std::string(), "an empty hex entry empties the word", lengthText);
        else
            fuzz::check(bits && bits->size() == static_cast<std::size_t>(rowLength),
                        "the word has the row's length", text + " " + lengthText);
    } catch (const PortIO::ConversionError&) {
    } catch (const std::length_error&) {
        fuzz::check(PortIO::safeStrToInt(lengthText) > 32767,
                    "only a length above 32767 bits is too long", lengthText);
    }
    return 0;
}
