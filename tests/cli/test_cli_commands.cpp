// demoboard-cli's commands against the window's own pieces: the words of a setting are the
// builders' words, sent they reach the virtual board, as JSON they parse; every exit status
// with its message; the settings file round trip; decoding a capture it wrote.

#include "cli/clifixture.h"

#include "chips/ADF4110_1_2_3.h"
#include "chips/ChipFamily.h"
#include "chips/LMX2326.h"
#include "chips/Latches.h"
#include "convert/PortIO.h"
#include "support/DecodeWords.h"

#include <nlohmann/json.hpp>

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed after it.
class TempDir {
public:
    // Tests declare their TempDir before the fixture and the files they put in it, so the folder
    // is removed last, when the test's scope ends.
    TempDir()
    {
        // mkdtemp replaces the six X in place with characters that make the name unique, so the
        // pattern has to be a writable array and not a pointer to a literal.
        char pattern[] = "/tmp/demoboard-cli-test-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

// A file that can't be opened gives an empty string and no error, so the tests check the exit
// status of the run that wrote the file before they look at its text.
std::string readAll(const std::string& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// ---- the words of a setting ----------------------------------------------------------------

struct WordsCase {
    // Goes through caseName into the name of the test, which GoogleTest wants unique within the
    // suite and made of letters, digits and underscores.
    const char* name;
    std::vector<std::string> settings;        // the options after the command
    std::vector<std::string> expected;        // the three words
    // A function and not a ready value, so the plan and the builder run inside the test and not
    // while the table is being set up.
    std::function<Latches()> windowsBuilders; // the same setting through the window's units
    long n;                                   // B x P + A as the chip takes it
};

// GoogleTest registers the table's cases under the suite name Settings/Words, so the plain
// TEST(Words, ...) further down makes a suite of its own and doesn't clash with this fixture.
class Words : public testing::TestWithParam<WordsCase> {};

TEST_P(Words, AreTheWindowsWordsPrintedSentAndInJson)
{
    const WordsCase& c = GetParam();
    // The table is held against the builders first. When this fails, the expected words or the
    // builders changed; when only the later checks fail, the command line treats the setting
    // differently from the window's units.
    EXPECT_EQ(wordsOf(c.windowsBuilders()), c.expected) << "the table's words";

    CliFixture cli;
    std::vector<std::string> args{"words"};
    args.insert(args.end(), c.settings.begin(), c.settings.end());
    const CliRun text = cli.run(args);
    ASSERT_EQ(text.status, 0) << text.err;
    // Finding a word in the text shows that it is printed, not where. The order of the three words
    // is pinned by index in the JSON below.
    for (const std::string& word : c.expected) {
        EXPECT_NE(text.out.find(word), std::string::npos) << word << "\n" << text.out;
        EXPECT_NE(text.out.find(PortIO::binToHex(word)), std::string::npos) << text.out;
    }
    // A search for "N 15000" would also be met by a longer number that starts with these digits;
    // the comparison of parsed["N"] further down is the exact one.
    EXPECT_NE(text.out.find("N " + std::to_string(c.n)), std::string::npos) << text.out;
    EXPECT_FALSE(cli.systemLinkMade) << "words touches no port";

    // The same arguments with one more option, so the text and the JSON describe the same setting.
    args.push_back("--json");
    const CliRun json = cli.run(args);
    ASSERT_EQ(json.status, 0) << json.err;
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    ASSERT_EQ(parsed["words"].size(), 3u);
    // The index is the place in the order of sending: initialization latch, reference latch, N
    // counter latch, as wordsOf lists them.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(parsed["words"][i]["binary"], c.expected[i]);
        EXPECT_EQ(parsed["words"][i]["hex"], PortIO::binToHex(c.expected[i]));
    }
    EXPECT_EQ(parsed["N"], c.n);
    // A setting added to the table must therefore be one the chip can lock on. Settings that raise
    // warnings have their own test below.
    EXPECT_TRUE(parsed["warnings"].empty()) << parsed["warnings"];

    // The options of the case go after the command's own, as for words. The pause of 0 is given
    // because the words are what is compared here, not the timing.
    std::vector<std::string> send{"send", "--virtual", "--pause-ms", "0", "--json"};
    send.insert(send.end(), c.settings.begin(), c.settings.end());
    const CliRun sent = cli.run(send);
    ASSERT_EQ(sent.status, 0) << sent.err;
    // Indexing the parsed temporary gives a reference into it; board is a copy, so it stays valid
    // after this statement.
    const nlohmann::json board = nlohmann::json::parse(sent.out)["board"];
    ASSERT_EQ(board["words"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(board["words"][i]["binary"], c.expected[i]);
    // N as the board works it out from the words it received, which must agree with the N that
    // words printed for the plan.
    EXPECT_EQ(board["N"], c.n);
    EXPECT_FALSE(cli.systemLinkMade) << "the virtual board stands in for the port";
}

INSTANTIATE_TEST_SUITE_P(
    Settings, Words,
    testing::Values(WordsCase{"Adf4110FamilyDefaults",
                              {"--chip", "adf4110"},
                              {bitsOf(0x5FF893, 24), bitsOf(0x000320, 24), bitsOf(0x23A921, 24)},
                              [] {
                                  // The start values give R 200 and N 15000. In the reference
                                  // latch 0x000320 is 800, which is 200 shifted over the two
                                  // control bits. In the N latch 0x23A921 the control bits are 01,
                                  // the six bits above them hold A = 8 and the thirteen above
                                  // those B = 937: 937 x 16 + 8 = 15000, times 50 kHz is 750 MHz.
                                  SynthFields f;
                                  ADF4110_1_2_3::calcFromFrequency(f);
                                  return ADF4110_1_2_3::buildADF4110Latches(f);
                              },
                              15000},
                    WordsCase{"Trf3270IsProgrammedAsTheAdf4110Family",
                              {"--chip", "trf3270"},
                              {bitsOf(0x5FF893, 24), bitsOf(0x000320, 24), bitsOf(0x23A921, 24)},
                              [] {
                                  // The same builders and the same three words as for the adf4110:
                                  // a change to that family's start values or latches has to be
                                  // carried into both cases.
                                  SynthFields f;
                                  ADF4110_1_2_3::calcFromFrequency(f);
                                  return ADF4110_1_2_3::buildADF4110Latches(f);
                              },
                              15000},
                    WordsCase{"Lmx2326AtItsStartValuesWithCurrentsAndFastlockMode",
                              {"--chip", "lmx2326", "--output", "760.05", "--fastlock-mode", "3",
                               "--fastlock-count", "20"},
                              {bitsOf(0x007693, 21), bitsOf(0x000320, 21), bitsOf(0x10ED85, 21)},
                              [] {
                                  // A bare SynthFields doesn't hold this chip's start values, so
                                  // the prescaler and the fastlock are set by hand here. The
                                  // command line of the case gives neither and gets them from the
                                  // chip. In 0x10ED85 the A counter has five bits above the
                                  // control bits, A = 1, and B above it is 475: 475 x 32 + 1 =
                                  // 15201, times 50 kHz is 760.05 MHz.
                                  SynthFields f;
                                  f.prescaler = "32";
                                  f.fastlock = true;
                                  f.fastlockCount = "20";
                                  f.fastlockMode = "3";
                                  f.output = "760.05";
                                  LMX2326::calcFromFrequency(f);
                                  return LMX2326::buildLMX2326Latches(f);
                              },
                              15201},
                    WordsCase{"FourGigahertzOnA200KilohertzChannel",
                              {"--chip", "adf4113", "--output", "4000", "--channel", "200"},
                              {bitsOf(0x5FF893, 24), bitsOf(0x0000C8, 24), bitsOf(0x24E201, 24)},
                              [] {
                                  // 4000 MHz over 200 kHz is N 20000, which is B 1250 and A 0 with
                                  // P 16. R falls to 50, since 50 x 200 kHz is the 10 MHz
                                  // reference, and 50 shifted over the two control bits is the
                                  // 0x0000C8 of the reference latch.
                                  SynthFields f;
                                  f.output = "4000";
                                  f.channel = "200";
                                  ADF4110_1_2_3::calcFromFrequency(f);
                                  return ADF4110_1_2_3::buildADF4110Latches(f);
                              },
                              20000},
                    WordsCase{"TheDivisionPageRunsThePlanTheOtherWay",
                              {"--chip",
                               "adf4110",
                               "--r",
                               "500",
                               "--b",
                               "937",
                               "--a",
                               "8",
                               "--prescaler",
                               "16",
                               "--cp-current1",
                               "0",
                               "--cp-current2",
                               "3",
                               "--anti-backlash",
                               "1",
                               "--fastlock",
                               "on",
                               "--fastlock-mode",
                               "2"},
                              {bitsOf(0x4C7E93, 24), bitsOf(0x0107D0, 24), bitsOf(0x23A921, 24)},
                              [] {
                                  // B and A are those of the default plan, so the N latch is again
                                  // 0x23A921 although R differs. In the reference latch 0x0107D0
                                  // the low sixteen bits are 500 shifted over the control bits,
                                  // and the 1 above them is the anti-backlash setting.
                                  SynthFields f;
                                  f.rCounter = "500";
                                  f.bCounter = "937";
                                  f.aCounter = "8";
                                  // The two currents show in the initialization latch 0x4C7E93 as
                                  // 0 in bits 15 to 17 and 3 in bits 18 to 20. Fastlock and its
                                  // mode are bits 9 and 10, both set here and both clear in the
                                  // default 0x5FF893.
                                  f.currentSetting1 = "0";
                                  f.currentSetting2 = "3";
                                  f.antiBacklash = 1;
                                  f.fastlock = true;
                                  f.fastlockMode = "2";
                                  // The dividers are the input on this way, so calcFromFrequency
                                  // must not be called here: it would work out R, B and A again
                                  // from the frequencies and lose the values set above.
                                  ADF4110_1_2_3::calcFromDividers(f);
                                  return ADF4110_1_2_3::buildADF4110Latches(f);
                              },
                              15000}),
    caseName);

TEST(Words, TheLockWarningsAreThoseOfTheVirtualBoard)
{
    CliFixture cli;
    // B 2 is raised to 3 by the builder; A 9 above B 3; N = 3 x 16 + 9 = 57 below 16^2 - 16.
    const CliRun run =
        cli.run({"words", "--chip", "adf4110", "--r", "10", "--b", "2", "--a", "9", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json parsed = nlohmann::json::parse(run.out);
    // The B reported is the one the words carry, not the 2 that was typed; N follows from it.
    EXPECT_EQ(parsed["B"], 3);
    EXPECT_EQ(parsed["N"], 57);
    // The size is asserted first because the next lines index into the list. The order counts as
    // well: the A and B check comes before the check of the smallest N.
    ASSERT_EQ(parsed["warnings"].size(), 2u) << parsed["warnings"];
    EXPECT_EQ(parsed["warnings"][0], "A counter (9) is greater than B counter (3): the chip "
                                     "can't divide by this N.");
    EXPECT_EQ(parsed["warnings"][1], "N = 57 is below P² − P = 240, the smallest N the 16/17 "
                                     "prescaler allows.");
    // The fields carry the virtual board's meanings.
    EXPECT_EQ(parsed["words"][0]["fields"][0]["name"], "Prescaler");
    EXPECT_EQ(parsed["words"][0]["fields"][0]["meaning"], "16/17");
}

// ---- exit statuses ---------------------------------------------------------------------------

struct StatusCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    // Looked for as a part of the output, so a case may give just the telling piece of a long
    // message. An empty text would match whatever is printed.
    std::string message; // found on standard error (standard output for status 0)
};

class ExitStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(ExitStatus, SaysWhatWentWrong)
{
    const StatusCase& c = GetParam();
    // A fixture for each case: the index given to failOnWrite counts the writes over the link's
    // whole life, so a shared link would fail for its first user alone. The failing write also
    // guards the cases that expect status 2 or 3: had such a command written to the port before
    // refusing, the port's message would come up in place of the expected one.
    CliFixture cli;
    // The port fails at its first write, as a missing port does.
    cli.port.failOnWrite(0, "There is no parallel port at address 0x378.");
    const CliRun run = cli.run(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    // Help and version are answers and go to standard output; the messages of the failing cases
    // are expected on standard error.
    const std::string& shown = c.status == 0 ? run.out : run.err;
    EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
}

// Status 2 is a command line that is put together wrongly, 3 a value that can't be used, 1 a port
// or a file that fails. PlanOutOfRange: 10000 MHz over 50 kHz is 200000 channels, over P 16 that
// is B 12500, above 8191. SweepOfTooManySteps: 1999 MHz over 0.001 kHz is 1999000000 intervals,
// and the starting point makes one more step. The file cases count on /tmp being a folder and on
// /nonexistent not being there, and take the system's wording of the error.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ExitStatus,
    testing::Values(
        StatusCase{"Version", {"--version"}, 0, "demoboard-cli " PROJECT_VERSION "\n"},
        StatusCase{"Help", {"words", "--help"}, 0, "--output MHz"},
        StatusCase{"NoCommand", {}, 2, "no command given"},
        StatusCase{"UnknownCommand", {"program"}, 2, "unknown command 'program'"},
        StatusCase{"UnknownOption",
                   {"words", "--chip", "adf4110", "--outptu", "760"},
                   2,
                   "unknown option '--outptu': did you mean --output?\nRun 'demoboard-cli words "
                   "--help'"},
        StatusCase{"MissingValue", {"words", "--chip"}, 2, "--chip"},
        StatusCase{"NoChip", {"words", "--output", "760"}, 2, "no chip is chosen"},
        StatusCase{"BothWaysOfThePlan",
                   {"words", "--chip", "adf4110", "--ref", "10", "--r", "200"},
                   2,
                   "--ref and --r: the frequencies (ref, output) and the dividers (r, b, a) are "
                   "two ways to the same counters; give one of them"},
        StatusCase{"FrequencyThatDoesNotConvert",
                   {"words", "--chip", "adf4110", "--output", "7a0"},
                   3,
                   "demoboard-cli: --output: '7a0' is not a valid floating point value\n"},
        StatusCase{"CounterThatDoesNotConvert",
                   {"words", "--chip", "adf4110", "--r", "2O0"},
                   3,
                   "--r: '2O0' is not a valid integer value"},
        StatusCase{"NotAnItemOfTheList",
                   {"words", "--chip", "adf4110", "--prescaler", "12"},
                   3,
                   "--prescaler: '12' is not one of the prescaler's items 8, 16, 32, 64"},
        StatusCase{"FastlockModeOfTheOtherChip",
                   {"words", "--chip", "adf4110", "--fastlock-mode", "3"},
                   3,
                   "--fastlock-mode: '3' is not one of the fastlock modes of the chip 1, 2"},
        StatusCase{"NoSuchChip", {"words", "--chip", "adf4350"}, 3, "--chip: 'adf4350'"},
        StatusCase{"PlanOutOfRange",
                   {"words", "--chip", "adf4110", "--output", "10000"},
                   3,
                   "B counter = 12500 doesn't fit the 13-bit B counter (0 to 8191)"},
        StatusCase{"FieldWithoutAValue",
                   {"words", "--chip", "adf4113", "--field", "Muxout control"},
                   2,
                   "--field Muxout control: give the field's name, '=' and its value"},
        StatusCase{"FieldWithoutAChip",
                   {"words", "--field", "Muxout control=1"},
                   2,
                   "--field Muxout control=1 sets a field of a chip's pages, but no chip is "
                   "chosen"},
        StatusCase{"FieldGivenTwice",
                   {"words", "--chip", "adf4113", "--field", "Muxout control=1", "--field",
                    "Muxout control=2"},
                   2,
                   "--field Muxout control=1 and --field Muxout control=2 set the same field "
                   "'Muxout control': give it once"},
        StatusCase{"FieldGivenTwiceSpelledTwoWays",
                   {"words", "--chip", "adf4113", "--field", "MUXOUT CONTROL=1", "--field",
                    "muxout control=2"},
                   2,
                   "--field MUXOUT CONTROL=1 and --field muxout control=2 set the same field "
                   "'Muxout control': give it once"},
        StatusCase{"FieldThePlanSets",
                   {"send", "--chip", "adf4113", "--field", "B counter=100"},
                   3,
                   "--field B counter=100: 'B counter' is set by the frequency plan: give --b "
                   "instead\n"},
        // The LMX2326's prescaler is 32/33 alone: a plan for another P would program an
        // output nobody asked for.
        StatusCase{"PrescalerTheChipDoesNotHave",
                   {"words", "--chip", "lmx2326", "--prescaler", "64", "--output", "751.6"},
                   3,
                   "--prescaler: the lmx2326 has no prescaler 64: its prescaler is 32\n"},
        StatusCase{"CounterOutOfRange",
                   {"words", "--chip", "lmx2326", "--a", "32"},
                   3,
                   "--a: A counter = 32 doesn't fit the 5-bit A counter (0 to 31)"},
        StatusCase{"PortThatIsNoAddress",
                   {"send", "--chip", "adf4110", "--port", "LPT3"},
                   3,
                   "demoboard-cli: --port: 'LPT3' is no port: give LPT1 (0x378), LPT2 (0x278) or a "
                   "hexadecimal base address such as 0x3BC or 3BC\n"},
        StatusCase{"PortTheDialogRefuses",
                   {"send", "--chip", "adf4110", "--port", "0x0"},
                   3,
                   "--port: 0x000 can't be a port's base address"},
        StatusCase{"NegativePause",
                   {"send", "--chip", "adf4110", "--pause-ms", "-1"},
                   3,
                   "--pause-ms: the pause can't be negative"},
        StatusCase{"PauseLongerThanAnyTheBoardNeeds",
                   {"send", "--chip", "adf4110", "--pause-ms", "2147483647"},
                   3,
                   "--pause-ms: 2147483647 ms is longer than any pause the board needs: give 0 "
                   "to 100 milliseconds"},
        StatusCase{"PortThatFails",
                   {"send", "--chip", "adf4110", "--pause-ms", "0"},
                   1,
                   "Word 1 of 3 (initialization latch 5FF893) failed: There is no parallel "
                   "port at address 0x378."},
        StatusCase{"SettingsFileMissing",
                   {"words", "--settings", "/nonexistent/setup.toml"},
                   1,
                   "Can't read the settings file '/nonexistent/setup.toml': No such file or "
                   "directory."},
        StatusCase{"SettingsFileThatIsAFolder",
                   {"words", "--settings", "/tmp"},
                   1,
                   "Can't read the settings file '/tmp': Is a directory."},
        StatusCase{"CaptureThatIsAFolder",
                   {"decode", "/tmp"},
                   1,
                   "Can't read the capture '/tmp': Is a directory."},
        StatusCase{"CaptureThatCantBeCreated",
                   {"send", "--chip", "adf4110", "--virtual", "--capture", "/nonexistent/a.vcd"},
                   1,
                   "Can't create the waveform capture file '/nonexistent/a.vcd'"},
        StatusCase{"CaptureThatCantBeRead",
                   {"decode", "/nonexistent/a.vcd"},
                   1,
                   "Can't read the capture '/nonexistent/a.vcd'"},
        StatusCase{"CustomHexThatIsNoHex",
                   {"custom", "--virtual", "0xZZ/24"},
                   3,
                   "custom word 1 '0xZZ/24': '$ZZ' is not a valid integer value"},
        StatusCase{"CustomWordWithoutLength",
                   {"custom", "--virtual", "0x5FF893"},
                   3,
                   "custom word 1 '0x5FF893': give binary digits"},
        StatusCase{"SweepWithoutStep",
                   {"sweep", "--chip", "adf4110", "--from", "750", "--to", "760", "--step", "0"},
                   3,
                   "--step: '0' kHz is no step"},
        StatusCase{"SweepOfTooManySteps",
                   {"sweep", "--chip", "adf4110", "--from", "1", "--to", "2000", "--step", "0.001"},
                   3,
                   "--step: 0.001 kHz from 1 to 2000 MHz makes 1999000001 steps, more than the "
                   "1000000 a sweep takes: choose a larger step or a shorter span"},
        StatusCase{"HopCountOfNone",
                   {"hop", "--chip", "adf4110", "--f1", "750", "--f2", "760", "--count", "0"},
                   3,
                   "--count: 0 is too small"}),
    caseName);

// ---- custom words ----------------------------------------------------------------------------

TEST(Custom, SendsEachWordOnceInOrderAsThePageConvertsIt)
{
    CliFixture cli;
    // Three spellings: "101" is binary and keeps its three digits; 0x1f/24 is hex, filled up with
    // zeros to 24 bits; 1FF/8 has nine significant bits and keeps the lower eight, which are all
    // ones.
    const CliRun run = cli.run({"custom", "--pause-ms", "0", "101", "0x1f/24", "1FF/8"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(decodeWords(cli.port.events(), 0x378),
              (std::vector<std::string>{"101", "000000000000000000011111", "11111111"}));
}

// ---- settings files --------------------------------------------------------------------------

TEST(SettingsFile, WrittenBySaveAndReadBackGivesTheSameWords)
{
    TempDir dir;
    const std::string file = dir.file("setup.toml");
    CliFixture cli;
    // The values are chosen so that the file shows a changed form for some of them: the port 0x3bc
    // comes back as 0x3BC, and the fastlock "off" as the TOML value false. The pause of 4 is one
    // the later send can be recognized by.
    const std::vector<std::string> setting{"--chip",     "lmx2326", "--output",         "761.25",
                                           "--port",     "0x3bc",   "--pause-ms",       "4",
                                           "--fastlock", "off",     "--fastlock-count", "7"};
    std::vector<std::string> save{"words", "--save", file};
    save.insert(save.end(), setting.begin(), setting.end());
    const CliRun saved = cli.run(save);
    ASSERT_EQ(saved.status, 0) << saved.err;
    const std::string content = readAll(file);
    // The prescaler wasn't given on the command line: the file holds the chip's start value too,
    // so it describes the whole setting and not just the options that were typed.
    for (const char* line : {"chip = \"lmx2326\"\n", "output = \"761.25\"\n", "port = \"0x3BC\"\n",
                             "pause-ms = 4\n", "fastlock = false\n", "prescaler = \"32\"\n"})
        EXPECT_NE(content.find(line), std::string::npos) << line << "\n" << content;

    const CliRun read = cli.run({"words", "--settings", file});
    ASSERT_EQ(read.status, 0) << read.err;
    // Equality of the whole output also means that --save adds nothing of its own to standard
    // output.
    EXPECT_EQ(read.out, saved.out);

    // The port and the pause reach the board.
    const CliRun sent = cli.run({"send", "--settings", file});
    ASSERT_EQ(sent.status, 0) << sent.err;
    // decodeWords is given the base address 0x3BC, so finding three words shows that the port of
    // the file was used. The two runs of words before sent nothing, so the events of this fixture
    // are those of the send alone.
    EXPECT_EQ(decodeWords(cli.port.events(), 0x3BC).size(), 3u);
    for (const PortEvent& e : cli.port.events()) {
        // Reads and writes are in the same list, and milliseconds is looked at for pauses only.
        if (e.kind == PortEvent::Kind::Pause) {
            ASSERT_EQ(e.milliseconds, 4);
        }
    }
}

// Register fields set by name: in the words (marked where they differ from the start values),
// in the settings file's [fields] table and back, and on the board, which warns of them.
TEST(SettingsFile, KeepsTheFieldsSetByName)
{
    TempDir dir;
    const std::string file = dir.file("fields.toml");
    CliFixture cli;
    // The first field is given by its meaning and in lower case, the second by its number: both
    // forms have to arrive at the same kind of stored value.
    const CliRun saved =
        cli.run({"words", "--chip", "adf4113", "--save", file, "--field",
                 "muxout control=R divider output", "--field", "Power down 1=1", "--json"});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const nlohmann::json words = nlohmann::json::parse(saved.out)["words"];
    // The default 5FF893 ends in 1001 0011. Muxout control is bits 4 to 6 and goes from 001 to
    // 100, Power down 1 is bit 3 and goes from 0 to 1: that makes 1100 1011, which is CB. The rest
    // of the word stays.
    EXPECT_EQ(words[0]["hex"], "5FF8CB");
    // The fields are addressed by their place in the latch, highest bits first. Index 9 is one of
    // the two fields that were set; index 7 is a field that was not, so it must not be marked. A
    // field added or split above them moves these indexes.
    EXPECT_EQ(words[0]["fields"][9]["name"], "Muxout control");
    EXPECT_EQ(words[0]["fields"][9]["changed"], true);
    EXPECT_EQ(words[0]["fields"][7]["changed"], false);
    // The file keeps the field under the chip's own spelling and as its number: "muxout control=R
    // divider output" is stored as "Muxout control" = 4.
    EXPECT_NE(readAll(file).find("[fields]\n\"Muxout control\" = 4\n\"Power down 1\" = 1\n"),
              std::string::npos)
        << readAll(file);

    // Without --chip or --field: the chip and both fields come from the file alone.
    const CliRun sent = cli.run({"send", "--settings", file, "--virtual", "--pause-ms", "0"});
    // The power-down is a warning and no error, so the status stays 0 and the words are still
    // sent.
    ASSERT_EQ(sent.status, 0) << sent.err;
    EXPECT_NE(sent.out.find("Initialization latch    5FF8CB"), std::string::npos) << sent.out;
    EXPECT_NE(sent.out.find("Warning: Power down 1 is 1: the chip is powered down"),
              std::string::npos)
        << sent.out;
    const CliRun text = cli.run({"words", "--settings", file});
    // The columns are the field's name, its bits, its number and its meaning; the star at the end
    // is the mark that the "changed" of the JSON stands for.
    EXPECT_NE(text.out.find("Muxout control         100   4      R divider output  *"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("* differs from the chip's start value"), std::string::npos);
}

// Export, edit, send: the words of a setting written as hex, read back by send and custom, a
// bad line refused before anything is sent, and what changed between two sets.
TEST(RegisterSets, ExportEditSendAndCompare)
{
    TempDir dir;
    const std::string a = dir.file("a.hex");
    const std::string b = dir.file("b.txt");
    CliFixture cli;
    ASSERT_EQ(cli.run({"words", "--chip", "adf4113", "--format", "hex", "--out", a}).status, 0);
    // Compared as a whole, so the comment lines, the spacing and the order of the words are fixed
    // too. The next step sends this very file, which shows that the text after '#' is passed over
    // on reading.
    EXPECT_EQ(readAll(a), "# chip: adf4113\n"
                          "0x5FF893  # initialization latch\n0x000320  # reference latch\n"
                          "0x23A921  # N counter latch\n");

    const CliRun sent = cli.run({"send", "--chip", "adf4113", "--from", a, "--pause-ms", "0"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    // The decoded words are 24 bits long each, so the leading zeros of 0x000320 have to survive
    // the way through the file.
    EXPECT_EQ(decodeWords(cli.port.events(), 0x378), bitsOfAll({0x5FF893, 0x000320, 0x23A921}, 24));

    // A vendor tool's list with the MUXOUT changed to the R divider.
    std::ofstream(b) << "R3\t0x5FF8C3\nR0\t0x000320\nR1\t0x23A921\n";
    // 0x5FF893 and 0x5FF8C3 differ in bits 4 to 6 alone, 001 against 100, which is the one
    // difference reported. The two files are laid out differently, one with trailing comments and
    // one with register names and tabs, so this also shows that the layout doesn't count as a
    // difference.
    const CliRun compared = cli.run({"diff", a, b, "--chip", "adf4113"});
    ASSERT_EQ(compared.status, 0) << compared.err;
    EXPECT_NE(compared.out.find("Initialization latch: Muxout control 1 (digital lock detect) -> "
                                "4 (R divider output)\n1 difference."),
              std::string::npos)
        << compared.out;

    // A second fixture, because the port of the first already holds the events of the send above
    // and the check for an empty list would fail on them.
    CliFixture untouched;
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the run opens it. The bad line is the third on purpose: two good words stand
    // before it and still must not be sent.
    std::ofstream(b) << "0x5FF893\n0x000320\nnot a word\n";
    const CliRun refused = untouched.run({"custom", "--from", b});
    // A bad word in a file counts as a failure of the file, status 1, while the same text given as
    // an argument of custom would be a bad value, status 3.
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(b + ":3: 'not a word' is no register word"), std::string::npos)
        << refused.err;
    EXPECT_TRUE(untouched.port.events().empty());
}

// The text `words` prints is a register file that --from reads back, for every chip: a field
// line whose bits read as their own hex ("DB23  Reserved  0  0") is no word.
TEST(RegisterSets, TheTextOfWordsIsSentBackAsItsWords)
{
    TempDir dir;
    const std::string text = dir.file("words.txt");
    // Both word lengths are covered, 21 bits for the lmx2326 and 24 for the other two. The file is
    // written anew for each chip under the same name, so the words of one chip must not be left in
    // it for the next.
    for (const char* chip : {"adf4113", "lmx2326", "trf3270"}) {
        CliFixture cli;
        const CliRun words = cli.run({"words", "--chip", chip, "--out", text});
        ASSERT_EQ(words.status, 0) << words.err;
        // The dry run gives the words that were read from the file without needing a board or a
        // port; with --json they can be compared one by one.
        const CliRun sent =
            cli.run({"send", "--chip", chip, "--from", text, "--dry-run", "--json"});
        ASSERT_EQ(sent.status, 0) << chip << ": " << sent.err;
        const nlohmann::json result = nlohmann::json::parse(sent.out);
        const nlohmann::json expected =
            nlohmann::json::parse(cli.run({"words", "--chip", chip, "--json"}).out)["words"];
        // Asserted, since the loop indexes both lists by the length of the expected one. A field
        // line taken for a word would show here as a list that is too long.
        ASSERT_EQ(result["words"].size(), expected.size()) << chip;
        for (std::size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(result["words"][i]["hex"], expected[i]["hex"]) << chip << " " << i;
    }
}

// A register file with no word in it is refused, not sent as a send of nothing that ends as a
// success.
TEST(RegisterSets, AFileWithNoWordIsRefused)
{
    TempDir dir;
    const std::string empty = dir.file("empty.hex");
    // The comment line makes this a file that can be read and still holds no word, which is a
    // different case from a missing one.
    std::ofstream(empty) << "# exported, then emptied\n";
    // The port, the dry run and the virtual board: the refusal has to come on all three ways, also
    // where nothing real would be sent. The last argument tells the cases apart in a failure
    // message.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"send", "--chip", "adf4113", "--from", empty},
          std::vector<std::string>{"send", "--chip", "adf4113", "--from", empty, "--dry-run"},
          std::vector<std::string>{"custom", "--from", empty, "--virtual"}}) {
        CliFixture cli;
        const CliRun run = cli.run(arguments);
        EXPECT_EQ(run.status, Cli::exitPortOrFile) << arguments.back();
        EXPECT_EQ(run.err,
                  "demoboard-cli: The register file '" + empty +
                      "' holds no register word: give one hex word a line, such as 0x5FF893 or "
                      "R0 0x5FF893.\n")
            << arguments.back();
        // The file is judged before the port is asked for, so a command with nothing to send
        // leaves the port alone.
        EXPECT_FALSE(cli.systemLinkMade) << arguments.back();
    }
}

// A settings file that is there and is no regular file (a FIFO here; a device such as
// /dev/null, or what /dev/stdout names) is written into as it is: replacing it would put a
// regular file in the device's place.
TEST(SettingsFile, SaveWritesIntoAFileThatIsNoRegularFile)
{
    TempDir dir;
    const std::string fifo = dir.file("settings.fifo");
    // Made before the run, so that --save meets a name that is already there and is a FIFO.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Open without waiting for a writer: the run's open then finds its reader.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    CliFixture cli;
    // Run and reader share one thread, so what is saved has to fit into the pipe's buffer: it
    // waits there until the read below.
    const CliRun run = cli.run({"words", "--chip", "adf4113", "--save", fifo});
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat after {};
    // lstat looks at the name itself and doesn't follow a link, so a link or a regular file put in
    // the FIFO's place would be noticed.
    ASSERT_EQ(::lstat(fifo.c_str(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
    std::string text(4096, '\0');
    // The run has closed its end by now. The read returns the text waiting in the pipe, or 0 if
    // nothing was written, which the assertion after it catches. The buffer is cut to the length
    // read afterwards, so the zeros it was filled with don't count as text.
    const ssize_t read = ::read(reader, text.data(), text.size());
    ::close(reader);
    ASSERT_GT(read, 0);
    text.resize(static_cast<std::size_t>(read));
    EXPECT_TRUE(text.starts_with("# demoboard settings")) << text;
    EXPECT_NE(text.find("chip = \"adf4113\"\n"), std::string::npos) << text;
}

// A text that isn't UTF-8 can't go into a settings file: --save refuses it at its option with
// the status of a value, and writes nothing.
TEST(SettingsFile, SaveRefusesALinkThatIsNotUtf8)
{
    TempDir dir;
    const std::string file = dir.file("latin1.toml");
    CliFixture cli;
    // The string literal ends its hex escape at the colon, which is no hex digit, so the text
    // holds the single byte 0xE9. "gpio:caf" is eight characters, which makes it the ninth: the
    // message counts from 1.
    const CliRun run = cli.run({"words", "--chip", "lmx2326", "--link",
                                "gpio:caf\xE9:strobe=1,d0=2,d5=3", "--save", file});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err, "demoboard-cli: --link: the text can't be saved in a settings file: its "
                       "byte 0xE9 (at 9) is not UTF-8 text, which a settings file holds; give "
                       "the text in UTF-8\n");
    // Nothing on standard output either: the words are not printed first and the save refused
    // after.
    EXPECT_TRUE(run.out.empty()) << run.out;
    EXPECT_FALSE(fs::exists(file));
}

TEST(SettingsFile, AnOptionBesideItWinsAlsoOverTheOtherWayOfThePlan)
{
    TempDir dir;
    const std::string file = dir.file("division.toml");
    CliFixture cli;
    // B 0 is stored in the file as it was given; the next run raises it while it builds the words.
    ASSERT_EQ(cli.run({"words", "--chip", "adf4110", "--r", "500", "--b", "0", "--a", "0", "--save",
                       file})
                  .status,
              0);
    const CliRun divided = cli.run({"words", "--settings", file, "--json"});
    ASSERT_EQ(divided.status, 0) << divided.err;
    // 0x200301 carries B 3 and A 0: the B of 0 is raised to the smallest one the chip divides by.
    // The N latch is the third word, index 2.
    EXPECT_EQ(nlohmann::json::parse(divided.out)["words"][2]["hex"], "200301");

    // --output is an input of the frequency side: the file's R, B and A give way to it.
    const CliRun overridden = cli.run({"words", "--settings", file, "--output", "750", "--json"});
    ASSERT_EQ(overridden.status, 0) << overridden.err;
    const nlohmann::json parsed = nlohmann::json::parse(overridden.out);
    EXPECT_EQ(parsed["words"][2]["hex"], "23A921");
    // 200 is the R of the frequency plan, 10 MHz over 50 kHz. Had the file's dividers been kept
    // beside the new output, this would still be 500.
    EXPECT_EQ(parsed["R"], 200);
}

// A command line that can't be used does nothing, --save included: the set-up kept under that
// name stays as it was (a command without its chip would have replaced it with one that has
// none). The checks that need the settings (a link that reads no MUXOUT, a step or a hop the
// chip can't take) run before the save as well.
TEST(SettingsFile, AnUnusableCommandLineLeavesTheSavedFileAsItWas)
{
    TempDir dir;
    const std::string file = dir.file("lab.toml");
    CliFixture cli;
    // Saved for the lmx2326, while the commands below choose another chip or none: a save that
    // went through would change the text of the file and be seen.
    ASSERT_EQ(cli.run({"words", "--chip", "lmx2326", "--output", "761.25", "--save", file}).status,
              0);
    const std::string kept = readAll(file);
    // Each row is a command line and the status it must end with. The first seven are wrong in how
    // the options go together, the last four in a single value. The third row names the settings
    // file as a register file: it has to end as wrong usage, so the clash of --from and --n-only
    // is found before the text is read as words.
    const std::vector<std::pair<std::vector<std::string>, int>> unusable = {
        {{"words", "--output", "760"}, Cli::exitUsage},
        {{"words", "--chip", "adf4113", "--format", "csv"}, Cli::exitUsage},
        {{"send", "--chip", "adf4113", "--from", file, "--n-only"}, Cli::exitUsage},
        {{"send", "--output", "760", "--virtual"}, Cli::exitUsage},
        {{"send", "--chip", "adf4113", "--lock-detect", "--link", "parport"}, Cli::exitUsage},
        {{"sweep", "--chip", "adf4113", "--from", "760", "--to", "761", "--step", "200",
          "--lock-detect", "--link", "parport"},
         Cli::exitUsage},
        {{"hop", "--chip", "adf4113", "--f1", "760", "--f2", "761", "--lock-detect", "--link",
          "parport"},
         Cli::exitUsage},
        {{"sweep", "--chip", "adf4113", "--from", "760", "--to", "761", "--step", "0", "--virtual"},
         Cli::exitValue},
        {{"sweep", "--chip", "adf4113", "--from", "760", "--to", "761", "--step", "200", "--dwell",
          "soon", "--virtual"},
         Cli::exitValue},
        {{"hop", "--chip", "adf4113", "--f1", "760", "--f2", "0", "--virtual"}, Cli::exitValue},
        {{"hop", "--chip", "adf4113", "--f1", "760", "--f2", "761", "--count", "0", "--virtual"},
         Cli::exitValue},
    };
    // Bound by value: --save is added to a copy, and the table stays as written.
    for (auto [arguments, status] : unusable) {
        arguments.insert(arguments.end(), {"--save", file});
        // The rows share the lines below, so the trace prints the command line that failed.
        SCOPED_TRACE(testing::PrintToString(arguments));
        const CliRun run = cli.run(arguments);
        EXPECT_EQ(run.status, status) << run.err;
        // The whole text is compared after each row, so the first command that touched the file is
        // the one that is named.
        EXPECT_EQ(readAll(file), kept);
    }
}

TEST(SettingsFile, ABadValueIsReportedAtItsLineAndKey)
{
    TempDir dir;
    const std::string file = dir.file("bad.toml");
    // The comment in the second line is there to move the key to the third: the message must count
    // the lines of the file and not its keys.
    std::ofstream(file) << "chip = \"adf4110\"\n# the output\noutput = \"7.5.0\"\n";
    CliFixture cli;
    const CliRun run = cli.run({"words", "--settings", file});
    // A bad value read from a file has the same status as one given as an option, 3; status 1 is
    // for a file that can't be read.
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find(file + ":3: key 'output': '7.5.0' is not a valid floating point value"),
              std::string::npos)
        << run.err;
}

// ---- decoding a capture --------------------------------------------------------------------

TEST(Decode, ACaptureOfASendGivesItsWords)
{
    TempDir dir;
    const std::string file = dir.file("send.vcd");
    CliFixture cli;
    const CliRun sent = cli.run(
        {"send", "--chip", "lmx2326", "--virtual", "--pause-ms", "0", "--capture", file, "--json"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    // What the board took in during the send is the reference for the decoding, so the test needs
    // no list of words of its own here.
    const nlohmann::json board = nlohmann::json::parse(sent.out)["board"];

    // No --chip is given: the chip that the report names further down is found from the capture.
    const CliRun decoded = cli.run({"decode", file, "--json"});
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    const nlohmann::json parsed = nlohmann::json::parse(decoded.out);
    ASSERT_EQ(parsed["words"].size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(parsed["words"][i]["binary"], board["words"][i]["binary"]);
    EXPECT_EQ(parsed["chip"], "LMX2326");
    EXPECT_EQ(parsed["N"], 15000);
    // Strictly less, although the pause was 0: the capture must still give each of these words its
    // own moment.
    EXPECT_LT(parsed["words"][0]["latched_at_us"], parsed["words"][1]["latched_at_us"]);

    const CliRun text = cli.run({"decode", file});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("holds 3 words"), std::string::npos) << text.out;
    // 0x10EA61 holds B 468 and A 24: 468 x 32 + 24 = 15000, the N checked above.
    EXPECT_NE(text.out.find("N counter latch         10EA61"), std::string::npos) << text.out;
}

// Cut off in the middle of its value changes (here inside a $comment), a capture gives its
// whole words, as text and as JSON, and the status says the file isn't whole.
TEST(Decode, ACutOffCaptureGivesItsWholeWordsAndSaysWhereItWasCut)
{
    TempDir dir;
    const std::string file = dir.file("cut.vcd");
    CliFixture cli;
    ASSERT_EQ(
        cli.run({"send", "--chip", "adf4110", "--virtual", "--pause-ms", "0", "--capture", file})
            .status,
        0);
    // Read before anything is appended, since the expected line number is taken from the whole
    // capture.
    const std::string whole = readAll(file);
    // The number of line ends plus one is the line on which the appended text begins, whatever the
    // length of the capture.
    const std::string where =
        file + ":" + std::to_string(1 + std::count(whole.begin(), whole.end(), '\n'));
    // Opened to append; the default mode would empty the file and leave no words to decode. The
    // text has no $end, so the comment is still open when the file ends.
    std::ofstream(file, std::ios::app) << "$comment the program was kil";

    const CliRun text = cli.run({"decode", file});
    // Status 1 and a full report together: a script sees that the capture is cut off, and the
    // words before the cut are still there to use.
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.out.find("holds 3 words"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Word 3, latched at"), std::string::npos) << text.out;
    EXPECT_EQ(text.err, "demoboard-cli: " + where +
                            ": the file ends inside a $comment (no $end): the capture is cut off "
                            "there; the 3 whole words before it are printed.\n");

    const CliRun json = cli.run({"decode", file, "--json"});
    EXPECT_EQ(json.status, 1);
    // The message goes to standard error in the same words for both forms, so standard output
    // stays a JSON document that can be parsed.
    EXPECT_EQ(json.err, text.err);
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    // Written a word at a time, laid out as the whole document would be.
    EXPECT_EQ(json.out, parsed.dump(2) + "\n");
    EXPECT_EQ(parsed["words"].size(), 3u);
    EXPECT_EQ(parsed["word_count"], 3);
    // The JSON has the place and the reason of the cut without the rest of the message, so a
    // reader of the JSON alone can tell that words may be missing.
    EXPECT_EQ(parsed["cut"], where + ": the file ends inside a $comment (no $end)");
}

// A pipe can't be read twice as a file is: its words are kept between counting and printing,
// and the report is the same as the file's.
TEST(Decode, ACaptureFromAPipeGivesTheSameReportAsTheFile)
{
    TempDir dir;
    const std::string file = dir.file("send.vcd");
    const std::string pipe = dir.file("pipe.vcd");
    CliFixture cli;
    ASSERT_EQ(
        cli.run({"send", "--chip", "lmx2326", "--virtual", "--pause-ms", "0", "--capture", file})
            .status,
        0);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "JSON" : "text");
        // Opening a FIFO to write waits until someone opens it to read, so the writer needs a
        // thread of its own beside the run. It also means that join comes back only if decode
        // opens the pipe.
        std::thread writer([&] { std::ofstream(pipe) << readAll(file); });
        std::vector<std::string> arguments{"decode", pipe};
        if (json)
            arguments.push_back("--json");
        const CliRun fromPipe = cli.run(arguments);
        writer.join();
        // Only the path is exchanged, so both runs have the same options, --json included.
        arguments[1] = file;
        // Not const, because the file's name in its output is replaced by the pipe's below. The
        // search goes on one character after each replacement; the pipe's name doesn't contain the
        // file's, so a replaced name isn't found again.
        CliRun fromFile = cli.run(arguments);
        EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
        // The same but for the name of the file.
        for (std::size_t at = fromFile.out.find(file); at != std::string::npos;
             at = fromFile.out.find(file, at + 1))
            fromFile.out.replace(at, file.size(), pipe);
        EXPECT_EQ(fromPipe.out, fromFile.out);
    }
}

TEST(Decode, AFileThatIsNoCaptureNamesTheLineWhereReadingStopped)
{
    TempDir dir;
    const std::string file = dir.file("notes.vcd");
    std::ofstream(file) << "$timescale 1 us $end\n$var wire 1 ! clk $end\n"
                           "$enddefinitions $end\n#0\n1!\nhello\n";
    CliFixture cli;
    const CliRun run = cli.run({"decode", file});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(file + ":3: the capture has no 1-bit wire named 'data'"),
              std::string::npos)
        << run.err;
}

} // namespace
