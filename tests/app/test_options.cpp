// The command line: the two options, and a usage message with exit status 2 for anything else.

#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct OptionsCase {
    const char* name;
    std::vector<std::string> arguments;
    bool run;
    bool virtualBoard;
    std::string capturePath;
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
    if (c.run) {
        EXPECT_EQ(r.options.virtualBoard, c.virtualBoard);
        EXPECT_EQ(r.options.capturePath, c.capturePath);
    }
    if (c.messagePart.empty()) {
        EXPECT_EQ(r.message, "");
    } else {
        EXPECT_NE(r.message.find(c.messagePart), std::string::npos) << r.message;
        EXPECT_NE(r.message.find(usageText()), std::string::npos) << r.message;
    }
}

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
