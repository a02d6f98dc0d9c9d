// The settings layer: the start values of each chip, how given settings lay on top of one
// another, and the settings file's errors, each naming the file, the line and the key.

#include "chips/ADF4110_1_2_3.h"
#include "chips/FrequencyPlan.h"
#include "settings/SettingsFile.h"

#include "support/CaseName.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
        EXPECT_EQ(resolved.row->listIndex, index) << chip;
        const SynthFields& f = resolved.fields;
        const bool lmx = index == 1;
        EXPECT_EQ(f.prescaler, lmx ? "32" : "16") << chip;
        EXPECT_EQ(f.fastlock, lmx) << chip;
        EXPECT_EQ(f.fastlockCount, lmx ? "63" : "0") << chip;
        EXPECT_EQ(f.rCounter, "200") << chip;
        EXPECT_EQ(f.bCounter, lmx ? "468" : "937") << chip;
        EXPECT_EQ(f.aCounter, lmx ? "24" : "8") << chip;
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

// The one range of the pause for the window, the command line and the server: a run stops for
// Ctrl+C between two words only, so a pause of years would make a send that can't be stopped.
TEST(Resolve, ThePauseIsRefusedBeyondItsRangeNamingWhereItWasGiven)
{
    for (const char* text : {"0", "100"}) {
        Settings::Setup setup;
        setup.set(Key::pauseMs, given(text));
        EXPECT_EQ(resolve(setup).pauseMs, std::stoi(text));
    }
    for (const auto& [text, message] :
         {std::pair{"101", "lab.toml:4: key 'pause-ms': 101 ms is longer than any pause the "
                           "board needs: give 0 to 100 milliseconds"},
          {"2147483647", "lab.toml:4: key 'pause-ms': 2147483647 ms is longer than any pause "
                         "the board needs: give 0 to 100 milliseconds"},
          {"-1", "lab.toml:4: key 'pause-ms': the pause can't be negative: give 0 to 100 "
                 "milliseconds"}}) {
        Settings::Setup setup;
        setup.set(Key::pauseMs, given(text, "lab.toml:4: key 'pause-ms'"));
        try {
            resolve(setup);
            ADD_FAILURE() << text;
        } catch (const SettingError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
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
    EXPECT_EQ(resolved.fields.bCounter, "950");
    EXPECT_EQ(resolved.pauseMs, 0);

    // And the other way round: dividers beside a file of frequencies.
    Settings::Setup dividers;
    dividers.set(Key::b, given("937"));
    const Settings::Setup back = options.overriddenBy(dividers);
    EXPECT_EQ(back.find(Key::output), nullptr);
}

// A register field is named forgiving case and blanks, so each spelling names the one field:
// an option's spelling replaces a file's, and two spellings in one place are refused.
TEST(Resolve, AFieldIsOneSettingHoweverItIsSpelled)
{
    struct {
        const char* name;
        const char* file;   // the file's spelling of Muxout control, set to 1
        const char* option; // the option's, set to 2; nothing for the file's second spelling
        std::string result; // Muxout control's value, or the refusal
    } const cases[] = {
        {"the option in capitals", "Muxout control", "MUXOUT CONTROL", "2"},
        {"the file in lower case", "muxout control", "Muxout control", "2"},
        {"without the blank", "Muxout control", "muxoutcontrol", "2"},
        {"two spellings in one file", "Muxout control", nullptr,
         "f:3 and f:2 set the same field 'Muxout control': give it once"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::Setup file;
        file.set(Key::chip, given("adf4113", "f:1"));
        file.set(fieldKey(c.file), given("1", "f:2"));
        Settings::Setup options;
        if (c.option)
            options.set(fieldKey(c.option), given("2", "--field"));
        else
            file.set(fieldKey("MuxOut Control"), given("2", "f:3"));
        try {
            const Resolved resolved = resolve(file.overriddenBy(options));
            ASSERT_EQ(resolved.fields.registerFields.size(), 1U);
            EXPECT_EQ(std::to_string(resolved.fields.registerFields.front().value), c.result);
        } catch (const SettingError& error) {
            EXPECT_EQ(error.kind, SettingError::Kind::Usage);
            EXPECT_EQ(error.what(), c.result);
        }
    }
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

    SynthFields window = ADF4110_1_2_3::adf4110.startFields();
    window.channel = "30";
    window.rCounter = "333";
    window.aCounter = "20";
    FrequencyPlan::calcFromDividers(window);
    EXPECT_EQ(resolved.fields.reference, window.reference);
    EXPECT_EQ(resolved.fields.output, window.output);
    EXPECT_EQ(resolved.fields.reference, "9.990");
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
        const Latches words = r.row->build(r.fields);
        return "R " + r.fields.rCounter + " B " + r.fields.bCounter + " A " + r.fields.aCounter +
               " output " + r.fields.output + " words " + words.initLatch + " " +
               words.referenceLatch + " " + words.nLatch;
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

// The files of the settings file's folder, by name.
std::vector<std::string> filesBeside(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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
    EXPECT_EQ(resolved.fields.rCounter, "512");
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
    EXPECT_EQ(back.row->build(back.fields).initLatch,
              resolved.row->build(resolved.fields).initLatch);
    EXPECT_EQ(back.row->build(back.fields).referenceLatch,
              resolved.row->build(resolved.fields).referenceLatch);
    EXPECT_EQ(back.row->build(back.fields).nLatch, resolved.row->build(resolved.fields).nLatch);
    EXPECT_EQ(filesBeside(path), std::vector<std::string>{"setup.toml"});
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
    Settings::Setup setup;
    setup.set(Key::chip, given("lmx2326"));
    try {
        const FileSizeLimit full(16); // the new file can't be written whole
        writeSettingsFile(path, resolve(setup));
        FAIL() << "written";
    } catch (const SettingsFileError& error) {
        // The message names the file that failed: the temporary one beside.
        const std::string message = error.what();
        EXPECT_TRUE(message.starts_with(
            "Can't write the settings file '" + path + "': writing the temporary file '" +
            std::filesystem::path(path).parent_path().string() + "/.setup.toml."))
            << message;
        EXPECT_TRUE(message.ends_with("' beside it failed: File too large.")) << message;
    }
    EXPECT_EQ(readSettingsFile(path).find(Key::chip)->text, "adf4110");
    EXPECT_EQ(filesBeside(path), std::vector<std::string>{"setup.toml"}) << "nothing left behind";
}

// Saving never writes a file that was there before it: a stale FILE.new stays as it was, and
// a link there leads nowhere; the new file is one made for it alone.
TEST_F(SettingsFileTest, SavingWritesNoFileThatWasThereBefore)
{
    const std::string stale = path + ".new";
    const std::string victim = path + ".victim";
    const std::string linkBeside = path + ".new2";
    std::ofstream(stale) << "stale\n";
    std::ofstream(victim) << "not a settings file\n";
    std::filesystem::create_symlink(victim, linkBeside);
    Settings::Setup setup;
    setup.set(Key::chip, given("lmx2326"));
    for (const std::string& temporary : {stale, linkBeside}) {
        SCOPED_TRACE(temporary);
        writeSettingsFile(path, resolve(setup));
        EXPECT_EQ(readSettingsFile(path).find(Key::chip)->text, "lmx2326");
        EXPECT_FALSE(std::filesystem::is_symlink(path));
    }
    std::ifstream staleIn(stale), victimIn(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(staleIn), {}), "stale\n");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victimIn), {}), "not a settings file\n");
    EXPECT_TRUE(std::filesystem::is_symlink(linkBeside));
    EXPECT_EQ(filesBeside(path),
              (std::vector<std::string>{"setup.toml", "setup.toml.new", "setup.toml.new2",
                                        "setup.toml.victim"}));
}

// A symbolic link at the path is followed, through a relative link and a second link: the
// file it points at is replaced, keeps its permissions, and the links stay links.
TEST_F(SettingsFileTest, SavingThroughALinkReplacesItsTarget)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::filesystem::create_directory(folder / "real");
    const std::string target = (folder / "real" / "lab.toml").string();
    std::ofstream(target) << "chip = \"adf4110\"\n";
    std::filesystem::permissions(target, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write |
                                             std::filesystem::perms::group_read);
    std::filesystem::create_symlink("real/lab.toml", folder / "middle.toml");
    std::filesystem::create_symlink(folder / "middle.toml", path);

    Settings::Setup setup;
    setup.set(Key::chip, given("lmx2326"));
    writeSettingsFile(path, resolve(setup));
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "middle.toml"));
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_EQ(readSettingsFile(target).find(Key::chip)->text, "lmx2326");
    EXPECT_EQ(std::filesystem::status(target).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    EXPECT_EQ(std::vector<std::string>(
                  {std::filesystem::directory_iterator(folder / "real")->path().filename()}),
              std::vector<std::string>{"lab.toml"});
}

// A file the user may not write is refused as writing into it would be, and stays as it was:
// the rename that saving makes needs only the folder's permission. Run as root, which may
// write any file, the save runs as another user, over a file of root's in a shared folder.
TEST_F(SettingsFileTest, AFileTheUserMayNotWriteIsNotReplaced)
{
    write("chip = \"adf4110\"\n");
    Settings::Setup setup;
    setup.set(Key::chip, given("lmx2326"));
    const Resolved resolved = resolve(setup);
    const auto save = [&]() -> std::string {
        try {
            writeSettingsFile(path, resolved);
        } catch (const SettingsFileError& error) {
            return error.what();
        }
        return "written";
    };
    const std::string expected = "Can't write the settings file '" + path + "': Permission denied.";
    if (::geteuid() != 0) {
        std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::group_read);
        EXPECT_EQ(save(), expected);
    } else {
        std::filesystem::permissions(std::filesystem::path(path).parent_path(),
                                     std::filesystem::perms::all);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const bool refused = ::setgid(65534) == 0 && ::setuid(65534) == 0 && save() == expected;
            ::_exit(refused ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the save as another user was not refused with: " << expected;
    }
    EXPECT_EQ(readSettingsFile(path).find(Key::chip)->text, "adf4110");
    EXPECT_EQ(filesBeside(path), std::vector<std::string>{"setup.toml"});
}

// A settings file is a few hundred bytes: a file named by mistake (a capture, /dev/zero) is
// refused by its size, read no further than the limit, and a file up to it is read.
TEST_F(SettingsFileTest, AFileLargerThanAnySettingsFileIsRefused)
{
    const std::string tooLarge = "Can't read the settings file 'PATH': it holds more than 64 KiB, "
                                 "which no settings file does; is it the file you meant?";
    struct {
        const char* name;
        std::size_t size; // of a file of comment lines; 0 for /dev/zero
        bool read;
    } const cases[] = {
        {"comments up to the limit", maxSettingsFileBytes, true},
        {"one byte more", maxSettingsFileBytes + 1, false},
        {"an endless device", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = "/dev/zero";
        if (c.size > 0) {
            std::string text = "chip = \"lmx2326\"\n";
            while (text.size() < c.size)
                text +=
                    std::string(std::min<std::size_t>(79, c.size - text.size() - 1), '#') + "\n";
            write(text);
            file = path;
        }
        try {
            EXPECT_EQ(readSettingsFile(file).find(Key::chip)->text, "lmx2326");
            EXPECT_TRUE(c.read);
        } catch (const SettingsFileError& error) {
            std::string message = tooLarge;
            message.replace(message.find("PATH"), 4, file);
            EXPECT_FALSE(c.read);
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

// TOML holds UTF-8 only: a text that isn't (a Latin-1 byte in a GPIO chip's name) is refused,
// naming the option, before anything is written; UTF-8 text is saved and reads back.
TEST_F(SettingsFileTest, TextThatIsNotUtf8IsRefusedNamingTheOption)
{
    struct {
        const char* link;
        const char* byte; // the first byte that isn't UTF-8 and where it is; "" for none
    } const cases[] = {
        {"gpio:caf\xE9:strobe=1,d0=2,d5=3", "0xE9 (at 9)"},      // Latin-1
        {"gpio:caf\xC3\xA9:strobe=1,d0=2,d5=3", ""},             // the same name in UTF-8
        {"gpio:\xC0\xAF:strobe=1,d0=2,d5=3", "0xC0 (at 6)"},     // an overlong '/'
        {"gpio:\xED\xA0\x80:strobe=1,d0=2,d5=3", "0xED (at 6)"}, // a surrogate
        {"gpio:\xF0\x9F\x98\x80:strobe=1,d0=2,d5=3", ""},        // beyond the BMP
        {"gpio:ab\xE2\x82:strobe=1,d0=2,d5=3", "0xE2 (at 8)"},   // cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        std::filesystem::remove(path);
        Settings::Setup setup;
        setup.set(Key::link, given(c.link, "--link"));
        const Resolved resolved = resolve(setup);
        if (std::string(c.byte).empty()) {
            writeSettingsFile(path, resolved);
            EXPECT_EQ(linkChoiceText(resolve(readSettingsFile(path)).link), c.link);
            continue;
        }
        try {
            writeSettingsFile(path, resolved);
            FAIL() << "written";
        } catch (const SettingError& error) {
            EXPECT_EQ(error.kind, SettingError::Kind::Value);
            EXPECT_EQ(std::string(error.what()),
                      std::string("--link: the text can't be saved in a settings file: its byte ") +
                          c.byte +
                          " is not UTF-8 text, which a settings file holds; give the text in "
                          "UTF-8");
        }
        EXPECT_FALSE(std::filesystem::exists(path));
    }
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
