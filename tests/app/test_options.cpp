// The command line: the options, Qt's own options left for Qt, --help and --version, and a
// usage message with exit status 2 for anything else.

#include "app/options.h"
#include "app/qtoptions.h"
#include "support/CaseName.h"

#include "tests/dialogs/projectversion.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Feeds command lines to parseOptions as tables of cases and checks that each one either runs the
// program with the expected options or ends it with the expected message and exit status. Most
// suites pair a case struct with an empty fixture and one test body, and the body compares the
// options only when the case expects a run. Arguments are given without the program's name, so an
// empty list is a command line without options. The last suite checks noDisplayReason against a
// made-up environment, which reaches the lookup function through a pointer that must be set before
// the call.
struct OptionsCase {
    const char* name;
    std::vector<std::string> arguments;
    bool run;
    bool virtualBoard;
    std::string capturePath;
    int exitStatus;
    std::string messagePart; // found in the message; empty: no message
};

// Holds no state: it gives the suite its name and its parameter type, and every row gets a fresh
// instance.
class ParseOptions : public testing::TestWithParam<OptionsCase> {};

TEST_P(ParseOptions, RunsOrExplains)
{
    const OptionsCase& c = GetParam();
    const OptionsResult r = parseOptions(c.arguments);

    EXPECT_EQ(r.run, c.run);
    EXPECT_EQ(r.exitStatus, c.exitStatus);
    // The options count only when the program is to run. In rows that end it, the false and the
    // empty path merely fill their places in the struct and are compared with nothing.
    if (c.run) {
        EXPECT_EQ(r.options.virtualBoard, c.virtualBoard);
        EXPECT_EQ(r.options.capturePath, c.capturePath);
    }
    // The empty case needs a branch of its own: find("") succeeds at position 0 of any text, so a
    // search alone would pass even if an unexpected message came back.
    if (c.messagePart.empty()) {
        EXPECT_EQ(r.message, "");
    } else {
        EXPECT_NE(r.message.find(c.messagePart), std::string::npos) << r.message;
        // Both --help and the usage errors carry the whole usage text. An error is therefore
        // matched in two parts, its own reason and the usage.
        EXPECT_NE(r.message.find(usageText()), std::string::npos) << r.message;
    }
}

// The values of a row stand in the order of the struct: name, arguments, run, virtualBoard,
// capturePath, exitStatus, messagePart. Two rows look alike and end differently. In "--capture
// --virtual-board" the second word is an option, so the file name is missing and the status is 2.
// In "-qwindowtitle --virtual-board" Qt's option takes the next word whatever it looks like, so
// the program runs and virtualBoard stays false.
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
                    "more than once"},
        // Qt's own options are left for QApplication, with their values.
        OptionsCase{"QtPlatformWithVirtualBoard",
                    {"-platform", "offscreen", "--virtual-board"},
                    true,
                    true,
                    "",
                    0,
                    ""},
        OptionsCase{"QtOptionsWithTwoDashes",
                    {"--platform", "xcb", "--display", ":1", "--capture", "a.vcd"},
                    true,
                    false,
                    "a.vcd",
                    0,
                    ""},
        OptionsCase{"QtFlagsAndJoinedValues",
                    {"-reverse", "-style=fusion", "-stylesheet", "x.qss", "--virtual-board"},
                    true,
                    true,
                    "",
                    0,
                    ""},
        OptionsCase{
            "QtOptionWithoutItsValue", {"--virtual-board", "-platform"}, true, true, "", 0, ""},
        OptionsCase{"QtTakesTheNextArgumentAsItsValue",
                    {"-qwindowtitle", "--virtual-board"},
                    true,
                    false,
                    "",
                    0,
                    ""},
        OptionsCase{"NotQuiteAQtOption",
                    {"-platformx"},
                    false,
                    false,
                    "",
                    2,
                    "unknown option '-platformx'"},
        OptionsCase{"StrayArgumentAfterAQtValue",
                    {"-display", ":0", "out.vcd"},
                    false,
                    false,
                    "",
                    2,
                    "unknown option 'out.vcd'"}),
    caseName);

// Either link or messagePart matters in a row, never both: run decides which of them is compared,
// and the other is left empty.
struct LinkOptionCase {
    const char* name;
    std::vector<std::string> arguments;
    bool run;
    std::string link;        // linkOf the options, as its text
    std::string messagePart; // found in the usage error; empty: the command line runs
};

class LinkOption : public testing::TestWithParam<LinkOptionCase> {};

// A link is checked as text: linkOf picks it from the options and linkChoiceText writes it out
// again. This covers the choices made without --link too, "parport" for an empty command line and
// "virtual" for --virtual-board alone.
TEST_P(LinkOption, NamesTheLinkOrExplains)
{
    const LinkOptionCase& c = GetParam();
    const OptionsResult r = parseOptions(c.arguments);
    EXPECT_EQ(r.run, c.run);
    if (c.run) {
        // The text must come back as it was given, down to details such as the "!" in "d5=!2" of
        // the ftdi row.
        EXPECT_EQ(linkChoiceText(linkOf(r.options)), c.link);
        EXPECT_EQ(r.message, "");
    } else {
        // Every refused row ends with status 2, so the struct has no column for it.
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_NE(r.message.find(c.messagePart), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(usageText()), std::string::npos) << r.message;
    }
}

// Giving both options isn't an error in itself. "--virtual-board --link virtual" names one link
// twice and runs, while "--virtual-board --link ftdi:strobe=0,d0=1,d5=2" names two and is refused.
// Giving --link twice is refused in any case. The Malformed row holds the complete reason, so a
// change to its wording or to the example in it fails here.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, LinkOption,
    testing::Values(
        LinkOptionCase{"TheParallelPortByDefault", {}, true, "parport", ""},
        LinkOptionCase{"Gpio",
                       {"--link", "gpio:gpiochip0:strobe=17,d0=27,d5=22"},
                       true,
                       "gpio:gpiochip0:strobe=17,d0=27,d5=22",
                       ""},
        LinkOptionCase{"FtdiWithEquals",
                       {"--link=ftdi:0403:6014:strobe=0,d0=1,d5=!2"},
                       true,
                       "ftdi:0403:6014:strobe=0,d0=1,d5=!2",
                       ""},
        LinkOptionCase{"VirtualBoardIsLinkVirtual", {"--virtual-board"}, true, "virtual", ""},
        LinkOptionCase{"VirtualBoardWithLinkVirtual",
                       {"--link", "virtual", "--virtual-board"},
                       true,
                       "virtual",
                       ""},
        LinkOptionCase{"Malformed",
                       {"--link", "gpio:gpiochip0:strobe=17"},
                       false,
                       "",
                       "--link: 'gpio:gpiochip0:strobe=17' is not a link: the line d0 is missing. "
                       "Write it as gpio:CHIP:strobe=N,d0=N,d5=N, for example "
                       "gpio:gpiochip0:strobe=17,d0=27,d5=22."},
        LinkOptionCase{"WithoutALink", {"--link"}, false, "", "--link needs a link"},
        LinkOptionCase{
            "FollowedByAnOption", {"--link", "--virtual-board"}, false, "", "--link needs a link"},
        LinkOptionCase{"Twice",
                       {"--link", "parport", "--link", "virtual"},
                       false,
                       "",
                       "--link is given more than once"},
        LinkOptionCase{"VirtualBoardAgainstAnotherLink",
                       {"--virtual-board", "--link", "ftdi:strobe=0,d0=1,d5=2"},
                       false,
                       "",
                       "--virtual-board and --link ftdi:strobe=0,d0=1,d5=2 name two different "
                       "links"}),
    caseName);

// --version ends the program at once with the project version on standard output, wherever
// it stands, unless an earlier argument already ended it.
TEST(ParseOptionsVersion, PrintsTheProgramNameAndTheProjectVersion)
{
    // The version comes from projectFileVersion() and not from a literal, so the test needs no
    // edit when the version changes. The line break at the end belongs to the message, which is
    // compared whole.
    const std::string expected = "demoboard " + projectFileVersion() + "\n";
    // The vector type is spelled out for each element because a range-based for can't deduce an
    // element type from nested braces.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--version"},
          std::vector<std::string>{"--virtual-board", "-platform", "offscreen", "--version"}}) {
        const OptionsResult r = parseOptions(arguments);
        EXPECT_FALSE(r.run);
        EXPECT_EQ(r.exitStatus, 0);
        EXPECT_EQ(r.message, expected);
    }
    // The first argument that ends the program decides. Had --version won here, the first line
    // would give status 0 instead of 2, and the second would give the version line instead of the
    // usage text.
    EXPECT_EQ(parseOptions({"--unknown", "--version"}).exitStatus, 2);
    EXPECT_EQ(parseOptions({"--help", "--version"}).message, usageText());
}

} // namespace

namespace {

// The settings a window starts with: --settings FILE and --pause-ms X, each with its value.
struct ValueOptionCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string settingsPath;
    // Compared as text, just as it was typed: the "0" of --pause-ms=0 is a value and differs from
    // an empty text.
    std::string pauseMs;
    std::string problem; // empty: the program runs
};

class SettingsOptions : public testing::TestWithParam<ValueOptionCase> {};

// There is no column for run: a row without a problem must run, and a row with one must end with
// status 2. Only the reason is looked for in the message here, not the usage text.
TEST_P(SettingsOptions, TakeTheirValues)
{
    const ValueOptionCase& c = GetParam();
    const OptionsResult r = parseOptions(c.arguments);
    EXPECT_EQ(r.run, c.problem.empty()) << r.message;
    if (c.problem.empty()) {
        EXPECT_EQ(r.options.settingsPath, c.settingsPath);
        EXPECT_EQ(r.options.pauseMs, c.pauseMs);
    } else {
        EXPECT_EQ(r.exitStatus, 2);
        EXPECT_NE(r.message.find(c.problem), std::string::npos) << r.message;
    }
}

// Both spellings are covered, the value as the next argument and the value after "=", also mixed
// in one command line. "--settings=a b.toml" keeps the blank, since it arrives as a single
// argument. An option that follows --pause-ms is not taken as its value, so that row is refused.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, SettingsOptions,
    testing::Values(
        ValueOptionCase{"Both", {"--settings", "lab.toml", "--pause-ms=0"}, "lab.toml", "0", ""},
        ValueOptionCase{"BesideTheOthers",
                        {"--virtual-board", "--pause-ms", "5", "--settings=a b.toml"},
                        "a b.toml",
                        "5",
                        ""},
        ValueOptionCase{
            "SettingsWithoutFile", {"--settings"}, "", "", "--settings needs a file name"},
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
    caseName);

// Whether the window has a display to open on, from Qt's options and the environment: without
// one Qt would abort the program, so it says why and ends instead.
struct DisplayCase {
    const char* name;
    std::vector<std::string> arguments;
    // A name that isn't in the map is unset, while a name with an empty text is set and empty. The
    // EmptyDisplay row depends on the difference and expects an empty DISPLAY to count as no
    // display.
    std::map<std::string, std::string> environment;
    std::string reasonPart; // found in the reason; empty: the window may open
};

// The map that fakeEnvironment looks in. That function receives nothing but a name, so the map of
// the current case has to reach it this way. The pointer doesn't own the map, and it is null until
// a test sets it.
const std::map<std::string, std::string>* currentEnvironment = nullptr;

// Answers as getenv does: null for a name that isn't set, otherwise a C string. The string belongs
// to the map, so it is valid only as long as the case is. currentEnvironment must be set first,
// since it is used without a check.
const char* fakeEnvironment(const char* name)
{
    const auto it = currentEnvironment->find(name);
    return it == currentEnvironment->end() ? nullptr : it->second.c_str();
}

class NoDisplayReason : public testing::TestWithParam<DisplayCase> {};

TEST_P(NoDisplayReason, SaysWhyOnlyWhenThereIsNoDisplay)
{
    const DisplayCase& c = GetParam();
    // Must come before the call below, which reads the environment through this pointer. Each row
    // sets it again, so nothing carries over from the row before.
    currentEnvironment = &c.environment;
    const std::string reason = noDisplayReason(c.arguments, &fakeEnvironment);
    if (c.reasonPart.empty())
        EXPECT_EQ(reason, "");
    else
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
}

// A platform on the command line goes before QT_QPA_PLATFORM: with "--platform xcb" against
// "offscreen" in the environment a display is needed again, and the reason names DISPLAY alone.
// With no platform chosen, either DISPLAY or WAYLAND_DISPLAY will do, so the reason names both.
// "xcb:nograb" still counts as X11 although options follow the colon.
INSTANTIATE_TEST_SUITE_P(
    Environments, NoDisplayReason,
    testing::Values(
        DisplayCase{"X11Display", {}, {{"DISPLAY", ":0"}}, ""},
        DisplayCase{"WaylandDisplay", {}, {{"WAYLAND_DISPLAY", "wayland-0"}}, ""},
        DisplayCase{"Nothing", {}, {}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        DisplayCase{"EmptyDisplay", {}, {{"DISPLAY", ""}}, "neither DISPLAY"},
        DisplayCase{"OffscreenFromTheEnvironment", {}, {{"QT_QPA_PLATFORM", "offscreen"}}, ""},
        DisplayCase{"OffscreenFromTheCommandLine", {"-platform", "offscreen"}, {}, ""},
        DisplayCase{"CommandLineOverTheEnvironment",
                    {"--platform", "xcb"},
                    {{"QT_QPA_PLATFORM", "offscreen"}},
                    "DISPLAY is not set"},
        DisplayCase{"X11WithItsOptions", {}, {{"QT_QPA_PLATFORM", "xcb:nograb"}}, "X11 display"},
        DisplayCase{"X11WithDisplayOption", {"-platform", "xcb", "-display", ":1"}, {}, ""},
        DisplayCase{"DisplayOptionAlone", {"-display", ":1"}, {}, ""},
        DisplayCase{"PlatformWithoutItsValue", {"-platform"}, {}, "neither DISPLAY"},
        DisplayCase{"OurOptionsAreNoDisplay",
                    {"--virtual-board", "--capture", "a.vcd"},
                    {},
                    "neither DISPLAY"}),
    caseName);

} // namespace
