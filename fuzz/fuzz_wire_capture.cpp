// The wire decoder and the waveform capture (board/WireDecoder, capture/VcdCapture) fed the same
// stream of reads and writes at any base address, the capture through the wires of the port
// (board/PortWires) where a write reaches the port's data or control register: neither fails,
// the capture is a well-formed
// Value Change Dump (times rising, only real changes, each wire once per time), its last levels
// are those of the last bytes the decoder saw, and the words clocked in along its wires are
// the words the decoder latched.

#include "board/PortLink.h"
#include "board/PortWires.h"
#include "board/WireDecoder.h"
#include "board/WireMap.h"
#include "capture/VcdCapture.h"
#include "fuzz/check.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace {

// A port that takes every write and reads back the byte it is told.
class QuietLink : public PortLink {
public:
    std::uint8_t readByte(std::int32_t) override { return nextRead; }
    void writeByte(std::int32_t, std::uint8_t) override {}
    void pause(int) override {}
    std::uint8_t nextRead = 0;
};

// The link the capture records: the port's wires at the base.
class QuietBoard : public BoardLink {
public:
    QuietBoard(QuietLink& port, std::int32_t base) : wires_(port, base) {}
    Wires* wiresAt(std::int32_t) override { return &wires_; }

private:
    PortWires wires_;
};

// Addresses from the base: the three registers, then addresses beside the port (below it
// too: the sum wraps as the address bus does).
constexpr std::uint32_t offsets[8] = {
    0, WireMap::statusOffset, WireMap::controlOffset, 3, 4, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x100};

// The file of the capture.
const std::string& capturePath()
{
    static const fuzz::ScratchFile file("wire_capture.vcd");
    return file.path();
}

std::vector<std::string> linesOf(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

struct Levels {
    bool clk = false;
    bool data = false;
    bool le = false;
};

// Checks the file line by line and gives the words clocked in along its wires (bits shifted on
// a rising clk while le is high, latched when le falls), and the last levels.
std::vector<std::string> readCapture(const std::vector<std::string>& lines, Levels& wires)
{
    const std::vector<std::string> head = {"$version demoboard serial link capture $end",
                                           "$timescale 1 us $end",
                                           "$scope module board $end",
                                           "$var wire 1 ! clk $end",
                                           "$var wire 1 \" data $end",
                                           "$var wire 1 # le $end",
                                           "$upscope $end",
                                           "$enddefinitions $end",
                                           "#0",
                                           "$dumpvars",
                                           "0!",
                                           "0\"",
                                           "0#",
                                           "$end"};
    fuzz::check(lines.size() >= head.size() && std::equal(head.begin(), head.end(), lines.begin()),
                "the capture starts with its header and all wires low");

    std::vector<std::string> words;
    std::string bits;
    long long lastTime = 0;
    std::size_t i = head.size();
    while (i < lines.size()) {
        const std::string& stamp = lines[i++];
        fuzz::check(stamp.size() > 1 && stamp[0] == '#' &&
                        stamp.find_first_not_of("0123456789", 1) == std::string::npos,
                    "a time line follows the changes", stamp);
        const long long time = std::stoll(stamp.substr(1));
        fuzz::check(time > lastTime, "times rise", stamp);
        lastTime = time;
        const Levels before = wires;
        bool seen[3] = {false, false, false};
        std::size_t changes = 0;
        for (; i < lines.size() && lines[i][0] != '#'; ++i, ++changes) {
            const std::string& line = lines[i];
            const std::size_t wire = std::string("!\"#").find(line.size() == 2 ? line[1] : '?');
            fuzz::check(wire != std::string::npos && (line[0] == '0' || line[0] == '1'),
                        "a change is a level and a wire", line);
            fuzz::check(!seen[wire], "a wire changes once at one time", line);
            seen[wire] = true;
            bool& level = wire == 0 ? wires.clk : wire == 1 ? wires.data : wires.le;
            fuzz::check(level != (line[0] == '1'), "a change changes the level", line);
            level = line[0] == '1';
        }
        fuzz::check(changes > 0, "a time carries changes", stamp);
        if (wires.le && !before.le)
            bits.clear();
        if (wires.clk && !before.clk && wires.le)
            bits += wires.data ? '1' : '0';
        if (!wires.le && before.le)
            words.push_back(bits);
    }
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::int32_t base = input.i32();
    WireDecoder decoder(base);
    QuietLink link;
    QuietBoard board(link, base);
    std::int64_t now = 0;
    std::vector<std::string> latched;
    {
        VcdCapture capture(board, capturePath(), [&now] { return now; });
        Wires& wires = *capture.wiresAt(base);
        while (!input.empty()) {
            // One step: the address (the port's data, status or control register, or one
            // beside the port), a read or a write, the byte, and how far the clock moves on.
            const std::uint8_t op = input.byte();
            const std::uint8_t value = input.byte();
            now += op >> 4;
            const std::uint32_t offset = offsets[op & 7u];
            const auto address =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(base) + offset);
            if ((op & 8u) != 0 && offset == 0) {
                // A word's opening read of the data register.
                link.nextRead = value;
                fuzz::check(wires.readData() == ((value & WireMap::dataMask) != 0),
                            "a read passes the data level on");
                continue;
            }
            // The wires of the write: the data register's data and framing, the control
            // register's clock; a write elsewhere moves no wire.
            const std::optional<WireMap::Register> reg = WireMap::registerAt(base, address);
            if (reg == WireMap::Register::Data)
                wires.setDataAndFraming((value & WireMap::dataMask) != 0,
                                        (value & WireMap::framingMask) != 0);
            else if (reg == WireMap::Register::Control)
                wires.setClock((value & WireMap::clockMask) != 0);
            if (std::optional<std::string> word = decoder.write(address, value))
                latched.push_back(std::move(*word));
        }
        fuzz::check(!capture.failure(), "the capture file is written",
                    capture.failure().value_or(""));
    }
    for (const std::string& word : latched)
        fuzz::check(word.find_first_not_of("01") == std::string::npos,
                    "a latched word is binary digits", word);

    Levels wires;
    const std::vector<std::string> words = readCapture(linesOf(capturePath()), wires);
    fuzz::check(words == latched, "the capture's wires clock in the words the decoder latched");
    fuzz::check(wires.clk == ((decoder.controlRegister() & WireMap::clockMask) != 0) &&
                    wires.data == ((decoder.dataRegister() & WireMap::dataMask) != 0) &&
                    wires.le == ((decoder.dataRegister() & WireMap::framingMask) != 0),
                "the capture ends at the levels of the last bytes written");
    return 0;
}
