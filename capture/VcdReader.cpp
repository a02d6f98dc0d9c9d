#include "capture/VcdReader.h"

#include "board/WireDecoder.h"
#include "board/WireMap.h"
#include "convert/LptAddresses.h"
#include "convert/PortAddress.h"
#include "files/ReadableFile.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>

namespace VcdReader {

namespace {

enum class Wire { Clk, Data, Le };

// The decoder needs a port to read the wires of; any will do, since a capture holds wires only.
constexpr std::int32_t base = lpt1Address;

// A token as the file has it, for a message: its first quoteLength bytes (not ending inside
// a UTF-8 character), control characters as \xNN, and "..." when there is more of it.
std::string excerpt(const std::string& token, bool whole)
{
    std::size_t shown = std::min(token.size(), quoteLength);
    // A character of UTF-8 has at most three bytes after its first.
    while (shown < token.size() && shown + 3 > quoteLength &&
           (static_cast<unsigned char>(token[shown]) & 0xC0) == 0x80)
        --shown;
    std::string text;
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(token[i]);
        if (c < 0x20 || c == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
            text += escape;
        } else {
            text += static_cast<char>(c);
        }
    }
    return text + (shown < token.size() || !whole ? "..." : "");
}

// The excerpt in apostrophes.
std::string quote(const std::string& token, bool whole)
{
    return "'" + excerpt(token, whole) + "'";
}

class Reader {
public:
    Reader(std::string path, std::istream& in,
           const std::function<void(const CapturedWord&)>& onWord)
        : path_(std::move(path)), in_(in), onWord_(onWord)
    {
    }

    CaptureEnd run()
    {
        header();
        for (const Wire wire : {Wire::Clk, Wire::Data, Wire::Le})
            if (!hasWire(wire))
                missing(wire);
        changes();
        return {words_, cut_};
    }

private:
    [[noreturn]] void fail(const std::string& problem) const
    {
        throw CaptureReadError(path_ + ":" + std::to_string(line_) + ": " + problem + ".");
    }

    // A problem among the value changes: where the file ends with it, the file was cut off
    // there, and the words before stand; anywhere else the file is no capture.
    void cutOrFail(const std::string& problem, bool atTheEnd)
    {
        if (!atTheEnd)
            fail(problem);
        cut_ = path_ + ":" + std::to_string(line_) + ": " + problem;
    }

    // Whether the file ends right after the last token, in the middle of its line.
    bool endsHere() { return in_.peek() == EOF; }

    std::string quoted(const std::string& token) const { return quote(token, tokenWhole_); }

    static std::string nameOf(Wire wire)
    {
        return wire == Wire::Clk ? "clk" : wire == Wire::Data ? "data" : "le";
    }

    bool hasWire(Wire wire) const
    {
        for (const auto& [id, w] : wires_)
            if (w == wire)
                return true;
        return false;
    }

    [[noreturn]] void missing(Wire wire) const
    {
        if (const auto shadowed = shadowed_.find(wire); shadowed != shadowed_.end())
            fail("the capture has no 1-bit wire named '" + nameOf(wire) +
                 "' of its own: it shares the identifier " + quote(shadowed->second.first, true) +
                 " with " + quote(shadowed->second.second, true) +
                 ", declared before it, which is the one that counts; give each wire its own "
                 "identifier");
        fail("the capture has no 1-bit wire named '" + nameOf(wire) +
             "': a capture of the serial link has the wires clk, data and le");
    }

    // The next blank-separated token, counting lines; empty at the end of the file. Of a
    // longer token only its first maxTokenLength characters are kept (tokenWhole_ false).
    std::string token()
    {
        std::string text;
        tokenWhole_ = true;
        int c = 0;
        while ((c = in_.get()) != EOF && std::isspace(c))
            if (c == '\n')
                ++line_;
        if (c == EOF)
            return text;
        text += static_cast<char>(c);
        while ((c = in_.peek()) != EOF && !std::isspace(c)) {
            in_.get();
            if (text.size() < maxTokenLength)
                text += static_cast<char>(c);
            else
                tokenWhole_ = false;
        }
        return text;
    }

    // Skips the tokens up to the next $end, keeping none of them. False when the file ends
    // first.
    bool skipToEnd()
    {
        for (std::string t = token(); t != "$end"; t = token())
            if (t.empty())
                return false;
        return true;
    }

    // The few tokens of a declaration up to its $end.
    std::vector<std::string> untilEnd(const std::string& command)
    {
        constexpr std::size_t mostTokens = 16;
        std::vector<std::string> tokens;
        for (std::string t = token(); t != "$end"; t = token()) {
            if (t.empty())
                fail("the file ends inside " + command + " (no $end)");
            if (!tokenWhole_)
                fail("a word of " + command + " is longer than " + std::to_string(maxTokenLength) +
                     " characters: " + quoted(t));
            if (tokens.size() == mostTokens)
                fail(command + " has no $end after " + std::to_string(mostTokens) + " words");
            tokens.push_back(t);
        }
        return tokens;
    }

    void header()
    {
        for (;;) {
            const std::string t = token();
            if (t.empty())
                fail(sawDeclaration_ ? "the file ends before $enddefinitions"
                                     : "this is not a Value Change Dump: it has no declarations");
            if (t == "$enddefinitions") {
                untilEnd(t);
                return;
            }
            if (t == "$timescale") {
                timescale(untilEnd(t));
            } else if (t == "$var") {
                variable(untilEnd(t));
            } else if (t == "$date" || t == "$version" || t == "$comment" || t == "$scope" ||
                       t == "$upscope") {
                if (!skipToEnd())
                    fail("the file ends inside " + t + " (no $end)");
            } else {
                fail("this is not a Value Change Dump: " + quoted(t) +
                     " where a declaration ($var, $scope, ...) should be");
            }
            sawDeclaration_ = true;
        }
    }

    void timescale(const std::vector<std::string>& tokens)
    {
        std::string text;
        for (const std::string& t : tokens)
            text += t;
        std::size_t digits = 0;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
            ++digits;
        const std::string number = text.substr(0, digits);
        const std::string unit = text.substr(digits);
        static const std::map<std::string, double> units{{"s", 1e6},   {"ms", 1e3},  {"us", 1.0},
                                                         {"ns", 1e-3}, {"ps", 1e-6}, {"fs", 1e-9}};
        const auto found = units.find(unit);
        if ((number != "1" && number != "10" && number != "100") || found == units.end())
            fail(quote(text, true) +
                 " is not a timescale: give 1, 10 or 100 and s, ms, us, ns, ps or fs");
        microsecondsPerTick_ = std::stod(number) * found->second;
    }

    void variable(const std::vector<std::string>& tokens)
    {
        // $var TYPE WIDTH ID NAME [RANGE] $end
        if (tokens.size() < 4)
            fail("a $var needs a type, a width, an identifier and a name");
        const std::string& id = tokens[2];
        const std::string& name = tokens[3];
        std::optional<Wire> wire;
        if (name == "clk")
            wire = Wire::Clk;
        else if (name == "data")
            wire = Wire::Data;
        else if (name == "le")
            wire = Wire::Le;
        // An identifier declared again names the same values as its first declaration, which
        // is the one that counts (as for a second wire of a name).
        if (const auto earlier = declared_.find(id); earlier != declared_.end()) {
            if (wire && !hasWire(*wire))
                shadowed_.try_emplace(*wire, id, earlier->second);
            return;
        }
        if (declared_.size() == maxDeclarations)
            fail("the capture declares more than " + std::to_string(maxDeclarations) +
                 " variables: a capture of the serial link has three");
        // A value change of the wire is one token: its value and the identifier.
        if (id.size() >= maxTokenLength)
            fail("the identifier " + quote(id, true) + " is longer than " +
                 std::to_string(maxTokenLength - 1) + " characters");
        declared_.emplace(id, name);
        if (!wire || hasWire(*wire))
            return; // another signal, or a second wire of the name: the first one counts
        if (tokens[1] != "1")
            fail("the wire '" + name + "' is " + excerpt(tokens[1], true) +
                 " bits wide: it must be 1 bit");
        wires_.emplace(id, *wire);
    }

    void changes()
    {
        std::uint64_t time = 0;
        for (std::string t = token(); !t.empty() && !cut_; t = token()) {
            const char first = t.front();
            if (first == '#') {
                std::uint64_t next = 0;
                const auto [end, ec] = std::from_chars(t.data() + 1, t.data() + t.size(), next);
                if (ec != std::errc() || end != t.data() + t.size() || t.size() == 1 ||
                    !tokenWhole_)
                    cutOrFail(quoted(t) + " is not a time", endsHere());
                else if (next < time)
                    cutOrFail("the time " + t.substr(1) + " goes back from " + std::to_string(time),
                              endsHere());
                else
                    time = next;
            } else if (first == '$') {
                // $dumpvars, $dumpon, $dumpoff, $dumpall and their $end frame value changes;
                // a $comment holds none.
                if (t == "$comment") {
                    if (!skipToEnd())
                        cutOrFail("the file ends inside a $comment (no $end)", true);
                } else if (t != "$end" && t != "$dumpvars" && t != "$dumpon" && t != "$dumpoff" &&
                           t != "$dumpall") {
                    cutOrFail(quoted(t) + " where a value change or a time should be", endsHere());
                }
            } else if (first == 'b' || first == 'B' || first == 'r' || first == 'R') {
                const std::string id = token();
                if (id.empty())
                    cutOrFail("the file ends inside a value change", true);
                else if (const auto found = wires_.find(id); found != wires_.end() && tokenWhole_)
                    cutOrFail("a vector value for the 1-bit wire '" + nameOf(found->second) + "'",
                              endsHere());
            } else if (first != '\0' && std::strchr("01xXzZ", first)) {
                // (strchr finds the terminating NUL too: a token starting with NUL is no value.)
                const std::string id = t.substr(1);
                if (id.empty())
                    cutOrFail("the value change " + quoted(t) + " names no wire", endsHere());
                else if (const auto found = wires_.find(id); found != wires_.end() && tokenWhole_)
                    change(found->second, first == '1', time);
            } else {
                cutOrFail(quoted(t) + " is not a value change", endsHere());
            }
        }
    }

    // Each change is one write to the register that carries the wire, as the port saw it.
    void change(Wire wire, bool high, std::uint64_t time)
    {
        std::optional<std::string> word;
        if (wire == Wire::Clk) {
            word = decoder_.write(base + WireMap::controlOffset, high ? WireMap::clockMask : 0);
        } else {
            std::uint8_t data = decoder_.dataRegister();
            const std::uint8_t mask = wire == Wire::Data ? WireMap::dataMask : WireMap::framingMask;
            data = static_cast<std::uint8_t>(high ? data | mask : data & ~mask);
            word = decoder_.write(base, data);
        }
        if (decoder_.pendingBits().size() > maxWordBits)
            fail("le stays high for more than " + std::to_string(maxWordBits) +
                 " clock pulses: that is no word a chip takes");
        if (word) {
            ++words_;
            onWord_({std::move(*word), static_cast<double>(time) * microsecondsPerTick_});
        }
    }

    std::string path_;
    std::istream& in_;
    const std::function<void(const CapturedWord&)>& onWord_;
    int line_ = 1;
    bool tokenWhole_ = true;
    bool sawDeclaration_ = false;
    double microsecondsPerTick_ = 1.0;
    std::map<std::string, std::string> declared_; // the name of each identifier, as first declared
    std::map<std::string, Wire> wires_;           // by identifier
    // A wire whose identifier an earlier declaration took: the identifier and that one's name.
    std::map<Wire, std::pair<std::string, std::string>> shadowed_;
    WireDecoder decoder_{base};
    std::size_t words_ = 0;
    std::optional<std::string> cut_;
};

} // namespace

CaptureEnd readCapture(const std::string& path,
                       const std::function<void(const CapturedWord&)>& onWord)
{
    std::ifstream in;
    if (const std::string whyNot = openToRead(path, in); !whyNot.empty())
        throw CaptureReadError("Can't read the capture '" + path + "': " + whyNot + ".");
    return Reader(placeName(path), in, onWord).run();
}

std::vector<CapturedWord> readCapture(const std::string& path)
{
    std::vector<CapturedWord> words;
    const CaptureEnd end =
        readCapture(path, [&words](const CapturedWord& word) { words.push_back(word); });
    if (end.cut)
        throw CaptureReadError(*end.cut + ": the capture is cut off there.");
    return words;
}

} // namespace VcdReader
