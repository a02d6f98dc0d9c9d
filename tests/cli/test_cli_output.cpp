// An output of 0 MHz or below, which no chip can make, is refused wherever an output is given
// (--output, a settings file, a sweep's start and end, a hop's frequencies), with status 3 and
// nothing sent; so is a sweep whose step can't take it from --from towards --to.

#include "cli/clifixture.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

// Runs the real command line inside the test process on a fixture with a recording port, then
// compares the exit status, the error text and the number of port writes. The refused arguments
// are rows of a table fed through one parameterized body, so a new case is a new row. The settings
// file case stands apart because its expected message holds a path known only at run time. Each
// test builds its own fixture, so the write count covers that run alone.
struct RefusedCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string err;
};

class OutputRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(OutputRefused, AtOrBelowZero)
{
    CliFixture cli;
    const CliRun run = cli.run(GetParam().arguments);
    EXPECT_EQ(run.status, Cli::exitValue);
    EXPECT_EQ(run.err, GetParam().err);
    EXPECT_EQ(run.out, "");
    // The status can't show this by itself, as a run may also fail after some words have gone out.
    // No row passes --virtual, so words sent by mistake would reach this port and be counted.
    EXPECT_EQ(cli.port.writesSeen(), 0U);
}

// Messages quote the value as it was typed, so '0.000' stays '0.000'; it is already zero as
// written and gets no "read to three decimals" part, unlike '0.0004'. In the span row, 750 to 751
// MHz is 1000 kHz, less than the step of 1500.
INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputRefused,
    testing::Values(
        RefusedCase{"Zero",
                    {"send", "--chip", "adf4113", "--output", "0"},
                    "demoboard-cli: --output: '0' MHz is no output a chip can make: give an "
                    "output frequency above 0\n"},
        RefusedCase{"Negative",
                    {"words", "--chip", "lmx2326", "--output", "-761.25"},
                    "demoboard-cli: --output: '-761.25' MHz is no output a chip can make: give "
                    "an output frequency above 0\n"},
        RefusedCase{"ASweepsStart",
                    {"sweep", "--chip", "adf4113", "--from", "-1", "--to", "1", "--step", "200"},
                    "demoboard-cli: --from: '-1' MHz is no output a chip can make: give an "
                    "output frequency above 0\n"},
        // Without the refusal the sweep would send 15000 steps before it reached 0 MHz.
        RefusedCase{"ASweepsEnd",
                    {"sweep", "--chip", "adf4110", "--from", "750", "--to", "0", "--step", "50"},
                    "demoboard-cli: --to: '0' MHz is no output a chip can make: give an output "
                    "frequency above 0\n"},
        RefusedCase{"ASweepsEndBelowZero",
                    {"sweep", "--chip", "adf4110", "--from", "750", "--to", "-0.5", "--step", "50"},
                    "demoboard-cli: --to: '-0.5' MHz is no output a chip can make: give an output "
                    "frequency above 0\n"},
        RefusedCase{"ASweepsNegativeStep",
                    {"sweep", "--chip", "adf4110", "--from", "750", "--to", "751", "--step", "-50"},
                    "demoboard-cli: --step: '-50' kHz is no step: give a step above 0 kHz\n"},
        RefusedCase{
            "ASweepsStepLongerThanTheSpan",
            {"sweep", "--chip", "adf4110", "--from", "750", "--to", "751", "--step", "1500"},
            "demoboard-cli: --step: 1500 kHz is longer than the span from 750 to 751 MHz "
            "(1000 kHz): the sweep would never leave 750 MHz; give a step of at most the "
            "span\n"},
        // Above 0 as written, 0 to the three decimals the plan reads: the message says why.
        RefusedCase{"ReadAsZero",
                    {"send", "--chip", "adf4113", "--output", "0.0004"},
                    "demoboard-cli: --output: '0.0004' MHz, read to three decimals as 0.000 MHz, "
                    "is no output a chip can make: give an output frequency above 0\n"},
        RefusedCase{
            "ASweepsStepReadAsZero",
            {"sweep", "--chip", "adf4110", "--from", "750", "--to", "751", "--step", "0.0001"},
            "demoboard-cli: --step: '0.0001' kHz, read to three decimals as 0.000 kHz, "
            "is no step: give a step above 0 kHz\n"},
        RefusedCase{"AHopsSecondFrequency",
                    {"hop", "--chip", "adf4113", "--f1", "100", "--f2", "0.000"},
                    "demoboard-cli: --f2: '0.000' MHz is no output a chip can make: give an "
                    "output frequency above 0\n"}),
    caseName);

// The message names the file, line and key where the other cases name an option.
TEST(OutputRefusedInAFile, SaysWhereInTheFile)
{
    // The process id keeps test processes running at the same time from sharing a file.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("demoboard-output-" + std::to_string(::getpid()) + ".toml");
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before the run reads it. The output key is on the second line, hence the
    // ":2:" expected below.
    std::ofstream(file) << "chip = \"adf4113\"\noutput = 0\n";
    CliFixture cli;
    const CliRun run = cli.run({"send", "--settings", file.string()});
    // Removed ahead of the checks, so a failed one leaves no file behind; the path itself is still
    // needed for the expected message.
    std::filesystem::remove(file);
    EXPECT_EQ(run.status, Cli::exitValue);
    EXPECT_EQ(run.err, "demoboard-cli: " + file.string() +
                           ":2: key 'output': '0' MHz is no output a chip can make: give an "
                           "output frequency above 0\n");
    EXPECT_EQ(cli.port.writesSeen(), 0U);
}

} // namespace
