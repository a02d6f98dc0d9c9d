// The waveform capture: a Value Change Dump that a small reader can take back to the writes
// the port received, and from them to the words the board latched.

#include "board/PortError.h"
#include "capture/VcdCapture.h"
#include "chips/ADF4110_1_2_3.h"
#include "chips/ChipDrivers.h"
#include "links/PortAddressLink.h"
#include "support/CaseName.h"
#include "support/DecodeWords.h"
#include "support/RecordingLink.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::int32_t base = 0x378;

// What a waveform viewer takes from the file: the header, the initial values and the changes.
struct Waveform {
    std::string timescale;
    int scopes = 0;
    std::map<std::string, std::string> wires; // identifier -> name, all 1 bit wide
    std::map<std::string, char> initial;      // name -> value from $dumpvars
    struct Change {
        long long time;
        std::string wire;
        char value;
    };
    std::vector<Change> changes;
    bool timesIncrease = true;
    // The declaration and dump keywords in the order they came, up to the first change.
    std::vector<std::string> sections;
};

Waveform readVcd(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;)
        tokens.push_back(token);

    Waveform wave;
    auto untilEnd = [&](std::size_t& i) {
        std::string text;
        while (++i < tokens.size() && tokens[i] != "$end")
            text += (text.empty() ? "" : " ") + tokens[i];
        return text;
    };
    bool inDumpvars = false;
    long long time = -1;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (t[0] == '$' && t != "$end" && wave.changes.empty())
            wave.sections.push_back(t);
        if (t == "$timescale") {
            wave.timescale = untilEnd(i);
        } else if (t == "$scope") {
            ++wave.scopes;
            untilEnd(i);
        } else if (t == "$var") {
            std::istringstream var(untilEnd(i));
            std::string type, id, name;
            int width = 0;
            var >> type >> width >> id >> name;
            EXPECT_EQ(type, "wire");
            EXPECT_EQ(width, 1);
            wave.wires[id] = name;
        } else if (t == "$dumpvars") {
            inDumpvars = true;
        } else if (t == "$end" && inDumpvars) {
            inDumpvars = false;
        } else if (t[0] == '$') {
            untilEnd(i);
        } else if (t[0] == '#') {
            const long long next = std::stoll(t.substr(1));
            if (next <= time)
                wave.timesIncrease = false;
            time = next;
        } else {
            const std::string name = wave.wires.at(t.substr(1));
            if (inDumpvars)
                wave.initial[name] = t[0];
            else
                wave.changes.push_back({time, name, t[0]});
        }
    }
    return wave;
}

// The port writes that the changes stand for: one write per timestamp.
std::vector<RecordingLink::Event> portWrites(const Waveform& wave)
{
    std::vector<RecordingLink::Event> writes;
    bool clk = wave.initial.at("clk") == '1';
    bool data = wave.initial.at("data") == '1';
    bool le = wave.initial.at("le") == '1';
    for (std::size_t i = 0; i < wave.changes.size();) {
        const long long time = wave.changes[i].time;
        bool dataRegister = false, controlRegister = false;
        for (; i < wave.changes.size() && wave.changes[i].time == time; ++i) {
            const Waveform::Change& c = wave.changes[i];
            const bool level = c.value == '1';
            if (c.wire == "clk") {
                clk = level;
                controlRegister = true;
            } else {
                (c.wire == "data" ? data : le) = level;
                dataRegister = true;
            }
        }
        EXPECT_FALSE(dataRegister && controlRegister) << "two registers at #" << time;
        using Kind = RecordingLink::Event::Kind;
        if (dataRegister)
            writes.push_back(
                {Kind::Write, base, static_cast<std::uint8_t>((le ? 0x20 : 0) | data)});
        if (controlRegister)
            writes.push_back({Kind::Write, base + 2, static_cast<std::uint8_t>(clk)});
    }
    return writes;
}

class VcdCaptureTest : public testing::Test {
protected:
    // One file per test and process: CTest runs the cases of this file in parallel.
    std::string path = testing::TempDir() + "demoboard_capture_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(::getpid()) + ".vcd";
    RecordingLink port;
    PortAddressLink board{port};
    // Time runs with the pauses the drivers ask for, as it would on a real port.
    VcdCapture::Clock clock = [this] {
        long long us = 0;
        for (const RecordingLink::Event& e : port.events())
            if (e.kind == RecordingLink::Event::Kind::Pause)
                us += 1000LL * e.milliseconds;
        return us;
    };

    void TearDown() override { std::filesystem::remove(path); }
};

TEST_F(VcdCaptureTest, OneAdfSendReadsBackAsItsThreeWords)
{
    SynthFields fields;
    ADF4110_1_2_3::calcFromFrequency(fields);
    const Latches latches = ADF4110_1_2_3::buildADF4110Latches(fields);
    {
        VcdCapture capture(board, path, clock);
        TADF4110(capture, base, [](const std::string&) {
        }).sendLatches(latches.initLatch, latches.referenceLatch, latches.nLatch);
    }

    const Waveform wave = readVcd(path);
    EXPECT_EQ(wave.timescale, "1 us");
    EXPECT_EQ(wave.scopes, 1);
    // A viewer takes the changes only after the definitions are closed, and wants the scope
    // closed around its wires.
    EXPECT_EQ(wave.sections,
              (std::vector<std::string>{"$version", "$timescale", "$scope", "$var", "$var", "$var",
                                        "$upscope", "$enddefinitions", "$dumpvars"}));
    std::vector<std::string> names;
    for (const auto& [id, name] : wave.wires)
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"clk", "data", "le"}));
    EXPECT_EQ(wave.initial,
              (std::map<std::string, char>{{"clk", '0'}, {"data", '0'}, {"le", '0'}}));
    EXPECT_TRUE(wave.timesIncrease);

    EXPECT_EQ(
        decodeWords(portWrites(wave), base),
        (std::vector<std::string>{latches.initLatch, latches.referenceLatch, latches.nLatch}));

    // The data bit is set up a pause (10 ms) before each rising clock edge inside a word; the
    // writes just before it, made at one instant of this clock, are a few us apart.
    long long lastDataChange = 0;
    bool le = false;
    int risingEdges = 0;
    for (const Waveform::Change& c : wave.changes) {
        if (c.wire == "data")
            lastDataChange = c.time;
        if (c.wire == "le")
            le = c.value == '1';
        if (c.wire == "clk" && c.value == '1' && le) {
            ++risingEdges;
            EXPECT_GE(c.time - lastDataChange, 10000 - 5) << "at #" << c.time;
        }
    }
    EXPECT_EQ(risingEdges, 3 * 24);
}

TEST_F(VcdCaptureTest, PassesEveryCallThrough)
{
    RecordingLink direct;
    direct.readValue = port.readValue = 0xA5;
    ShiftDriver(direct, base).shiftLatch("1011");
    {
        VcdCapture capture(board, path, clock);
        ShiftDriver(capture, base).shiftLatch("1011");
    }
    EXPECT_EQ(port.events(), direct.events());
}

TEST_F(VcdCaptureTest, FollowsTheUsersChangeOfPort)
{
    constexpr std::int32_t lpt2 = 0x278;
    {
        VcdCapture capture(board, path, clock);
        ShiftDriver(capture, base).shiftLatch("101");
        ShiftDriver(capture, lpt2).shiftLatch("0110");
    }
    EXPECT_EQ(decodeWords(portWrites(readVcd(path)), base),
              (std::vector<std::string>{"101", "0110"}));
}

TEST_F(VcdCaptureTest, BackToBackEdgesStayApart)
{
    {
        VcdCapture capture(board, path, [] { return 5LL; }); // a clock that stands still
        ShiftDriver(capture, base).shiftLatch("1");
    }
    const Waveform wave = readVcd(path);
    EXPECT_TRUE(wave.timesIncrease);
    EXPECT_EQ(decodeWords(portWrites(wave), base), std::vector<std::string>{"1"});
}

TEST_F(VcdCaptureTest, AWriteThePortRefusesIsNotRecorded)
{
    port.failOnWrite(2, "The port is busy.");
    {
        VcdCapture capture(board, path, clock);
        Wires& wires = *capture.wiresAt(base);
        wires.setClock(true);
        wires.setDataAndFraming(true, true);
        EXPECT_THROW(wires.setDataAndFraming(false, false), PortError);
    }
    const Waveform wave = readVcd(path);
    ASSERT_EQ(wave.changes.size(), 3u); // clk up, then data and le up; le never falls
    EXPECT_EQ(wave.changes.back().wire, "le");
    EXPECT_EQ(wave.changes.back().value, '1');
}

// A link that sends whole words: it keeps them, and has no wires of its own.
class WordsOnly : public BoardLink, public WordLink {
public:
    Wires* wiresAt(std::int32_t) override { return nullptr; }
    WordLink* wordLink() override { return this; }
    void sendWord(const std::string& bits) override
    {
        if (refuse)
            throw PortError("The word didn't go.");
        words.push_back(bits);
    }
    std::vector<std::string> words;
    bool refuse = false;
};

// The capture of a link that sends whole words draws the wires that would carry them, so that
// the file reads back as the words sent; a word the link refuses isn't drawn.
TEST_F(VcdCaptureTest, DrawsTheWordsOfALinkThatSendsWholeWords)
{
    WordsOnly words;
    {
        VcdCapture capture(words, path, clock);
        EXPECT_EQ(capture.wiresAt(base), nullptr);
        TCUSYNTH(capture, base).sendCustomRegisters({"1011", "01x1"});
        words.refuse = true;
        EXPECT_THROW(ShiftDriver(capture, base).shiftLatch("111"), PortError);
    }
    EXPECT_EQ(words.words, (std::vector<std::string>{"1011", "011"}));
    const Waveform wave = readVcd(path);
    EXPECT_TRUE(wave.timesIncrease);
    EXPECT_EQ(decodeWords(portWrites(wave), base), (std::vector<std::string>{"1011", "011"}));
}

struct UnwritableCase {
    const char* name;
    std::string path;
    std::string reason;
};

class UnwritableFile : public testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableFile, IsAClearErrorNamingTheFileAndTheReason)
{
    RecordingLink port;
    PortAddressLink board(port);
    try {
        VcdCapture capture(board, GetParam().path);
        FAIL() << "no CaptureError";
    } catch (const CaptureError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("'" + GetParam().path + "'"), std::string::npos) << message;
        EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    }
    EXPECT_TRUE(port.events().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, UnwritableFile,
    testing::Values(UnwritableCase{"MissingFolder", testing::TempDir() + "no/such/folder/out.vcd",
                                   "No such file or directory"},
                    UnwritableCase{"AFolder", testing::TempDir(), "Is a directory"},
                    UnwritableCase{"FullDevice", "/dev/full", "No space left on device"}),
    caseName);

} // namespace
