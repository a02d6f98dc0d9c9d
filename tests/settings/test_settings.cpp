// The settings layer: the start values of each chip, how given settings lay on top of one
// another, and the settings file's errors, each naming the file, the line and the key.

#include "chips/ChipFamily.h"
#include "chips/FrequencyPlan.h"
#include "settings/SettingsFile.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using namespace Settings;

Value given(std::string text, std::string origin = "--test")
{
    return Value{std::move(text), std::move(origin)};
}

// ---- resolving -------------------------------------------------------------------------------

TEST(Resolve, WithoutSettingsAChipHasTheWindowsStartValues)
{
    for (const auto& [chip, index] : {std::pair{"adf4112", 0}, {"trf3270", 2}, {"lmx2326", 1}}) {
        Settings::Setup setup;
        setup.set(Key::chip, given(chip));
        const Resolved resolved = resolve(setup);
        EXPECT_EQ(resolved.chipIndex, index) << chip;
        const SynthFields& f = resolved.fields;
        const bool lmx = index == 1;
        EXPECT_EQ(f.cboAdvPresRatio, lmx ? "32" : "16") << chip;
        EXPECT_EQ(f.chkBasicFastlock, lmx) << chip;
        EXPECT_EQ(f.edtBasicFastlockCount, lmx ? "63" : "0") << chip;
        EXPECT_EQ(f.edtAdvRefDivision, "200") << chip;
        EXPECT_EQ(f.edtAdvTotalDivide, lmx ? "468" : "937") << chip;
        EXPECT_EQ(f.edAdvNumDivide, lmx ? "24" : "8") << chip;
        EXPECT_EQ(resolved.port, 0x378);
        EXPECT_EQ(resolved.pauseMs, 10);
    }
}

TEST(Resolve, PortsByTheDialogsRules)
{
    for (const auto& [text, address] :
         {std::pair{"LPT1", 0x378}, {"lpt2", 0x278}, {"0x3bc", 0x3BC}, {"3BC", 0x3BC}}) {
        Settings::Setup setup;
        setup.set(Key::port, given(text));
        EXPECT_EQ(resolve(setup).port, address) << text;
        EXPECT_EQ(portText(address), address == 0x378   ? "LPT1"
                                     : address == 0x278 ? "LPT2"
                                                        : "0x3BC");
    }
    for (const char* text : {"0", "2", "FFFFFFFF", "0x0x1", ""}) {
        Settings::Setup setup;
        setup.set(Key::port, given(text));
        EXPECT_THROW(resolve(setup), SettingError) << text;
    }
}

TEST(Resolve, AnOptionReplacesTheFilesValueAndTheOtherWayOfThePlan)
{
    Settings::Setup file;
    file.set(Key::chip, given("adf4110", "f:1"));
    file.set(Key::r, given("500", "f:2"));
    file.set(Key::b, given("100", "f:3"));
    file.set(Key::pauseMs, given("3", "f:4"));
    Settings::Setup options;
    options.set(Key::output, given("760"));
    options.set(Key::pauseMs, given("0"));

    const Settings::Setup merged = file.overriddenBy(options);
    EXPECT_EQ(merged.find(Key::r), nullptr);
    EXPECT_EQ(merged.find(Key::b), nullptr);
    EXPECT_EQ(merged.find(Key::pauseMs)->text, "0");
    const Resolved resolved = resolve(merged);
    EXPECT_FALSE(resolved.fromDividers);
    EXPECT_EQ(resolved.fields.edtAdvTotalDivide, "950");
    EXPECT_EQ(resolved.pauseMs, 0);

    // And the other way round: dividers beside a file of frequencies.
    Settings::Setup dividers;
    dividers.set(Key::b, given("937"));
    const Settings::Setup back = options.overriddenBy(dividers);
    EXPECT_EQ(back.find(Key::output), nullptr);
}

TEST(Resolve, TheSettingsGiveNoDirectionTwice)
{
    Settings::Setup setup;
    setup.set(Key::chip, given("adf4110"));
    setup.set(Key::output, given("760", "--output"));
    setup.set(Key::a, given("3", "--a"));
    try {
        resolve(setup);
        FAIL() << "resolved";
    } catch (const SettingError& error) {
        EXPECT_EQ(error.kind, SettingError::Kind::Usage);
        EXPECT_NE(std::string(error.what()).find("--output and --a"), std::string::npos)
            << error.what();
    }
}

// What the window would do with the same texts, step by step: the plan with the window's units.
TEST(Resolve, TheDividersRunThePlanAsTheDivisionPageDoes)
{
    Settings::Setup setup;
    setup.set(Key::chip, given("adf4110"));
    setup.set(Key::channel, given("30"));
    setup.set(Key::r, given("333"));
    setup.set(Key::a, given("20"));
    const Resolved resolved = resolve(setup);

    SynthFields window = ChipFamily::startFields(ChipFamily::Family::ADF4110);
    window.edtBasicChanFreq = "30";
    window.edtAdvRefDivision = "333";
    window.edAdvNumDivide = "20";
    FrequencyPlan::calcFromDividers(window);
    EXPECT_EQ(resolved.fields.edtBasicRefFreq, window.edtBasicRefFreq);
    EXPECT_EQ(resolved.fields.edtBasicOutputFreq, window.edtBasicOutputFreq);
    EXPECT_EQ(resolved.fields.edtBasicRefFreq, "9.990");
}

// A further step of a sweep or a hop keeps the reference divider of the step before and plans
// only B and A: the same fields, words and messages as the whole plan for that output.
struct NextOutputCase {
    const char* name;
    std::vector<std::pair<std::string_view, std::string>> settings;
    std::string first;
    std::string next;
};

class NextOutput : public testing::TestWithParam<NextOutputCase> {};

// The plan's dividers and words, or its message.
std::string planned(const std::function<Resolved()>& plan)
{
    try {
        const Resolved r = plan();
        const Latches words = ChipFamily::buildLatches(r.family, r.fields);
        return "R " + r.fields.edtAdvRefDivision + " B " + r.fields.edtAdvTotalDivide + " A " +
               r.fields.edAdvNumDivide + " output " + r.fields.edtBasicOutputFreq + " words " +
               words.initLatch + " " + words.referenceLatch + " " + words.nLatch;
    } catch (const SettingError& error) {
        return std::string("fails: ") + error.what();
    }
}

TEST_P(NextOutput, PlansAsTheWholePlanDoes)
{
    const NextOutputCase& c = GetParam();
    Settings::Setup setup;
    for (const auto& [key, text] : c.settings)
        setup.set(key, given(text));
    const Resolved base = resolve(setup);
    const std::string whole = planned([&] { return withOutput(base, c.next); });
    EXPECT_EQ(planned([&] { return withNextOutput(withOutput(base, c.first), c.next); }), whole);
    EXPECT_EQ(whole.starts_with("fails"),
              std::string_view(c.name).find("Fails") != std::string_view::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, NextOutput,
    testing::Values(
        NextOutputCase{"UpOneChannel", {{Key::chip, "adf4110"}}, "750", "750.050"},
        NextOutputCase{"FarDown", {{Key::chip, "lmx2326"}}, "760", "400.000"},
        NextOutputCase{"OwnReferenceAndChannel",
                       {{Key::chip, "adf4113"}, {Key::ref, "20"}, {Key::channel, "25"}},
                       "750",
                       "1751.025"},
        NextOutputCase{"SetUpFromTheDividers",
                       {{Key::chip, "adf4110"}, {Key::r, "200"}, {Key::b, "937"}, {Key::a, "8"}},
                       "750",
                       "760.000"},
        NextOutputCase{"FailsWhereBDoesntFit",
                       {{Key::chip, "adf4110"}, {Key::prescaler, "8"}},
                       "750",
                       "4000.000"},
        NextOutputCase{"FailsOnATextThatIsNoFrequency", {{Key::chip, "lmx2326"}}, "760", "7x0"}),
    caseName);

// ---- the settings file -----------------------------------------------------------------------

class SettingsFileTest : public testing::Test {
protected:
    std::string path = [] {
        char pattern[] = "/tmp/demoboard-settings-XXXXXX";
        return std::string(::mkdtemp(pattern)) + "/setup.toml";
    }();
    ~SettingsFileTest() override
    {
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());
    }
    void write(const std::string& text) { std::ofstream(path) << text; }
};

TEST_F(SettingsFileTest, ValuesOfTheirTypesBecomeTheWindowsTexts)
{
    write("chip = \"lmx2326\"\nref = 12.8\nchannel = 25\noutput = \"760.5\"\n"
          "fastlock = false\npause-ms = 0\nprescaler = 32\n");
    const Settings::Setup setup = readSettingsFile(path);
    EXPECT_EQ(setup.find(Key::ref)->text, "12.8");
    EXPECT_EQ(setup.find(Key::channel)->text, "25");
    EXPECT_EQ(setup.find(Key::fastlock)->text, "off");
    EXPECT_EQ(setup.find(Key::pauseMs)->text, "0");
    EXPECT_EQ(setup.find(Key::output)->origin, path + ":4: key 'output'");
    const Resolved resolved = resolve(setup);
    EXPECT_EQ(resolved.fields.edtAdvRefDivision, "512");
}

TEST_F(SettingsFileTest, WriteThenReadIsTheSameSetting)
{
    Settings::Setup setup;
    setup.set(Key::chip, given("adf4111"));
    setup.set(Key::output, given("1234.5"));
    setup.set(Key::cpCurrent2, given("2"));
    setup.set(Key::antiBacklash, given("3"));
    setup.set(Key::port, given("0x278"));
    const Resolved resolved = resolve(setup);
    writeSettingsFile(path, resolved);
    const Resolved back = resolve(readSettingsFile(path));
    EXPECT_EQ(back.chip, resolved.chip);
    EXPECT_EQ(back.port, resolved.port);
    EXPECT_EQ(back.pauseMs, resolved.pauseMs);
    EXPECT_EQ(ChipFamily::buildLatches(back.family, back.fields).initLatch,
              ChipFamily::buildLatches(resolved.family, resolved.fields).initLatch);
    EXPECT_EQ(ChipFamily::buildLatches(back.family, back.fields).referenceLatch,
              ChipFamily::buildLatches(resolved.family, resolved.fields).referenceLatch);
    EXPECT_EQ(ChipFamily::buildLatches(back.family, back.fields).nLatch,
              ChipFamily::buildLatches(resolved.family, resolved.fields).nLatch);
    EXPECT_FALSE(std::filesystem::exists(path + ".new"));
}

TEST_F(SettingsFileTest, EachLinkReadsBackAsTheSameLinkWithOrWithoutAChip)
{
    for (const char* link :
         {"parport", "virtual", "gpio:my \"adapter\":2:strobe=!17,d0=27,d5=22",
          "ftdi:0403:6014:FT9XYZ:strobe=0,d0=1,d5=!2", "ftdi:strobe=5,d0=6,d5=7"}) {
        SCOPED_TRACE(link);
        for (const bool withChip : {false, true}) {
            Settings::Setup setup;
            setup.set(Key::link, given(link));
            if (withChip)
                setup.set(Key::chip, given("lmx2326"));
            const Resolved resolved = resolve(setup);
            EXPECT_EQ(linkChoiceText(resolved.link), link);
            writeSettingsFile(path, resolved);
            EXPECT_EQ(resolve(readSettingsFile(path)).link, resolved.link);
        }
    }
    Settings::Setup none;
    EXPECT_EQ(resolve(none).link, LinkChoice{}) << "the parallel port by default";
}

TEST_F(SettingsFileTest, AFileThatCantBeWrittenLeavesTheOldOneWhole)
{
    write("chip = \"adf4110\"\n");
    std::filesystem::create_directory(path + ".new"); // the file beside can't be made
    Settings::Setup setup;
    setup.set(Key::chip, given("lmx2326"));
    EXPECT_THROW(writeSettingsFile(path, resolve(setup)), SettingsFileError);
    EXPECT_EQ(readSettingsFile(path).find(Key::chip)->text, "adf4110");
}

struct FileErrorCase {
    const char* name;
    std::string content;
    std::string message; // after the file's path
};

class SettingsFileErrors : public SettingsFileTest,
                           public testing::WithParamInterface<FileErrorCase> {};

TEST_P(SettingsFileErrors, NameTheFileTheLineAndTheKey)
{
    write(GetParam().content);
    try {
        readSettingsFile(path);
        FAIL() << "read";
    } catch (const SettingsFileError& error) {
        std::string message = path + GetParam().message;
        if (const auto at = message.find("PATH"); at != std::string::npos)
            message.replace(at, 4, path);
        EXPECT_EQ(std::string(error.what()), message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileErrors,
    testing::Values(
        FileErrorCase{"UnknownKey", "chip = \"adf4110\"\n\nouptut = \"760\"\n",
                      ":3: unknown key 'ouptut': the settings are chip, ref, channel, output, "
                      "cp-current1, cp-current2, anti-backlash, fastlock, fastlock-mode, "
                      "fastlock-count, prescaler, r, b, a, link, port, pause-ms."},
        FileErrorCase{"WrongType", "fastlock = \"on\"\n",
                      ":1: key 'fastlock' must be true or false, not a text."},
        FileErrorCase{"NumberWhereATextIsNeeded", "chip = 4110\n",
                      ":1: key 'chip' must be a text in quotes, not a whole number."},
        FileErrorCase{"Table", "\n[output]\nvalue = 1\n",
                      ":2: key 'output' must be a text in quotes or a number, not a table."},
        FileErrorCase{"NotToml", "chip = adf4110\n",
                      ":1:8: this is not a settings file as TOML writes it: Error while "
                      "parsing value: could not determine value type."},
        FileErrorCase{"BothWays", "output = 760\nr = 3\n",
                      ":2: key 'r', and PATH:1: key 'output': the frequencies (ref, output) "
                      "and the dividers (r, b, a) are two ways to the same counters; keep one "
                      "of them."}),
    caseName);

} // namespace
