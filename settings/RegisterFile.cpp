/*
 * Converts register words between bit strings such as "0101" and the hex, JSON and text forms of a
 * register set. Reading picks a parser from the content itself: a leading brace goes to the JSON
 * reader, and anything else is taken line by line as a plain hex list or as the text report. Hex
 * from either route passes through one parser that settles the word's width, and with a chip each
 * word is then tested against that chip's latches. Nothing is kept between calls, and the first
 * bad entry throws, so a caller gets the whole list or none of it.
 */
#include "settings/RegisterFile.h"

#include "chips/ChipTable.h"
#include "chips/RegisterMap.h"
#include "convert/PortIO.h"
#include "files/ReadableFile.h"
#include "sim/RegisterDecode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <optional>
#include <sstream>
#include <string_view>

namespace RegisterFile {

namespace {

std::string trimmed(const std::string& text)
{
    // Blank text has to leave here: the last line adds one to the difference of two positions,
    // which means something only when both searches found a character.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The hex format's first line when the set names its chip: "# chip: adf4113".
constexpr std::string_view chipLine = "# chip:";

// A set whose file names its chip is refused by a chip of other registers: words of another
// width or layout would read as other fields. Members of one family (the adf4110 and the
// adf4113) take each other's sets.
void checkChipNamed(const std::string& named, const Chips::ChipRow* chip, const std::string& where)
{
    // Without a chosen chip, or without a name in the file, there is nothing to compare, so the
    // set is accepted.
    if (!chip || named.empty() || named == chip->name)
        return;
    // A name the chip table doesn't hold gives no row and so falls through to the refusal; only a
    // known chip with the same register name is let past.
    if (const Chips::ChipRow* row = Chips::find(named);
        row && row->registerName == chip->registerName)
        return;
    throw RegisterFileError(where + ": this register set is the " + named + "'s, and the " +
                            std::string(chip->name) + " (" + std::string(chip->registerName) +
                            ") can't take its words: choose the " + named +
                            " for it, or import a set of the " + std::string(chip->name));
}

std::string latchOf(const Chips::ChipRow* chip, const std::string& word)
{
    // Without a chip the decoder has only the word to go by. A word it can't place gives an empty
    // name, which the hex writer takes as a sign to leave out the comment.
    const RegisterDecode::Register reg =
        chip ? RegisterDecode::decodeRegister(*chip, word) : RegisterDecode::decodeRegister(word);
    return reg.chip ? RegisterMap::latchText(reg.latch) : std::string();
}

bool isHexDigit(char c)
{
    // The cast matters: isxdigit is undefined for negative values, which a plain char can hold for
    // bytes above 127.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// A word in hex ("0x5FF893", "5FF893h", "$5FF893", with "/24" for its width) as a bit string;
// nothing when the text is no such word. `problem` says why when it looks like one but isn't.
std::optional<std::string> hexWord(std::string text, const Chips::ChipRow* chip,
                                   std::string& problem)
{
    std::optional<int> width;
    // The width comes off first, so that the markers and digits below are tested on the number
    // alone: "5FF893h/24" leaves "5FF893h".
    if (const auto slash = text.find('/'); slash != std::string::npos) {
        const std::string bits = text.substr(slash + 1);
        text = text.substr(0, slash);
        // The order of these tests protects stoi, which throws on text without digits: it runs
        // only once the suffix is known to be one or two digits.
        if (bits.empty() || bits.size() > 2 ||
            !std::all_of(bits.begin(), bits.end(),
                         [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }) ||
            std::stoi(bits) < 1 || std::stoi(bits) > 32) {
            problem = "'/" + bits + "' is no word length: give 1 to 32 bits";
            return std::nullopt;
        }
        width = std::stoi(bits);
    }
    // One marker at most is removed. In "$5FF893h" the "$" goes and the "h" stays, so the digit
    // test below refuses the word.
    if (text.starts_with("0x") || text.starts_with("0X"))
        text = text.substr(2);
    else if (text.starts_with("$"))
        text = text.substr(1);
    else if (text.ends_with("h") || text.ends_with("H"))
        text.pop_back();
    // Eight digits are 32 bits, so the conversion below can't overflow. `problem` stays empty
    // here, which leaves the caller to word its own message.
    if (text.empty() || text.size() > 8 || !std::all_of(text.begin(), text.end(), isHexDigit))
        return std::nullopt;
    const auto value = static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
    // The chip's width wins over a "/BITS" suffix, and the suffix over the digit count. Leading
    // zeros count in the last case: "00251C" is a word of 24 bits.
    const int bits = chip ? chip->wordWidth : width ? *width : static_cast<int>(text.size()) * 4;
    // Shifting a 32-bit value by 32 is undefined, so that width skips the test; it needs none. For
    // a narrower word, "5F/6" is 1011111 in binary, and shifting it right by 6 leaves 1, so it is
    // refused.
    if (bits < 32 && (value >> bits) != 0) {
        problem = "0x" + text + " doesn't fit a word of " + std::to_string(bits) + " bits";
        return std::nullopt;
    }
    // The second argument is one less than the width, 23 for a word of 24 bits. Values from
    // 0x80000000 up turn negative in the cast but keep their bit pattern.
    return PortIO::intToBin(static_cast<std::int32_t>(value), bits - 1);
}

// A word of the chip must be one of its latches.
void checkWord(const std::string& word, const Chips::ChipRow* chip, const std::string& where)
{
    if (!chip)
        return;
    if (!RegisterDecode::decodeRegister(*chip, word).chip)
        throw RegisterFileError(where + ": 0x" + PortIO::binToHex(word) + " is no latch of the " +
                                std::string(chip->name));
}

std::vector<std::string> readJson(const std::string& content, const std::string& origin,
                                  const Chips::ChipRow* chip)
{
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(content);
    } catch (const nlohmann::json::parse_error& error) {
        // The library's message opens with its own tag ("[json.exception.parse_error.101]
        // parse error at "): the user is told where and what, without it.
        std::string why = error.what();
        // If the phrase isn't in the message, the library's whole text is shown.
        if (const auto at = why.find("parse error at "); at != std::string::npos)
            why = why.substr(at + std::string_view("parse error at ").size());
        throw RegisterFileError(origin + ": this is not JSON: " + why);
    }
    // The order counts: indexing a document that is no object by a key would throw the library's
    // own exception instead of a RegisterFileError.
    if (!document.is_object() || !document.contains("words") || !document["words"].is_array())
        throw RegisterFileError(origin + ": a JSON register set holds an object with a list "
                                         "\"words\"");
    // A "chip" that isn't a string is passed over, as if the file named none.
    if (document.contains("chip") && document["chip"].is_string())
        checkChipNamed(document["chip"].get<std::string>(), chip, origin);
    std::vector<std::string> words;
    for (std::size_t i = 0; i < document["words"].size(); ++i) {
        const nlohmann::json& entry = document["words"][i];
        const std::string where = origin + ": word " + std::to_string(i + 1);
        std::string word;
        // "binary" is preferred when an entry has both forms, as those from `write` do; "hex" and
        // "bits" are then not looked at.
        if (entry.is_object() && entry.contains("binary") && entry["binary"].is_string()) {
            word = entry["binary"].get<std::string>();
            if (word.empty() || word.find_first_not_of("01") != std::string::npos)
                throw RegisterFileError(where + ": \"binary\" holds characters other than 0 and 1");
        } else if (entry.is_object() && entry.contains("hex") && entry["hex"].is_string()) {
            std::string text = entry["hex"].get<std::string>();
            // Joining the width on as a suffix puts it under hexWord's rules: "5FF893" with 24
            // becomes "5FF893/24", while -6 becomes "/-6" and is refused as no word length.
            if (entry.contains("bits") && entry["bits"].is_number_integer())
                text += "/" + std::to_string(entry["bits"].get<long long>());
            std::string problem;
            const std::optional<std::string> bits = hexWord(text, chip, problem);
            if (!bits)
                throw RegisterFileError(where + ": " +
                                        (problem.empty() ? "\"hex\" is no hex word" : problem));
            word = *bits;
        } else {
            throw RegisterFileError(where + ": give each word as {\"hex\": \"5FF893\", \"bits\": "
                                            "24} or {\"binary\": \"0101...\"}");
        }
        // This is for "binary" entries, whose length is whatever the file gives; hexWord has
        // already used the chip's width for the others.
        if (chip && word.size() != static_cast<std::size_t>(chip->wordWidth))
            throw RegisterFileError(where + ": " + std::to_string(word.size()) +
                                    " bits, but the words of the " + std::string(chip->name) +
                                    " are " + std::to_string(chip->wordWidth));
        checkWord(word, chip, where);
        words.push_back(word);
    }
    return words;
}

// The words of the text format: each word's line as `words` prints it ("Initialization latch
// 5FF893  0101..."), its field lines and the lines around them.
std::optional<std::string> textFormatWord(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;)
        tokens.push_back(token);
    // A word's line has at least a latch name, the hex and the bits. The name may be several
    // tokens, so the other two are counted from the end.
    if (tokens.size() < 3)
        return std::nullopt;
    const std::string& bits = tokens.back();
    // The two forms must agree, which tells a word's line from other text ending in zeros and
    // ones: 0101 1111 1111 1000 1001 0011 has to stand after 5FF893. The comparison is of text, so
    // the case of the hex digits counts.
    if (bits.find_first_not_of("01") != std::string::npos ||
        PortIO::binToHex(bits) != tokens[tokens.size() - 2])
        return std::nullopt;
    return bits;
}

bool isTextFormatDecoration(const std::string& line)
{
    // Lines are known by how they begin, whatever their indent. A new kind of line in the text
    // report needs its opening here, or `read` refuses the report.
    const std::string t = trimmed(line);
    return t.starts_with("Chip ") || t.starts_with("R ") || t.starts_with("Phase detector") ||
           t.starts_with("Warning") || t.starts_with("DB") || t.starts_with("* ");
}

} // namespace

std::optional<Format> formatNamed(const std::string& name)
{
    // The match is exact, so "HEX" names no format.
    if (name == "hex")
        return Format::Hex;
    if (name == "json")
        return Format::Json;
    if (name == "text")
        return Format::Text;
    return std::nullopt;
}

std::string write(const std::vector<std::string>& words, const Chips::ChipRow* chip, Format format)
{
    switch (format) {
    case Format::Hex: {
        // `read` looks for this same prefix and checks the name after it against the chip in use.
        std::string text =
            chip ? std::string(chipLine) + " " + std::string(chip->name) + "\n" : std::string();
        for (const std::string& word : words) {
            const std::string latch = latchOf(chip, word);
            text += "0x" + PortIO::binToHex(word);
            // Without a chip the reader takes four bits a digit, so a word of 21 bits, which needs
            // six digits, would come back as 24 without "/21". With a chip the width is the
            // chip's.
            if (!chip && word.size() % 4 != 0)
                text += "/" + std::to_string(word.size());
            // The latch name stands behind "#", where `read` cuts it off again.
            text += (latch.empty() ? "" : "  # " + latch) + "\n";
        }
        return text;
    }
    case Format::Json: {
        nlohmann::json list = nlohmann::json::array();
        for (const std::string& word : words)
            list.push_back({{"hex", PortIO::binToHex(word)},
                            {"bits", word.size()},
                            {"binary", word},
                            {"latch", latchOf(chip, word)}});
        nlohmann::json document = {{"words", list}};
        // Without a chip the key is left out, so reading the set back compares no names.
        if (chip)
            document["chip"] = std::string(chip->name);
        return document.dump(2) + "\n";
    }
    case Format::Text:
        break;
    }
    return {}; // the text format is the command line's report of the words
}

std::vector<std::string> read(const std::string& content, const std::string& origin,
                              const Chips::ChipRow* chip)
{
    // Editors on some systems open a UTF-8 file with a byte-order mark: it is no part of the
    // first line.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    const std::string body =
        content.starts_with(byteOrderMark) ? content.substr(byteOrderMark.size()) : content;
    // The first character that isn't blank decides, not the file's name.
    if (trimmed(body).starts_with("{"))
        return readJson(body, origin, chip);

    std::vector<std::string> words;
    std::istringstream in(body);
    std::string line;
    bool textFormat = false;
    // The count goes up for blank and comment lines too, so that messages give the line an editor
    // shows.
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        const std::string where = origin + ":" + std::to_string(number);
        // This must come before comments are cut, as the line itself starts with "#". It is
        // honoured anywhere in the list, not just at the top.
        if (const std::string whole = trimmed(line); whole.starts_with(chipLine)) {
            checkChipNamed(trimmed(whole.substr(chipLine.size())), chip, where);
            continue;
        }
        std::string text = line;
        // Each marker cuts what the one before it left, so the text ends at whichever stands first
        // in the line.
        for (const char* comment : {"#", "//", ";"})
            if (const auto at = text.find(comment); at != std::string::npos)
                text = text.substr(0, at);
        text = trimmed(text);
        if (text.empty())
            continue;
        // Only a "Chip " line ahead of the first word switches to the text report, and the switch
        // holds to the end of the content.
        if (words.empty() && !textFormat && text.starts_with("Chip "))
            textFormat = true;
        if (textFormat) {
            // A field line first: one whose bits read as their own hex ("DB23  Reserved  0  0")
            // would otherwise pass for a word's line.
            if (isTextFormatDecoration(line))
                continue;
            if (const std::optional<std::string> word = textFormatWord(text)) {
                checkWord(*word, chip, where);
                words.push_back(*word);
            } else {
                throw RegisterFileError(where + ": '" + text.substr(0, 60) +
                                        "' is no line of a register set");
            }
            continue;
        }
        // "R0\t0x00251C", "R0 = 0x00251C", "Reg 3: 0x..": a register's name, then its word.
        std::string value = text;
        // With no separator the whole text is the word. In "R0 = 0x00251C" the cut at the first
        // blank leaves "= 0x00251C", and the loop below takes off the sign and the blank after it.
        const auto split = text.find_first_of(" \t=:,");
        if (split != std::string::npos) {
            value = trimmed(text.substr(split + 1));
            while (!value.empty() &&
                   (value.front() == '=' || value.front() == ':' || value.front() == ','))
                value = trimmed(value.substr(1));
        }
        std::string problem;
        const std::optional<std::string> word = hexWord(value, chip, problem);
        // A reason from hexWord, such as a word too wide, is more use than the general message, so
        // it goes first. The quoted line is kept to 60 characters.
        if (!word)
            throw RegisterFileError(
                where + ": " +
                (problem.empty() ? "'" + text.substr(0, 60) +
                                       "' is no register word: give one hex word a line, such "
                                       "as 0x5FF893 or R0 0x5FF893"
                                 : problem));
        checkWord(*word, chip, where);
        words.push_back(*word);
    }
    return words;
}

std::vector<std::string> readFile(const std::string& path, const Chips::ChipRow* chip)
{
    std::ostringstream content;
    std::ifstream in;
    // An empty reason means the file is open.
    if (const std::string whyNot = openToRead(path, in); !whyNot.empty())
        throw RegisterFileError("Can't read the register file '" + path + "': " + whyNot + ".");
    content << in.rdbuf();
    // `read` accepts content without words and returns an empty list; only this function refuses
    // it.
    std::vector<std::string> words = read(content.str(), placeName(path), chip);
    // A set of no words is a wrong or empty file, not a send of nothing that looks like a
    // success.
    if (words.empty())
        throw RegisterFileError((path == standardInputName ? std::string("Standard input")
                                                           : "The register file '" + path + "'") +
                                " holds no register word: give one hex word a line, such as "
                                "0x5FF893 or R0 0x5FF893.");
    return words;
}

} // namespace RegisterFile
