// The command line: the two options, and a usage message with exit status 2 for anything else.

#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds lists of arguments to parseOptions and compares the OptionsResult it returns with a table
// of expected outcomes. Two parameterized suites share this pattern: a row holds the arguments and
// what should come of them, and GoogleTest runs the test body once per row. The first suite covers
// the board and capture options with the exact exit status and the usage text, the second the
// options whose values are kept as text. The rows share no state, so they can run in any order or
// alone.
struct OptionsCase {
    const char* name;
    std::vector<std::string> arguments;
    bool run;
    bool virtualBoard;
    std::string capturePath;
    // Compared for rows that run as well: those expect 0, as does --help, which doesn't run.
    int exitStatus;
    std::string messagePart; // found in the message; empty: no message
};

class ParseOptions : public testing::TestWithParam<OptionsCase> {};

TEST_P(ParseOptions, RunsOrExplains)
{
    const OptionsCase& c = GetParam();
    const OptionsResult r = parseOptions(c.arguments);

    EXPECT_EQ(r.run, c.run);
    EXPECT_EQ(r.exitStatus, c.exitStatus);
    // Options are compared only when the program is to run. In the other rows false and "" are
    // mere fillers: CaptureTwice lists "" although a.vcd came first on its command line.
    if (c.run) {
        EXPECT_EQ(r.options.virtualBoard, c.virtualBoard);
        EXPECT_EQ(r.options.capturePath, c.capturePath);
    }
    // The empty case needs its own exact comparison, since find("") succeeds at position 0 in any
    // string and would let an unexpected message pass.
    if (c.messagePart.empty()) {
        EXPECT_EQ(r.message, "");
    } else {
        EXPECT_NE(r.message.find(c.messagePart), std::string::npos) << r.message;
        // The usage text must be in the message in full, for --help as for an error; where it
        // stands in the message isn't checked.
        EXPECT_NE(r.message.find(usageText()), std::string::npos) << r.message;
    }
}

// The lambda at the end makes each row's name part of the test's name, as in
// CommandLines/ParseOptions.RunsOrExplains/Help, so a new row needs a unique name of letters,
// digits or underscores. "--virtual" pins down that a shortened option is refused.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, ParseOptions,
    testing::Values(
        OptionsCase{"NoOptionsIsThePort", {}, true, false, "", 0, ""},
        OptionsCase{"VirtualBoard", {"--virtual-board"}, true, true, "", 0, ""},
        OptionsCase{"CaptureWithFile", {"--capture", "out.vcd"}, true, false, "out.vcd", 0, ""},
        OptionsCase{"CaptureWithEquals", {"--capture=run 1.vcd"}, true, false, "run 1.vcd", 0, ""},
        OptionsCase{"BothInEitherOrder",
                    {"--capture", "a.vcd", "--virtual-board"},
                    true,
                    true,
                    "a.vcd",
                    0,
                    ""},
        OptionsCase{"Help", {"--help"}, false, false, "", 0, "Usage: demoboard"},
        OptionsCase{
            "UnknownOption", {"--virtual"}, false, false, "", 2, "unknown option '--virtual'"},
        OptionsCase{"StrayArgument",
                    {"--virtual-board", "out.vcd"},
                    false,
                    false,
                    "",
                    2,
                    "unknown option 'out.vcd'"},
        OptionsCase{"CaptureWithoutFile",
                    {"--capture"},
                    false,
                    false,
                    "",
                    2,
                    "--capture needs a file name"},
        OptionsCase{"CaptureFollowedByOption",
                    {"--capture", "--virtual-board"},
                    false,
                    false,
                    "",
                    2,
                    "--capture needs a file name"},
        OptionsCase{"CaptureWithEmptyEquals",
                    {"--capture="},
                    false,
                    false,
                    "",
                    2,
                    "--capture needs a file name"},
        OptionsCase{"CaptureTwice",
                    {"--capture", "a.vcd", "--capture", "b.vcd"},
                    false,
                    false,
                    "",
                    2,
                    "more than once"}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

} // namespace

namespace {

// The settings a window starts with: --settings FILE and --pause-ms X, each with its value.
struct ValueOptionCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string settingsPath;
    // Compared as text, so "0" must come back as "0"; whether it is a usable number isn't tested
    // here.
    std::string pauseMs;
    std::string problem; // empty: the program runs
};

class SettingsOptions : public testing::TestWithParam<ValueOptionCase> {};

TEST_P(SettingsOptions, TakeTheirValues)
{
    const ValueOptionCase& c = GetParam();
    const OptionsResult r = parseOptions(c.arguments);
    // The one field problem decides both outcomes: empty expects a run, anything else a refusal. A
    // failure prints the message, which tells why parsing stopped.
    EXPECT_EQ(r.run, c.problem.empty()) << r.message;
    if (c.problem.empty()) {
        EXPECT_EQ(r.options.settingsPath, c.settingsPath);
        EXPECT_EQ(r.options.pauseMs, c.pauseMs);
    } else {
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_NE(r.message.find(c.problem), std::string::npos) << r.message;
    }
}

// Each option appears both with its value as the next argument and joined by '='; "--settings=a
// b.toml" must keep its space.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, SettingsOptions,
    testing::Values(
        ValueOptionCase{"Both", {"--settings", "lab.toml", "--pause-ms=0"}, "lab.toml", "0", ""},
        ValueOptionCase{"BesideTheOthers",
                        {"--virtual-board", "--pause-ms", "5", "--settings=a b.toml"},
                        "a b.toml",
                        "5",
                        ""},
        ValueOptionCase{"SettingsWithoutFile", {"--settings"}, "", "", "--settings needs a file name"},
        ValueOptionCase{"PauseFollowedByOption",
                        {"--pause-ms", "--virtual-board"},
                        "",
                        "",
                        "--pause-ms needs a number of milliseconds"},
        ValueOptionCase{"SettingsTwice",
                        {"--settings", "a.toml", "--settings", "b.toml"},
                        "",
                        "",
                        "--settings is given more than once"}),
    [](const testing::TestParamInfo<ValueOptionCase>& info) { return std::string(info.param.name); });

} // namespace
