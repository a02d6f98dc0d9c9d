#pragma once

#include "chips/ChipTable.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Register sets in files: the words of a setting written out as hex, JSON or text, and read
// back from those and from the plain lists vendor tools export ("R0\t0x00251C", one register
// a line, or one hex word a line), so that a setting designed elsewhere can be programmed here.
namespace RegisterFile {

// A file or line that can't be read; the message names the file and the line.
class RegisterFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Format { Hex, Json, Text };

// "hex", "json" or "text"; nothing for any other text.
std::optional<Format> formatNamed(const std::string& name);

// The words in sending order, for the Hex and Json formats: hex, one word a line
// ("0x5FF893  # initialization latch", with "/BITS" after a word whose length isn't a multiple
// of four without a chip), after the line "# chip: adf4113" with a chip; JSON, {"chip": ...,
// "words": [{"hex", "bits", "binary", "latch"}, ...]}. `chip` reads the latch names (nullptr:
// the chip each word's length suggests). The text format is the command line's report of the
// words with their fields (cli/Report), which `read` takes back.
std::string write(const std::vector<std::string>& words, const Chips::ChipRow* chip, Format format);

// The words of a register set, in the order of the file, as bit strings. With a chip, each
// word is the chip's width and must be one of its latches (by its control bits); without one,
// a word is as wide as its hex digits say, or as `/BITS` after them says. A set whose file
// names a chip ("# chip: NAME", JSON's "chip") of other registers than `chip` is refused. Raises
// RegisterFileError naming `origin` and the line for anything that can't be read; nothing is
// returned then.
std::vector<std::string> read(const std::string& content, const std::string& origin,
                              const Chips::ChipRow* chip);
// The same from a file ("-": standard input).
std::vector<std::string> readFile(const std::string& path, const Chips::ChipRow* chip);

} // namespace RegisterFile
