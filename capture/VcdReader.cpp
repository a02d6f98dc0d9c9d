#include "capture/VcdReader.h"

#include "board/WireDecoder.h"
#include "board/WireMap.h"
#include "convert/PortAddress.h"
#include "files/ReadableFile.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace VcdReader {

namespace {

enum class Wire { Clk, Data, Le };

// The decoder needs a port to read the wires of; any will do, since a capture holds wires only.
constexpr std::int32_t base = lpt1Address;

class Reader {
public:
    Reader(std::string path, std::istream& in) : path_(std::move(path)), in_(in) {}

    std::vector<CapturedWord> run()
    {
        header();
        for (const Wire wire : {Wire::Clk, Wire::Data, Wire::Le})
            if (!hasWire(wire))
                fail("the capture has no 1-bit wire named '" + nameOf(wire) +
                     "': a capture of the serial link has the wires clk, data and le");
        changes();
        return std::move(words_);
    }

private:
    [[noreturn]] void fail(const std::string& problem) const
    {
        throw CaptureReadError(path_ + ":" + std::to_string(line_) + ": " + problem + ".");
    }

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

    // The next blank-separated token, counting lines; empty at the end of the file.
    std::string token()
    {
        std::string text;
        int c = 0;
        while ((c = in_.get()) != EOF && std::isspace(c))
            if (c == '\n')
                ++line_;
        if (c == EOF)
            return text;
        text += static_cast<char>(c);
        while ((c = in_.peek()) != EOF && !std::isspace(c))
            text += static_cast<char>(in_.get());
        return text;
    }

    // The tokens up to the next $end.
    std::vector<std::string> untilEnd(const std::string& command)
    {
        std::vector<std::string> tokens;
        for (std::string t = token(); t != "$end"; t = token()) {
            if (t.empty())
                fail("the file ends inside " + command + " (no $end)");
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
                untilEnd(t);
            } else {
                fail("this is not a Value Change Dump: '" + t +
                     "' where a declaration ($var, $scope, ...) should be");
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
            fail("'" + text +
                 "' is not a timescale: give 1, 10 or 100 and s, ms, us, ns, ps or fs");
        microsecondsPerTick_ = std::stod(number) * found->second;
    }

    void variable(const std::vector<std::string>& tokens)
    {
        // $var TYPE WIDTH ID NAME [RANGE] $end
        if (tokens.size() < 4)
            fail("a $var needs a type, a width, an identifier and a name");
        const std::string& name = tokens[3];
        std::optional<Wire> wire;
        if (name == "clk")
            wire = Wire::Clk;
        else if (name == "data")
            wire = Wire::Data;
        else if (name == "le")
            wire = Wire::Le;
        if (!wire || hasWire(*wire))
            return; // another signal, or a second wire of the name: the first one counts
        if (tokens[1] != "1")
            fail("the wire '" + name + "' is " + tokens[1] + " bits wide: it must be 1 bit");
        wires_.emplace(tokens[2], *wire);
    }

    void changes()
    {
        std::uint64_t time = 0;
        for (std::string t = token(); !t.empty(); t = token()) {
            const char first = t.front();
            if (first == '#') {
                std::uint64_t next = 0;
                const auto [end, ec] = std::from_chars(t.data() + 1, t.data() + t.size(), next);
                if (ec != std::errc() || end != t.data() + t.size() || t.size() == 1)
                    fail("'" + t + "' is not a time");
                if (next < time)
                    fail("the time " + t.substr(1) + " goes back from " + std::to_string(time));
                time = next;
            } else if (first == '$') {
                // $dumpvars, $dumpon, $dumpoff, $dumpall and their $end frame value changes;
                // a $comment holds none.
                if (t == "$comment")
                    untilEnd(t);
                else if (t != "$end" && t != "$dumpvars" && t != "$dumpon" && t != "$dumpoff" &&
                         t != "$dumpall")
                    fail("'" + t + "' where a value change or a time should be");
            } else if (first == 'b' || first == 'B' || first == 'r' || first == 'R') {
                const std::string id = token();
                if (id.empty())
                    fail("the file ends inside a value change");
                if (wires_.count(id))
                    fail("a vector value for the 1-bit wire '" + nameOf(wires_.at(id)) + "'");
            } else if (std::strchr("01xXzZ", first)) {
                const std::string id = t.substr(1);
                if (id.empty())
                    fail("the value change '" + t + "' names no wire");
                if (const auto found = wires_.find(id); found != wires_.end())
                    change(found->second, first == '1', time);
            } else {
                fail("'" + t + "' is not a value change");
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
        if (word)
            words_.push_back({std::move(*word), static_cast<double>(time) * microsecondsPerTick_});
    }

    std::string path_;
    std::istream& in_;
    int line_ = 1;
    bool sawDeclaration_ = false;
    double microsecondsPerTick_ = 1.0;
    std::map<std::string, Wire> wires_; // by identifier
    WireDecoder decoder_{base};
    std::vector<CapturedWord> words_;
};

} // namespace

std::vector<CapturedWord> readCapture(const std::string& path)
{
    std::ifstream in;
    if (const std::string whyNot = openToRead(path, in); !whyNot.empty())
        throw CaptureReadError("Can't read the capture '" + path + "': " + whyNot + ".");
    return Reader(path, in).run();
}

} // namespace VcdReader
