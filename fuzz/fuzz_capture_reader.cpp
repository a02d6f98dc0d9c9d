// The capture reader (capture/VcdReader) on any bytes: it either refuses the file with a
// message that names it and quotes no more than a short prefix, or gives words that equal
// those of a decode written here independently (whitespace-split tokens, the wires by their
// first declaration, a bit on each rising clk while le is high, the word when le falls), up
// to where it says the file was cut, which is only ever at the end of the file.

#include "capture/VcdReader.h"
#include "fuzz/check.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string& capturePath()
{
    static const fuzz::ScratchFile file("capture_reader.vcd");
    return file.path();
}

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::vector<std::string> tokensOf(const std::string& text)
{
    std::vector<std::string> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && blank(text[at]))
            ++at;
        const std::size_t start = at;
        while (at < text.size() && !blank(text[at]))
            ++at;
        if (at > start)
            tokens.emplace_back(text, start, at - start);
    }
    return tokens;
}

// The words of a file the reader took: only what it takes as a capture needs reading here.
std::vector<std::string> decode(const std::vector<std::string>& tokens)
{
    std::map<std::string, std::string> nameOf; // each identifier's first declaration
    std::map<std::string, int> wireOf;         // 0 clk, 1 data, 2 le, by identifier
    bool named[3] = {false, false, false};
    std::size_t i = 0;
    for (; i < tokens.size() && tokens[i] != "$enddefinitions"; ++i) {
        const std::size_t start = i;
        while (i < tokens.size() && tokens[i] != "$end")
            ++i; // every declaration runs to its $end
        if (tokens[start] != "$var")
            continue;
        const std::string& id = tokens[start + 3];
        const std::string& name = tokens[start + 4];
        if (!nameOf.emplace(id, name).second)
            continue;
        const int wire = name == "clk" ? 0 : name == "data" ? 1 : name == "le" ? 2 : -1;
        if (wire >= 0 && !named[wire]) {
            named[wire] = true;
            wireOf[id] = wire;
        }
    }
    while (i < tokens.size() && tokens[i] != "$end")
        ++i; // $enddefinitions' own $end
    bool level[3] = {false, false, false};
    std::string bits;
    std::vector<std::string> words;
    bool inComment = false;
    for (++i; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (inComment) {
            inComment = t != "$end";
            continue;
        }
        if (t == "$comment") {
            inComment = true;
            continue;
        }
        const char first = t[0];
        if (first == 'b' || first == 'B' || first == 'r' || first == 'R') {
            ++i; // the vector's identifier
            continue;
        }
        if (std::string("01xXzZ").find(first) == std::string::npos)
            continue;
        const auto found = wireOf.find(t.substr(1));
        if (found == wireOf.end())
            continue;
        const int wire = found->second;
        const bool high = first == '1';
        const bool was = level[wire];
        level[wire] = high;
        if (wire == 2 && high && !was)
            bits.clear();
        if (wire == 2 && !high && was)
            words.push_back(bits);
        if (wire == 0 && high && !was && level[2])
            bits += level[1] ? '1' : '0';
    }
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(capturePath(), std::ios::binary | std::ios::trunc) << text;

    std::vector<VcdReader::CapturedWord> words;
    VcdReader::CaptureEnd end;
    try {
        end = VcdReader::readCapture(capturePath(), [&words](const VcdReader::CapturedWord& word) {
            words.push_back(word);
        });
    } catch (const VcdReader::CaptureReadError& error) {
        const std::string message = error.what();
        fuzz::check(message.starts_with(capturePath() + ":"),
                    "a refused file is named with its line", message);
        fuzz::check(message.size() < capturePath().size() + 400,
                    "a message quotes no more than a short prefix", message.substr(0, 1000));
        return 0;
    }
    fuzz::check(end.words == words.size(), "the count is that of the words given");
    if (end.cut) {
        // Cut at the end: nothing but the cut token (and blanks after a command cut short)
        // follows where the file was cut.
        const std::size_t lines =
            static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
        fuzz::check(end.cut->starts_with(capturePath() + ":" + std::to_string(lines + 1) + ": "),
                    "a cut is on the file's last line", *end.cut);
    }
    std::vector<std::string> bits;
    for (std::size_t i = 0; i < words.size(); ++i) {
        bits.push_back(words[i].bits);
        fuzz::check(i == 0 || words[i - 1].latchedAtUs <= words[i].latchedAtUs,
                    "words are latched in the order of time");
    }
    const std::vector<std::string> expected = decode(tokensOf(text));
    fuzz::check(bits == expected, "the reader's words are those of the independent decode",
                std::to_string(bits.size()) + " words read, " + std::to_string(expected.size()) +
                    " decoded");
    return 0;
}
