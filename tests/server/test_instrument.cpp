// The server's language run in-process on recording links: commands, queries and chained units
// in their long and short forms and any case, units and MIN/MAX/DEF, the errors with their
// standard numbers, the status registers and the error queue as IEEE 488.2 and SCPI lay them
// out, the self-test, what each command sends and where a sweep or a hop leaves the board, the
// lock between two clients, and a long send that holds up only the client that asked.

#include "links/LinkFactory.h"
#include "server/serverfixture.h"

#include "cli/Report.h"
#include "cli/Runner.h"
#include "convert/PortIO.h"
#include "dialogs/versioninfo.h"
#include "server/Scpi.h"
#include "sim/VirtualBoard.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace {

using Server::Instrument;

// A line sent `times` times.
std::vector<std::string> repeated(std::size_t times, const std::string& line)
{
    return std::vector<std::string>(times, line);
}
std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}
std::vector<int> joined(std::vector<int> first, const std::vector<int>& then)
{
    first.insert(first.end(), then.begin(), then.end());
    return first;
}

// The numbers of the entries of an error queue.
std::vector<int> codesOf(const std::vector<std::string>& entries)
{
    std::vector<int> codes;
    codes.reserve(entries.size());
    for (const std::string& entry : entries)
        codes.push_back(std::stoi(entry));
    return codes;
}

// ---- a line and its answer ---------------------------------------------------------------

struct LineCase {
    const char* name;
    std::vector<std::string> lines; // sent in order by one client
    std::string response;           // the last line's answer
    std::vector<int> errors;        // the queue's numbers afterwards, oldest first
};

class Lines : public testing::TestWithParam<LineCase> {};

TEST_P(Lines, AnswerAndQueueTheirErrors)
{
    const LineCase& c = GetParam();
    InstrumentFixture fixture;
    const Instrument::ClientId client = fixture.instrument->connect();
    std::string response;
    for (const std::string& line : c.lines)
        response = fixture.run(client, line);
    EXPECT_EQ(response, c.response);
    EXPECT_EQ(codesOf(fixture.errors(client)), c.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Server, Lines,
    testing::Values(
        // The forms of a header.
        LineCase{"LongFormInAnyCase",
                 {"Source:Frequency:Cw 760 MHZ", "frequency?"},
                 "7.600000000E+08",
                 {}},
        LineCase{"ShortFormsAndOptionalParts",
                 {"sour:freq:cw 761mhz", "FREQ?", ":SOUR:FREQ?"},
                 "7.610000000E+08",
                 {}},
        LineCase{"NeitherFormCutElsewhere", {"FREQU 760 MHZ"}, "", {-113}},
        // Units and their prefixes; a plain number is in hertz.
        LineCase{"GigahertzDecimal", {"FREQ 0.762 GHZ;FREQ?"}, "7.620000000E+08", {}},
        LineCase{"Kilohertz", {"FREQ 763000 KHZ;FREQ?"}, "7.630000000E+08", {}},
        LineCase{"PlainHertzWithExponent", {"FREQ 7.64E8;FREQ?"}, "7.640000000E+08", {}},
        LineCase{"SuffixInLowerCase", {"FREQ 765 mhz;FREQ?"}, "7.650000000E+08", {}},
        LineCase{"ReferenceInMegahertz", {"ROSC:FREQ 20 MHZ;ROSC:FREQ?"}, "2.000000000E+07", {}},
        LineCase{"SpacingInKilohertz", {"FREQ:SPAC 200 KHZ;FREQ:SPAC?"}, "2.000000000E+05", {}},
        // MIN, MAX and DEF where they mean something.
        LineCase{"FrequencyDefaultIsTheStartValue",
                 {"FREQ 800 MHZ", "FREQ DEF;FREQ?"},
                 "7.500000000E+08",
                 {}},
        LineCase{"FrequencyMaximumIsTheChipsInput", {"FREQ MAX;FREQ?"}, "4.000000000E+09", {}},
        LineCase{"FrequencyLimitsAsQueries",
                 {"FREQ? MIN;FREQ? MAXIMUM"},
                 "2.000000000E+08;4.000000000E+09",
                 {}},
        LineCase{"PrescalerLimits", {"PRESC MIN;PRESC?;PRESC MAX;PRESC?"}, "8;64", {}},
        LineCase{"NoMinimumForAReference", {"ROSC:FREQ MIN"}, "", {-224}},
        // Chained units: SCPI's tree rule, and the common commands between.
        LineCase{"TreeRuleAfterACompoundHeader", {"SYST:LOCK:REQ?;REL;:SYST:ERR:COUN?"}, "1;0", {}},
        LineCase{"CommonCommandsBetweenUnits",
                 {"FREQ 770 MHZ;*OPC?;FREQ?;*ESR?"},
                 "1;7.700000000E+08;0",
                 {}},
        LineCase{"AnErrorDoesntStopTheNextUnit", {"FOO;FREQ?"}, "7.500000000E+08", {-113}},
        LineCase{"TrailingSemicolon", {"FREQ?;"}, "7.500000000E+08", {}},
        // The dividers: the plan runs from them.
        LineCase{"DividersSetTheOutput",
                 {"DIV:R 50;DIV:B 380;DIV:A 0;DIV:R?;FREQ?"},
                 "50;3.040000000E+08",
                 {}},
        // Register fields by their datasheet names.
        LineCase{"FieldByMeaning",
                 {"REG:FIEL \"Muxout control\",\"digital lock detect\";REG:FIEL? 'muxout control'"},
                 "1",
                 {}},
        LineCase{
            "FieldByNumber", {"REG:FIEL 'Muxout control',#H4;REG:FIEL? 'Muxout control'"}, "4", {}},
        // The query reads any field of the words, also those a setting or the plan sets.
        LineCase{"FieldsOfTheSettingsAndThePlanAreRead",
                 {"DIV:R 50;REG:FIEL? 'R counter';REG:FIEL? 'current setting 1';REG:FIEL? "
                  "'Prescaler';REG:FIEL? 'N counter latch: control'"},
                 "50;7;1;1",
                 {}},
        LineCase{"AFieldOfTwoLatchesIsReadWithItsLatch",
                 {"REG:FIEL? 'Reserved'", "REG:FIEL? 'reference: Reserved'"},
                 "0",
                 {-224}},
        // The chip's settings that no other command sets, by their keys.
        LineCase{"SettingsReadBackAsTheirOptionsTakeThem",
                 {"SETT 'fastlock',1;SETT? 'FASTLOCK';SETT 'cp-current2',5;SETT? 'cp-current2'"},
                 "1;5",
                 {}},
        LineCase{"NoSuchSetting", {"SETT 'output',5", "SETT? 'link'"}, "", {-224, -224}},
        LineCase{"SettingOutsideItsList",
                 {"SETT 'cp-current1',9", "SETT 'fastlock',2"},
                 "",
                 {-222, -222}},
        // The errors and their standard numbers.
        LineCase{"UnknownHeader", {"FOO:BAR 3"}, "", {-113}},
        LineCase{"QueryOfACommandOnly", {"*RST?"}, "", {-113}},
        LineCase{"MissingParameter", {"FREQ"}, "", {-109}},
        LineCase{"ParameterNotAllowed", {"FREQ 1 GHZ,2 GHZ", "*IDN? 1"}, "", {-108, -108}},
        // A query takes what its query takes, not what its command takes.
        LineCase{"QueryWithTheCommandsParameter", {"INST? board", "*ESE? 3"}, "", {-108, -108}},
        LineCase{"FrequencyQueryTakesALimitNotAFrequency",
                 {"FREQ? 1", "FREQ? 760 MHZ", "FREQ? 'MAX'"},
                 "",
                 {-104, -104, -104}},
        LineCase{"EventEnableHasEightBits", {"*ESE 256", "*ESE 255;*ESE?"}, "255", {-222}},
        LineCase{"StringForANumber", {"FREQ 'fast'"}, "", {-104}},
        LineCase{"WordForANumber", {"FREQ FAST"}, "", {-104}},
        LineCase{
            "SyntaxOfAParameter", {"FREQ (760)", "FREQ 7 6", "FREQ 1,"}, "", {-102, -102, -102}},
        LineCase{"SyntaxOfAHeader", {"FREQ:", "FREQ:?", "*"}, "", {-102, -102, -102}},
        LineCase{"UnknownUnit", {"FREQ 760 PARSEC", "FREQ 1 S"}, "", {-131, -131}},
        LineCase{"UnitOnAPlainNumber", {"DIV:R 50 HZ"}, "", {-138}},
        // What the plan refuses of the command line's --output, and only that.
        LineCase{"OutputsThePlanRefuses",
                 {"FREQ 9 GHZ", "FREQ -1 MHZ", "FREQ 99999999999999999999999999"},
                 "",
                 {-222, -222, -222}},
        LineCase{"OutputOutsideTheChipsRangeIsSentAsTheCommandLineSendsIt",
                 {"FREQ 100 MHZ;FREQ?"},
                 "1.000000000E+08",
                 {}},
        LineCase{"ExponentTooLarge", {"FREQ 1E99999"}, "", {-123}},
        // A frequency is checked as the plan reads it: to three decimals of MHz or kHz.
        LineCase{"OutputReadToThreeDecimalsAtTheTop",
                 {"FREQ 4000.0001 MHZ;FREQ?"},
                 "4.000000000E+09",
                 {}},
        LineCase{"SpacingOrReferenceOfZeroIsPlannedAsTheCommandLinePlansIt",
                 {"FREQ:SPAC 0.1 HZ", "ROSC:FREQ 0", "FREQ:SPAC?;ROSC:FREQ?"},
                 "0.000000000E+00;0.000000000E+00",
                 {}},
        LineCase{"SweepWithoutAStep", {"INIT:SWE 760 MHZ,770 MHZ,0 HZ;*OPC?"}, "1", {-222}},
        LineCase{"HopOfOneFrequency", {"INIT:HOP 760 MHZ;*OPC?"}, "1", {-109}},
        LineCase{"NotAWholeNumber", {"DIV:R 12.5"}, "", {-224}},
        LineCase{"NoSuchField", {"REG:FIEL 'Flux capacitor',1"}, "", {-224}},
        LineCase{"FieldValueThatDoesntFit", {"REG:FIEL 'Muxout control',99"}, "", {-224}},
        LineCase{"NoSuchBoard", {"INST:SEL nowhere"}, "", {-224}},
        LineCase{"UnterminatedString", {"REG:FIEL 'Muxout control,1;*IDN?"}, "", {-151}},
        LineCase{"ControlCharacter", {std::string("FREQ\x01 1 GHZ")}, "", {-101}},
        LineCase{"LockDetectNotReadable", {"LOCK?"}, "", {-241}},
        // The status registers follow the errors.
        LineCase{
            "EventStatusHoldsTheErrorKinds", {"FOO;FREQ 9 GHZ;*ESR?;*ESR?"}, "48;0", {-113, -222}},
        LineCase{"StatusByteSaysAnErrorWaitsAndReadingItClearsNothing",
                 {"FOO", "*STB?", "*STB?"},
                 "4",
                 {-113}},
        LineCase{"StatusByteSaysAnAnswerWaitsBeforeIt", {"FREQ?;*STB?"}, "7.500000000E+08;16", {}},
        LineCase{"StatusByteSummarizesTheEnabledEvents", {"*ESE 32;FOO", "*STB?"}, "36", {-113}},
        LineCase{"ServiceRequestEnableSetsTheMasterSummary",
                 {"FOO", "*SRE 4;*STB?", "*SRE 16;*STB?"},
                 "4",
                 {-113}},
        LineCase{"ServiceRequestEnableLeavesOutItsOwnBit",
                 {"*SRE 256", "*SRE 255;*SRE?"},
                 "191",
                 {-222}},
        LineCase{
            "ClearStatusEmptiesTheQueue", {"FOO", "*CLS;*STB?;SYST:ERR?"}, "0;0,\"No error\"", {}},
        LineCase{"QueueOverflowKeepsTheOldest", repeated(25, "FOO"), "",
                 joined(std::vector<int>(19, -113), {-350})},
        LineCase{"QueueOfItsSizeDoesntOverflow", repeated(20, "FOO"), "",
                 std::vector<int>(20, -113)},
        LineCase{"QueueTakesErrorsAgainOnceRead", joined(repeated(21, "FOO"), {"SYST:ERR?", "FOO"}),
                 "", joined(std::vector<int>(18, -113), {-350, -113})},
        LineCase{"SelfTestOfABoardThatReadsNothingBack", {"*TST?"}, "0", {}}),
    caseName);

// A board named "board" on the virtual board, whose chip is the adf4113 of its settings; and the
// virtual board, to read what the chip received.
struct OnVirtualBoard {
    std::shared_ptr<MadeLink> made;
    Server::BoardSetup board;
};
OnVirtualBoard onVirtualBoard()
{
    const Settings::Resolved setting =
        settingOf({{"chip", "adf4113"}, {"pause-ms", "0"}, {"link", "virtual"}});
    LinkSystems systems;
    systems.boardSleeper = [](int) {};
    auto made = std::make_shared<MadeLink>(makeBoardLink(setting.link, setting.port, systems));
    made->virtualBoard->setChip(setting.row);
    return {made, {"board", setting, std::shared_ptr<BoardLink>(made, made->link.get())}};
}

// LOCK? reads MUXOUT through the board's own link, on the board's thread: the virtual board's
// chip locks at its start values, and MUXOUT set to DGND reads low.
TEST(Server, LockReadsMuxoutThroughTheBoardsLink)
{
    InstrumentFixture fixture({onVirtualBoard().board});
    const Instrument::ClientId client = fixture.instrument->connect();
    EXPECT_EQ(fixture.run(client, "INIT;LOCK?"), "1");
    EXPECT_EQ(fixture.run(client, "REG:FIEL 'Muxout control',7;INIT;LOCK?"), "0");
    EXPECT_TRUE(fixture.errors(client).empty());
}

// LOCK? is a query: another client's, while a sweep runs, reads once the sweep is done and
// leaves every step of it sent.
TEST(Server, LockDetectLeavesASweepToItsEnd)
{
    const auto [made, board] = onVirtualBoard();
    InstrumentFixture fixture({board});
    const Instrument::ClientId a = fixture.instrument->connect();
    const Instrument::ClientId b = fixture.instrument->connect();
    EXPECT_EQ(fixture.run(a, "SYST:LOCK:REQ?;:INIT:SWE 760 MHZ,760.2 MHZ,50 KHZ,10 MS"), "1");
    EXPECT_EQ(fixture.run(b, "LOCK?"), "1");
    EXPECT_EQ(fixture.run(a, "*OPC?"), "1");
    EXPECT_EQ(made->virtualBoard->words().size(), 7U) << "three words, then four steps' N words";
    EXPECT_TRUE(fixture.errors(a).empty());
    EXPECT_TRUE(fixture.errors(b).empty());
}

// *TST? is verify's wiring check: on the virtual board it passes and leaves the board's own
// setting sent fully last; an input stuck low fails it with what that means.
TEST(Server, SelfTestIsTheWiringCheckThroughMuxout)
{
    {
        const auto [made, board] = onVirtualBoard();
        InstrumentFixture fixture({board});
        const Instrument::ClientId client = fixture.instrument->connect();
        EXPECT_EQ(fixture.run(client, "FREQ:SPAC 200 KHZ;*TST?"), "0");
        EXPECT_TRUE(fixture.errors(client).empty());
        const std::vector<std::string> received = made->virtualBoard->words();
        ASSERT_EQ(received.size(), 12U) << "MUXOUT high, low, lock detect, then the setting";
        const Settings::Resolved setting = settingOf(
            {{"chip", "adf4113"}, {"pause-ms", "0"}, {"link", "virtual"}, {"channel", "200"}});
        EXPECT_EQ(std::vector<std::string>(received.end() - 3, received.end()),
                  Runner::wordsOf(setting, false));
    }
    {
        // A link whose MUXOUT input reads low whatever the chip does.
        struct StuckLow : BoardLink {
            std::shared_ptr<BoardLink> wires = boardLinkOver(std::make_shared<RecordingLink>());
            Wires* wiresAt(std::int32_t address) override { return wires->wiresAt(address); }
            std::optional<bool> readMuxout(std::int32_t) override { return false; }
        };
        InstrumentFixture fixture({{"board", settingOf({{"chip", "adf4113"}, {"pause-ms", "0"}}),
                                    std::make_shared<StuckLow>()}});
        const Instrument::ClientId client = fixture.instrument->connect();
        EXPECT_EQ(fixture.run(client, "*TST?"), "1");
        const std::vector<std::string> errors = fixture.errors(client);
        ASSERT_EQ(errors.size(), 1U);
        EXPECT_TRUE(errors[0].starts_with("-330,\"Self-test failed; the board 'board': The input "
                                          "never changed"))
            << errors[0];
    }
}

TEST(Server, ErrorEntriesSayWhatWentWrong)
{
    InstrumentFixture fixture;
    const Instrument::ClientId client = fixture.instrument->connect();
    fixture.run(client, "FREQ 9 GHZ;LOCK?;REG:FIEL 'Flux capacitor',1;ROSC:FREQ 2E12;INIT:SWE "
                        "760 MHZ,760.5 MHZ,1 MHZ");
    const std::vector<std::string> errors = fixture.errors(client);
    ASSERT_EQ(errors.size(), 5U);
    EXPECT_EQ(errors[0], "-222,\"Data out of range; [SOURce:]FREQuency[:CW]: the frequency plan "
                         "for 9000 MHz: B counter = 11250 doesn't fit the 13-bit B counter (0 to "
                         "8191); choose a wider channel spacing or a larger prescaler\"");
    EXPECT_NE(errors[1].find("can't read MUXOUT"), std::string::npos) << errors[1];
    EXPECT_NE(errors[2].find("Muxout control"), std::string::npos)
        << "an unknown field lists the chip's fields: " << errors[2];
    EXPECT_EQ(errors[3], "-222,\"Data out of range; the frequency plan: R counter = 40000000 "
                         "doesn't fit the 14-bit R counter (0 to 16383); choose a wider channel "
                         "spacing or a lower reference\"");
    EXPECT_EQ(errors[4],
              "-222,\"Data out of range; INITiate:SWEep: its step: 1000.000 kHz is longer "
              "than the span from 760 to 760.5 MHz (500 kHz): the sweep would never "
              "leave 760 MHz; give a step of at most the span\"")
        << "a sweep's values are named as a client gives them, not as the command line's options";
}

// A field that a setting or the plan sets is refused with what sets it over SCPI, not with
// the command line's option.
TEST(Server, AFieldSetElsewhereIsRefusedInTheServersTerms)
{
    struct Case {
        const char* line;
        const char* entry;
    };
    for (const Case& c : std::vector<Case>{
             {"REG:FIEL 'R counter',5",
              "-224,\"Illegal parameter value; 'R counter' is set by the frequency plan: set it "
              "with DIVider:R\""},
             {"REG:FIEL 'prescaler',1",
              "-224,\"Illegal parameter value; 'Prescaler' is set by the frequency plan: set it "
              "with PRESCaler\""},
             {"REG:FIEL 'Current setting 1',3",
              "-224,\"Illegal parameter value; 'Current setting 1' is set by a setting: set it "
              "with SETTing 'cp-current1',<value>\""},
         }) {
        InstrumentFixture fixture;
        const Instrument::ClientId client = fixture.instrument->connect();
        fixture.run(client, c.line);
        EXPECT_EQ(fixture.errors(client), std::vector<std::string>{c.entry}) << c.line;
    }
}

TEST(Server, IdentifiesTheBoardAndTheProgram)
{
    InstrumentFixture fixture(
        {{"lab1", settingOf({{"chip", "lmx2326"}, {"pause-ms", "0"}}), nullptr},
         {"lab2", settingOf({{"chip", "adf4113"}, {"pause-ms", "0"}}), nullptr}});
    const Instrument::ClientId client = fixture.instrument->connect();
    const std::string version(versioninfo::programVersion());
    EXPECT_EQ(fixture.run(client, "*IDN?;INST:CAT?;INST?"),
              "demoboard,lmx2326,lab1," + version + ";\"lab1\",\"lab2\";\"lab1\"");
    EXPECT_EQ(fixture.run(client, "INST lab2;*IDN?;INST:SEL?"),
              "demoboard,adf4113,lab2," + version + ";\"lab2\"");
}

// ---- what reaches the board --------------------------------------------------------------

std::vector<std::string> hexOf(const std::vector<std::string>& words)
{
    std::vector<std::string> hex;
    hex.reserve(words.size());
    for (const std::string& word : words)
        hex.push_back(PortIO::binToHex(word));
    return hex;
}

TEST(Server, FrequencySendsTheNWordAloneAndInitiateAllThree)
{
    InstrumentFixture fixture;
    const Instrument::ClientId client = fixture.instrument->connect();
    const Settings::Resolved at760 =
        settingOf({{"chip", "adf4113"}, {"pause-ms", "0"}, {"output", "760"}});

    EXPECT_EQ(fixture.run(client, "FREQ 760 MHZ;*OPC?"), "1");
    EXPECT_EQ(fixture.wordsSent(), Runner::wordsOf(at760, true)) << "as Update Freq";
    fixture.links[0]->clear();

    EXPECT_EQ(fixture.run(client, "ROSC:FREQ 10 MHZ;FREQ:SPAC 50 KHZ;PRESC 16;REG:FIEL "
                                  "'Muxout control',1"),
              "");
    EXPECT_TRUE(fixture.wordsSent().empty()) << "settings alone send nothing";

    fixture.run(client, "INIT");
    const Settings::Resolved withField = settingOf({{"chip", "adf4113"},
                                                    {"pause-ms", "0"},
                                                    {"output", "760"},
                                                    {Settings::fieldKey("Muxout control"), "1"}});
    EXPECT_EQ(fixture.wordsSent(), Runner::wordsOf(withField, false)) << "as Send Lock Details";
    std::string expected;
    for (const std::string& hex : hexOf(Runner::wordsOf(withField, false)))
        expected += (expected.empty() ? "#H" : ",#H") + hex;
    EXPECT_EQ(fixture.run(client, "REG:WORD?"), expected);
    EXPECT_TRUE(fixture.errors(client).empty());
}

// However a value is written, the server plans the same text the command line would and so
// sends its words and says its warnings: REG:WARN? answers them as words' Warning: lines, the
// plan's and then those of what the chip makes of the words. What the command line takes with
// a warning (a spacing or a reference of 0, an output below the chip's range) the server takes
// too.
TEST(Server, WordsAndWarningsAreTheCommandLinesForTheSameValue)
{
    struct Case {
        const char* line;
        std::pair<std::string, std::string> option; // the command line's for the same value
    };
    for (const Case& c : std::vector<Case>{
             {"FREQ 760.0004 MHZ", {"output", "760.0004"}},
             {"FREQ 7.600004E8", {"output", "760.0004"}},
             {"FREQ 760000.4 KHZ", {"output", "760.0004"}},
             {"FREQ 4000.0001 MHZ", {"output", "4000.0001"}},
             {"FREQ 760.2 MHZ", {"output", "760.2"}},
             {"ROSC:FREQ 10000.4E3", {"ref", "10.0004"}},
             {"FREQ:SPAC 12500.4 HZ", {"channel", "12.5004"}},
             {"DIV:B 2", {"b", "2"}},
             {"FREQ:SPAC 0", {"channel", "0"}},
             {"ROSC:FREQ 0", {"ref", "0"}},
             {"ROSC:FREQ -10 MHZ", {"ref", "-10"}},
             {"FREQ 100 MHZ", {"output", "100"}},
             {"SETT 'cp-current1',3", {"cp-current1", "3"}},
             {"SETT 'anti-backlash',2", {"anti-backlash", "2"}},
             {"SETT 'fastlock',ON", {"fastlock", "on"}},
             {"SETT 'fastlock-mode',2", {"fastlock-mode", "2"}},
         }) {
        InstrumentFixture fixture;
        const Instrument::ClientId client = fixture.instrument->connect();
        fixture.run(client, c.line);
        const Settings::Resolved expected =
            settingOf({{"chip", "adf4113"}, {"pause-ms", "0"}, c.option});
        std::string words;
        for (const std::string& hex : hexOf(Runner::wordsOf(expected, false)))
            words += (words.empty() ? "#H" : ",#H") + hex;
        std::vector<std::string> all = expected.notes;
        for (const std::string& warning :
             Report::settingSynthesis(expected, Runner::wordsOf(expected, false)).warnings)
            all.push_back(warning);
        std::string warnings;
        for (const std::string& warning : all)
            warnings += (warnings.empty() ? "\"" : ",\"") + warning + "\"";
        EXPECT_EQ(fixture.run(client, "REG:WORD?"), words) << c.line;
        EXPECT_EQ(fixture.run(client, "REG:WARN?"), warnings.empty() ? "\"\"" : warnings) << c.line;
        EXPECT_TRUE(fixture.errors(client).empty()) << c.line;
    }
}

TEST(Server, ASweepRunsOnAndAbortStopsAHopBetweenTwoWords)
{
    InstrumentFixture fixture;
    const Instrument::ClientId client = fixture.instrument->connect();
    EXPECT_EQ(fixture.run(client, "INIT:SWE 760 MHZ,760.1 MHZ,50 KHZ;*OPC?"), "1");
    const Settings::Resolved base = settingOf({{"chip", "adf4113"}, {"pause-ms", "0"}});
    std::vector<std::string> expected =
        Runner::wordsOf(Settings::withOutput(base, "760.000"), false);
    expected.push_back(Runner::wordsOf(Settings::withOutput(base, "760.050"), true).front());
    expected.push_back(Runner::wordsOf(Settings::withOutput(base, "760.100"), true).front());
    EXPECT_EQ(fixture.wordsSent(), expected);
    EXPECT_EQ(fixture.run(client, "FREQ?"), "7.601000000E+08");
    fixture.links[0]->clear();

    // A hop without a count runs until ABORt; the client goes on meanwhile.
    EXPECT_EQ(fixture.run(client, "INIT:HOP 760 MHZ,770 MHZ,1 MS;*IDN?").substr(0, 9), "demoboard");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(fixture.run(client, "ABOR;*OPC?"), "1");
    const std::vector<std::string> sent = fixture.wordsSent();
    ASSERT_GE(sent.size(), 4U) << "the first hop fully, then N words";
    const std::string n760 = Runner::wordsOf(Settings::withOutput(base, "760"), true).front();
    const std::string n770 = Runner::wordsOf(Settings::withOutput(base, "770"), true).front();
    for (std::size_t i = 3; i < sent.size(); ++i)
        EXPECT_EQ(sent[i], i % 2 == 0 ? n760 : n770) << "hop word " << i << " whole and in turn";
    fixture.links[0]->clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(fixture.links[0]->events().empty()) << "nothing after ABORt";
    EXPECT_TRUE(fixture.errors(client).empty());
}

// Once a sweep or a hop has ended, FREQ? answers where it left the board: ABORt returns once
// the sweep has stopped, at its last step sent whole (the setting before it when no step was);
// a send that stops a run sends the board's setting, which then stands; a hop ends at its last
// hop.
TEST(Server, FrequencyAfterASweepOrAHopIsWhereItEnded)
{
    struct Case {
        const char* run; // started, and its answer
        const char* running;
        std::size_t wordsBefore; // the line after it comes while the run sends the last of these
        const char* then;        // and its answer
        const char* answer;
    };
    for (const Case& c : {
             Case{"INIT:SWE 760 MHZ,770 MHZ,1 MHZ;FREQ?", "7.700000000E+08", 4, "ABOR;FREQ?",
                  "7.610000000E+08"},
             Case{"INIT:SWE 760 MHZ,770 MHZ,1 MHZ;FREQ?", "7.700000000E+08", 0, "ABOR;FREQ?",
                  "7.500000000E+08"},
             Case{"INIT:HOP 760 MHZ,770 MHZ,0;FREQ?", "7.500000000E+08", 4, "INIT;*OPC?;FREQ?",
                  "1;7.500000000E+08"},
         }) {
        auto gate = std::make_shared<HeldLink>(c.wordsBefore);
        InstrumentFixture fixture(
            {{"board", settingOf({{"chip", "adf4113"}, {"pause-ms", "0"}}), boardLinkOver(gate)}});
        const Instrument::ClientId client = fixture.instrument->connect();
        EXPECT_EQ(fixture.run(client, c.run), c.running) << c.run;
        gate->waitUntilReached();
        bool done = false;
        std::string response;
        fixture.instrument->execute(client, c.then, [&](std::string r) {
            response = std::move(r);
            done = true;
        });
        gate->open();
        fixture.loop.runUntil([&] { return done; });
        EXPECT_EQ(response, c.answer)
            << c.run << ", then " << c.then << " after " << c.wordsBefore << " words";
        EXPECT_TRUE(fixture.errors(client).empty());
    }
    InstrumentFixture fixture;
    const Instrument::ClientId client = fixture.instrument->connect();
    EXPECT_EQ(fixture.run(client, "INIT:HOP 760 MHZ,770 MHZ,0,2;*OPC?;FREQ?"), "1;7.700000000E+08");
    EXPECT_EQ(fixture.run(client, "INIT:HOP 760 MHZ,770 MHZ,0,3;*OPC?;FREQ?"), "1;7.600000000E+08");
    EXPECT_EQ(fixture.run(client, "INIT:HOP 760 MHZ,770 MHZ,0,3;FREQ 800 MHZ;*OPC?;FREQ?"),
              "1;8.000000000E+08")
        << "a frequency set after the hop started stands";
}

TEST(Server, AFailingLinkLandsInTheQueue)
{
    InstrumentFixture fixture;
    const Instrument::ClientId client = fixture.instrument->connect();
    fixture.links[0]->failOnWrite(3, "There is no parallel port at address 0x378.");
    EXPECT_EQ(fixture.run(client, "INIT;*OPC?"), "1");
    const std::vector<std::string> errors = fixture.errors(client);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_TRUE(errors[0].starts_with("-240,\"Hardware error; Word 1 of 3")) << errors[0];
    EXPECT_NE(errors[0].find("no parallel port"), std::string::npos) << errors[0];
}

// ---- two clients -------------------------------------------------------------------------

TEST(Server, ABoardLockedByOneClientRefusesAnothersChangesButAnswersItsQueries)
{
    InstrumentFixture fixture;
    const Instrument::ClientId a = fixture.instrument->connect();
    const Instrument::ClientId b = fixture.instrument->connect();
    EXPECT_EQ(fixture.run(a, "SYST:LOCK:REQ?"), "1");
    EXPECT_EQ(fixture.run(a, "SYST:LOCK:REQ?"), "1") << "asked again by its holder";
    EXPECT_EQ(fixture.run(b, "SYST:LOCK:REQ?"), "0");
    fixture.run(a, "FREQ 760 MHZ");
    for (const char* change :
         {"FREQ 800 MHZ", "INIT", "*RST", "DIV:R 20", "ABOR", "REG:FIEL 'Muxout control',1",
          "SETT 'cp-current1',1", "*TST?", "SYST:LOCK:REL"})
        fixture.run(b, change);
    const std::vector<std::string> refused = fixture.errors(b);
    EXPECT_EQ(codesOf(refused), std::vector<int>(8, -203)) << "releasing another's lock is a no-op";
    ASSERT_EQ(refused.size(), 8U);
    EXPECT_NE(refused[0].find("locked by another client"), std::string::npos) << refused[0];
    EXPECT_NE(refused[7].find("'*TST?' sends to the board 'board', which is locked"),
              std::string::npos)
        << "a query that is refused says why: " << refused[7];
    EXPECT_EQ(fixture.run(b, "FREQ?;REG:WORD?").substr(0, 15), "7.600000000E+08");
    EXPECT_TRUE(fixture.errors(b).empty()) << fixture.errors(b).front();
    EXPECT_EQ(fixture.wordsSent().size(), 1U) << "only the holder's N word";

    fixture.instrument->disconnect(a);
    EXPECT_EQ(fixture.run(b, "SYST:LOCK:REQ?;REL;REQ?"), "1;1") << "a client gone lets go";
    fixture.run(b, "SYST:LOCK:REL");
    const Instrument::ClientId c = fixture.instrument->connect();
    EXPECT_EQ(fixture.run(c, "SYST:LOCK:REQ?"), "1") << "released";
}

// A board whose words wait at a gate, and two clients: a's line is held there until the gate
// opens, while b is served.
struct GatedBoard {
    std::shared_ptr<HeldLink> gate = std::make_shared<HeldLink>();
    InstrumentFixture fixture{
        {{"board", settingOf({{"chip", "adf4113"}, {"pause-ms", "0"}}), boardLinkOver(gate)}}};
    Instrument::ClientId a = fixture.instrument->connect();
    Instrument::ClientId b = fixture.instrument->connect();
    bool aDone = false;
    std::string aResponse;

    // Runs a's line up to the gate.
    void startA(const std::string& line)
    {
        fixture.instrument->execute(a, line, [this](std::string r) {
            aResponse = std::move(r);
            aDone = true;
        });
        gate->waitUntilReached();
    }
    // Opens the gate and waits for a's answer.
    void finishA()
    {
        gate->open();
        fixture.loop.runUntil([this] { return aDone; });
    }
};

TEST(Server, ALongSendHoldsUpOnlyTheClientThatAsked)
{
    GatedBoard board;
    board.startA("FREQ 760 MHZ;FREQ?");
    EXPECT_FALSE(board.aDone) << "the sender waits for its words";
    EXPECT_EQ(board.fixture.run(board.b, "FREQ?;*IDN?").substr(0, 16), "7.600000000E+08;")
        << "another client is answered meanwhile";
    board.finishA();
    EXPECT_EQ(board.aResponse, "7.600000000E+08");
    EXPECT_EQ(decodeWords(board.gate->events(), 0x378).size(), 1U);
}

// ABORt and *RST stop a sweep or a hop; another client's full programming on the wires goes
// on to its last word, and its sender hears no error.
TEST(Server, AbortOrResetByAnotherClientLeavesASendWhole)
{
    for (const char* stopping : {"ABOR", "*RST"}) {
        GatedBoard board;
        board.startA("INIT;*OPC?");
        board.fixture.run(board.b, stopping);
        board.finishA();
        EXPECT_EQ(board.aResponse, "1") << stopping;
        EXPECT_EQ(board.gate->words().size(), 3U) << stopping << " cut the programming short";
        const auto errors = board.fixture.errors(board.a);
        EXPECT_TRUE(errors.empty()) << stopping << ": " << errors.front();
        EXPECT_TRUE(board.fixture.errors(board.b).empty()) << stopping;
    }
}

// ---- the table of commands ---------------------------------------------------------------

TEST(Server, TheReadmeShowsTheTableOfCommands)
{
    std::ifstream file(std::string(PROJECT_SOURCE_DIR) + "/README.md");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find(Server::commandTableMarkdown()), std::string::npos)
        << "the README's table of commands should read:\n"
        << Server::commandTableMarkdown();
}

TEST(Server, HelpListsEveryCommandOfTheTable)
{
    InstrumentFixture fixture;
    const Instrument::ClientId client = fixture.instrument->connect();
    const std::string help = fixture.run(client, "HELP?");
    for (const Server::CommandInfo& info : Server::commands())
        EXPECT_NE(help.find("\"" + std::string(info.pattern)), std::string::npos) << info.pattern;
}

} // namespace
