// Reading the serial link back out of a Value Change Dump: what VcdCapture recorded of the
// shift procedure, another tool's dump with the same wires, and files that are no capture.

#include "capture/VcdCapture.h"
#include "capture/VcdReader.h"
#include "chips/ChipDrivers.h"
#include "links/PortAddressLink.h"
#include "support/RecordingLink.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using VcdReader::CaptureReadError;
using VcdReader::readCapture;

class VcdReaderTest : public testing::Test {
protected:
    std::filesystem::path dir = [] {
        char pattern[] = "/tmp/demoboard-vcd-XXXXXX";
        return std::filesystem::path(::mkdtemp(pattern));
    }();
    std::string file = (dir / "wires.vcd").string();
    ~VcdReaderTest() override { std::filesystem::remove_all(dir); }
    void write(const std::string& text) { std::ofstream(file) << text; }
};

TEST_F(VcdReaderTest, GivesTheWordsTheCaptureRecorded)
{
    const std::vector<std::string> words{"010111111111100010010011", "1", "",
                                         "100001110101001100001"};
    {
        RecordingLink port;
        PortAddressLink link(port);
        std::int64_t now = 0;
        VcdCapture capture(link, file, [&now] { return now += 5; });
        TCUSYNTH(capture, 0x378, 0).sendCustomRegisters(words);
    }
    const auto captured = readCapture(file);
    ASSERT_EQ(captured.size(), 3u); // the empty word isn't sent
    EXPECT_EQ(captured[0].bits, words[0]);
    EXPECT_EQ(captured[1].bits, words[1]);
    EXPECT_EQ(captured[2].bits, words[3]);
    EXPECT_LT(captured[0].latchedAtUs, captured[1].latchedAtUs);
}

TEST_F(VcdReaderTest, ReadsAnotherToolsDumpWithTheSameWires)
{
    // Another scope, other signals, a timescale of 10 ns, unknown values at the start.
    write("$date today $end\n$timescale 10ns $end\n$scope module top $end\n"
          "$var wire 8 % bus $end\n$scope module board $end\n"
          "$var wire 1 a le $end\n$var wire 1 b data $end\n$var wire 1 c clk $end\n"
          "$upscope $end\n$upscope $end\n$enddefinitions $end\n"
          "#0\n$dumpvars\nxa\nxb\nxc\nb00000000 %\n$end\n"
          "#100\n1a\n1b\n#200\n1c\n#300\n0c\n0b\n#400\n1c\n#500\n0c\n0a\n");
    const auto captured = readCapture(file);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].bits, "10");
    EXPECT_DOUBLE_EQ(captured[0].latchedAtUs, 5.0);
}

struct BadCase {
    const char* name;
    std::string content;
    std::string message; // after the file's path
};

class NoCapture : public VcdReaderTest, public testing::WithParamInterface<BadCase> {};

TEST_P(NoCapture, SaysWhereReadingStopped)
{
    write(GetParam().content);
    try {
        readCapture(file);
        FAIL() << "read";
    } catch (const CaptureReadError& error) {
        EXPECT_EQ(std::string(error.what()), file + GetParam().message);
    }
}

std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

const std::string header = "$timescale 1 us $end\n$var wire 1 ! clk $end\n"
                           "$var wire 1 \" data $end\n$var wire 1 # le $end\n"
                           "$enddefinitions $end\n";

INSTANTIATE_TEST_SUITE_P(
    Files, NoCapture,
    testing::Values(
        BadCase{"Empty", "", ":1: this is not a Value Change Dump: it has no declarations."},
        BadCase{"Text", "word 5FF893\n",
                ":1: this is not a Value Change Dump: 'word' where a declaration ($var, "
                "$scope, ...) should be."},
        BadCase{"NoEndOfDeclarations", "$timescale 1 us $end\n$var wire 1 ! clk\n",
                ":3: the file ends inside $var (no $end)."},
        BadCase{"MissingWire",
                "$var wire 1 ! clk $end\n$var wire 1 # le $end\n"
                "$enddefinitions $end\n",
                ":3: the capture has no 1-bit wire named 'data': a capture of the serial link "
                "has the wires clk, data and le."},
        BadCase{"WideWire", "$var wire 8 ! clk $end\n",
                ":1: the wire 'clk' is 8 bits wide: it must be 1 bit."},
        BadCase{"BadTimescale", "$timescale 3 us $end\n",
                ":1: '3us' is not a timescale: give 1, 10 or 100 and s, ms, us, ns, ps or fs."},
        BadCase{"TimeGoingBack", header + "#10\n1!\n#5\n", ":8: the time 5 goes back from 10."},
        BadCase{"Garbage", header + "#0\n1!\n?!\n", ":8: '?!' is not a value change."},
        BadCase{"VectorOnAWire", header + "#0\nb10 !\n",
                ":7: a vector value for the 1-bit wire 'clk'."},
        // A NUL byte is no value: strchr would find the terminator of its list of values.
        BadCase{"TokenStartingWithNulIsNoValueChange",
                header + "#0\n" + std::string("\0!\n", 3) + "#1\n",
                ":7: '\\x00!' is not a value change."},
        // The identifier's first declaration counts: clk is only another name of 'other'.
        BadCase{"FirstDeclarationOfASharedIdentifierWins",
                "$var wire 1 ! other $end\n$var wire 1 ! clk $end\n$var wire 1 \" data $end\n"
                "$var wire 1 # le $end\n$enddefinitions $end\n#0\n1!\n",
                ":5: the capture has no 1-bit wire named 'clk' of its own: it shares the "
                "identifier '!' with 'other', declared before it, which is the one that counts; "
                "give each wire its own identifier."},
        // A message quotes the beginning of what it found, never a whole huge token.
        BadCase{"HugeTokenIsQuotedByItsBeginning", std::string(100'000, 'A') + "\n",
                ":1: this is not a Value Change Dump: '" + std::string(40, 'A') +
                    "...' where a declaration ($var, $scope, ...) should be."},
        // UTF-8 stays as it is, and the quote doesn't end inside a character.
        BadCase{"Utf8TokenIsQuotedByWholeCharacters",
                header + "#0\nq" + repeated("\xC3\xA9", 30) + "\n#1\n",
                ":7: 'q" + repeated("\xC3\xA9", 19) + "...' is not a value change."},
        BadCase{"HugeValueChangeIsQuotedByItsBeginning",
                header + "#0\n" + std::string(100'000, '?') + "\n#1\n",
                ":7: '" + std::string(40, '?') + "...' is not a value change."},
        // A value change is one token of at most 1024 characters: its value and the identifier.
        BadCase{"IdentifierTooLongForItsValueChanges",
                "$var wire 1 " + std::string(1024, 'i') + " clk $end\n",
                ":1: the identifier '" + std::string(40, 'i') +
                    "...' is longer than 1023 characters."},
        // A frame of more clock pulses than any word has is kept no further.
        BadCase{"FrameOfMillionsOfClockPulses",
                [] {
                    std::string text = header + "#0\n1#\n";
                    for (std::size_t i = 0; i <= VcdReader::maxWordBits; ++i)
                        text += "1!\n0!\n";
                    return text;
                }(),
                ":" + std::to_string(8 + 2 * VcdReader::maxWordBits) +
                    ": le stays high for more than 1048576 clock pulses: that is no word a chip "
                    "takes."},
        BadCase{"UnclosedCommentBeforeTheChanges", "$comment " + std::string(100'000, 'c') + " x",
                ":1: the file ends inside $comment (no $end)."}),
    caseName);

// ---- a capture cut off -----------------------------------------------------------------------

// A capture of three words, as VcdCapture writes it.
class CutCapture : public VcdReaderTest {
protected:
    const std::vector<std::string> sent{"010111111111100010010011", "000000000000001100100000",
                                        "001000111010100100100001"};
    std::string whole;

    void SetUp() override
    {
        {
            RecordingLink port;
            PortAddressLink link(port);
            std::int64_t now = 0;
            VcdCapture capture(link, file, [&now] { return now += 5; });
            TCUSYNTH(capture, 0x378, 0).sendCustomRegisters(sent);
        }
        std::ifstream in(file);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> streamed(VcdReader::CaptureEnd& end)
    {
        std::vector<std::string> words;
        end = readCapture(
            file, [&words](const VcdReader::CapturedWord& word) { words.push_back(word.bits); });
        return words;
    }
};

// Cut at any byte after the declarations, the capture gives every word whose latch (le
// falling: the token "0#" after the first rise) the file holds whole, and says where it was cut when it ends in
// the middle of a token.
TEST_F(CutCapture, GivesTheWholeWordsBeforeAnyCut)
{
    const std::size_t changes = whole.find("$enddefinitions $end\n") + 21;
    for (std::size_t length = changes; length <= whole.size(); ++length) {
        const std::string kept = whole.substr(0, length);
        write(kept);
        std::size_t latched = 0;
        for (std::size_t at = kept.find("\n0#", whole.find("\n1#")); at != std::string::npos;
             at = kept.find("\n0#", at + 1))
            ++latched;
        VcdReader::CaptureEnd end;
        std::vector<std::string> words;
        ASSERT_NO_THROW(words = streamed(end)) << "cut at " << length;
        EXPECT_EQ(words, std::vector<std::string>(
                             sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(latched)))
            << "cut at " << length;
        EXPECT_EQ(end.words, latched);
        if (end.cut) {
            EXPECT_TRUE(end.cut->starts_with(
                file + ":" + std::to_string(1 + std::count(kept.begin(), kept.end(), '\n')) + ": "))
                << *end.cut;
        }
    }
}

struct CutCase {
    const char* name;
    std::string tail; // what follows the whole capture, where the file ends
    std::string how;
};

class CutOff : public CutCapture, public testing::WithParamInterface<CutCase> {};

TEST_P(CutOff, SaysWhereAndHowTheFileWasCut)
{
    write(whole + GetParam().tail);
    const std::string where =
        file + ":" + std::to_string(1 + std::count(whole.begin(), whole.end(), '\n')) + ": ";
    VcdReader::CaptureEnd end;
    EXPECT_EQ(streamed(end), sent);
    EXPECT_EQ(end.cut, where + GetParam().how);
    // Asked for the whole capture, the reader refuses it, saying the same.
    try {
        readCapture(file);
        FAIL() << "read";
    } catch (const CaptureReadError& error) {
        EXPECT_EQ(std::string(error.what()),
                  where + GetParam().how + ": the capture is cut off there.");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CutOff,
    testing::Values(CutCase{"InsideAComment", "$comment the run was " + std::string(100'000, 'x'),
                            "the file ends inside a $comment (no $end)"},
                    CutCase{"InsideAVectorValue", "b101", "the file ends inside a value change"},
                    CutCase{"InsideATime", "#", "'#' is not a time"},
                    CutCase{"InsideACommand", "$dump",
                            "'$dump' where a value change or a time should be"},
                    CutCase{"AfterAValue", "1", "the value change '1' names no wire"}),
    caseName);

} // namespace
