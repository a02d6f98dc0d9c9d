// Where a command sends other than what was asked, it says so: a "Warning: " line on standard
// error for each note of the plan (a frequency rounded, an output off the channel grid, a B
// raised) and of a sweep (steps that miss --to, a step off the channels), and the same in the
// JSON output's "warnings".

#include "cli/clifixture.h"

#include "support/CaseName.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct WarningCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string err; // all of standard error
};

// A register file of the adf4110's three start words, for the words sent from a file; removed as
// the test program ends.
const struct WordsFile {
    std::string path = (std::filesystem::temp_directory_path() /
                        ("demoboard-warnings-" + std::to_string(::getpid()) + ".hex"))
                           .string();
    WordsFile() { std::ofstream(path) << "0x5FF893\n0x000320\n0x23A921\n"; }
    WordsFile(const WordsFile&) = delete;
    WordsFile& operator=(const WordsFile&) = delete;
    ~WordsFile() { std::filesystem::remove(path); }
} wordsFile;

class Warnings : public testing::TestWithParam<WarningCase> {};

TEST_P(Warnings, SayWhatIsSentInsteadOfWhatWasAsked)
{
    const WarningCase& c = GetParam();
    CliFixture cli;
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--pause-ms", "0"});
    const CliRun run = cli.run(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Warnings,
    testing::Values(
        WarningCase{
            "NoneForWhatIsSentAsAsked", {"send", "--chip", "adf4113", "--output", "4000"}, ""},
        WarningCase{"AnOutputOffTheGrid",
                    {"send", "--chip", "adf4113", "--output", "4000.0001", "--channel", "200"},
                    "Warning: the output 4000.0001 MHz is not on the 200 kHz channel grid: "
                    "4000.000 MHz is sent\n"},
        WarningCase{"ARoundedReferenceInTheWords",
                    {"words", "--chip", "adf4110", "--ref", "10.0004"},
                    "Warning: the reference frequency 10.0004 MHz is read to three decimals: "
                    "10.000 MHz\n"},
        WarningCase{
            "ABRaisedInADryRun",
            {"send", "--chip", "adf4110", "--r", "200", "--b", "2", "--a", "0", "--dry-run"},
            "Warning: B 2 is raised to 3, the smallest B the adf4110 divides by: the chip "
            "makes 2.400 MHz, not 1.600 MHz\n"},
        WarningCase{
            "ASweepsStartOffTheGrid",
            {"sweep", "--chip", "adf4110", "--from", "750.03", "--to", "750.13", "--step", "50"},
            "Warning: the output 750.03 MHz is not on the 50 kHz channel grid: 750.000 MHz "
            "is sent\n"},
        WarningCase{"SweepStepsThatMissTheEnd",
                    {"sweep", "--chip", "adf4110", "--from", "750", "--to", "751", "--step", "300"},
                    "Warning: the steps of 300 kHz from 750 MHz don't land on 751 MHz: the sweep "
                    "ends at 750.900 MHz\n"},
        WarningCase{"ASweepsEndAndStepRounded",
                    {"sweep", "--chip", "adf4110", "--from", "750", "--to", "750.1004", "--step",
                     "50.0004"},
                    "Warning: the sweep's end 750.1004 MHz is read to three decimals: 750.100 MHz\n"
                    "Warning: the sweep's step 50.0004 kHz is read to three decimals: 50.000 "
                    "kHz\n"},
        WarningCase{
            "ASweepStepOffTheChannels",
            {"sweep", "--chip", "adf4110", "--from", "750", "--to", "750.06", "--step", "30"},
            "Warning: the step of 30 kHz is not a whole number of 50 kHz channels: a step "
            "off the channel grid is sent at the channel at or below it\n"},
        // The reference's note is said once, though both frequencies are planned with it.
        WarningCase{"BothHopFrequenciesOnce",
                    {"hop", "--chip", "adf4110", "--ref", "10.0004", "--f1", "750.03", "--f2",
                     "760.02", "--count", "2"},
                    "Warning: the reference frequency 10.0004 MHz is read to three decimals: "
                    "10.000 MHz\n"
                    "Warning: the output 750.03 MHz is not on the 50 kHz channel grid: 750.000 MHz "
                    "is sent\n"
                    "Warning: the output 760.02 MHz is not on the 50 kHz channel grid: 760.000 MHz "
                    "is sent\n"},
        // The words of a file go out as they are.
        WarningCase{"NoneForTheWordsOfAFile",
                    {"send", "--chip", "adf4110", "--output", "750.03", "--from", wordsFile.path},
                    ""}),
    caseName);

TEST(WarningsInJson, AreAnArrayBesideTheResultsAndOnlyWhenThereAreAny)
{
    const std::string note =
        "the output 750.03 MHz is not on the 50 kHz channel grid: 750.000 MHz is sent";
    const std::vector<std::string> offTheGrid{"--chip",     "adf4110", "--output", "750.03",
                                              "--pause-ms", "0",       "--json"};
    const auto run = [](std::vector<std::string> arguments, const std::vector<std::string>& more) {
        arguments.insert(arguments.end(), more.begin(), more.end());
        CliFixture cli;
        const CliRun result = cli.run(arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        return result.out;
    };
    EXPECT_EQ(nlohmann::json::parse(run({"send", "--virtual"}, offTheGrid))["warnings"],
              nlohmann::json::array({note}));
    EXPECT_EQ(nlohmann::json::parse(run({"send", "--dry-run"}, offTheGrid))["warnings"],
              nlohmann::json::array({note}));
    // The words' "warnings" are what they make a chip do; the setting's are beside them.
    const nlohmann::json words = nlohmann::json::parse(run({"words"}, offTheGrid));
    EXPECT_EQ(words["setting_warnings"], nlohmann::json::array({note}));
    EXPECT_EQ(words["warnings"], nlohmann::json::array());
    // A sweep's last line says how it ended, and what it sent other than asked.
    EXPECT_EQ(jsonLines(run({"sweep", "--chip", "adf4110", "--from", "750", "--to", "751", "--step",
                             "300", "--pause-ms", "0", "--json"},
                            {}))
                  .back()["warnings"],
              nlohmann::json::array({"the steps of 300 kHz from 750 MHz don't land on 751 MHz: "
                                     "the sweep ends at 750.900 MHz"}));
    // Without notes the JSON keeps the keys it had.
    EXPECT_FALSE(nlohmann::json::parse(run({"send", "--chip", "adf4110", "--json"}, {}))
                     .contains("warnings"));
    EXPECT_FALSE(nlohmann::json::parse(run({"words", "--chip", "adf4110", "--json"}, {}))
                     .contains("setting_warnings"));
}

} // namespace
