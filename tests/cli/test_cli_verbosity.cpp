// -v/--verbose and -q/--quiet of the commands that talk to a board: --quiet leaves only the
// results asked for (nothing for a send), --verbose adds each word with its time since the
// start on standard error (-vv each change of the wires too) and leaves standard output as it
// is, and the two together are a usage error.

#include "cli/clifixture.h"

#include "support/CaseName.h"
#include "support/fakelinks.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace {

const std::string gpioLink = "gpio:gpiochip0:strobe=17,d0=27,d5=22,muxout=23";

// MUXOUT high at every read on the GPIO fake, each read a microsecond.
void muxoutHigh(CliFixture& cli)
{
    cli.gpio->addChip("pinctrl-bcm2711", 58).input = [&time = cli.time] {
        time.now += std::chrono::microseconds(1);
        return 1;
    };
}

struct QuietCase {
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(CliFixture&)> board; // the fakes the run needs; null: none
    int status;
    std::string out; // all of standard output; standard error stays empty
};

class Quiet : public testing::TestWithParam<QuietCase> {};

TEST_P(Quiet, LeavesOnlyTheResultsAskedFor)
{
    const QuietCase& c = GetParam();
    CliFixture cli;
    cli.errIsTerminal = true; // no progress either
    if (c.board)
        c.board(cli);
    const CliRun run = cli.run(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    // The board was programmed all the same (the virtual board's words aren't on the port).
    const bool onGpio = !cli.gpio->chips.empty() && !cli.gpio->chips.front().sets.empty();
    const bool virtualBoard =
        std::find(c.arguments.begin(), c.arguments.end(), "--virtual") != c.arguments.end();
    EXPECT_TRUE(cli.port.writesSeen() > 0 || onGpio || virtualBoard);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Quiet,
    testing::Values(
        // The virtual board's report is left out too, and so is the warning of the grid.
        QuietCase{"Send",
                  {"send", "--chip", "adf4113", "--channel", "200", "--output", "4000.0001", "-q"},
                  nullptr,
                  0,
                  ""},
        QuietCase{"SendToTheVirtualBoard",
                  {"send", "--chip", "adf4110", "--virtual", "-q"},
                  nullptr,
                  0,
                  ""},
        QuietCase{"Custom", {"custom", "--quiet", "101", "0x5FF893/24"}, nullptr, 0, ""},
        QuietCase{
            "Sweep",
            {"sweep", "--chip", "adf4110", "--from", "750", "--to", "751", "--step", "300", "-q"},
            nullptr,
            0,
            ""},
        QuietCase{"Hop",
                  {"hop", "--chip", "adf4110", "--f1", "750", "--f2", "760", "--count", "3", "-q"},
                  nullptr,
                  0,
                  ""},
        // What --lock-detect asks for stays: the lock.
        QuietCase{"SendLockDetect",
                  {"send", "--chip", "adf4113", "--link", gpioLink, "--pause-ms", "0",
                   "--lock-detect", "-q"},
                  muxoutHigh,
                  0,
                  "locked after 1 µs\n"},
        // A verify says its verdict alone: MUXOUT stuck high is no wiring that follows.
        QuietCase{"Verify",
                  {"verify", "--chip", "adf4113", "--link", gpioLink, "--pause-ms", "0", "-q"},
                  muxoutHigh,
                  4,
                  "The setting given was sent again. The input never changed (it read high "
                  "whatever MUXOUT was set to): check the MUXOUT wire from the chip to the link, "
                  "and that muxout= names the pin it is on. If they are right, the chip takes no "
                  "word at all: check the framing wire (d5).\n"}),
    caseName);

TEST(Quiet, LeavesOutTheCtrlCThatEndsAHopButNotOneThatCutsItShort)
{
    for (const bool counted : {false, true}) {
        CliFixture cli;
        cli.port.atPause = [](std::size_t pause) {
            if (pause == 200)
                std::raise(SIGINT);
        };
        std::vector<std::string> arguments{"hop",  "--chip", "adf4110", "--f1", "750",
                                           "--f2", "760",    "--space", "0",    "-q"};
        if (counted)
            arguments.insert(arguments.end(), {"--count", "9"});
        const CliRun run = cli.run(arguments);
        EXPECT_EQ(run.status, counted ? Cli::exitInterrupted : Cli::exitDone);
        EXPECT_EQ(run.err, counted ? "demoboard-cli: stopped by Ctrl+C after 3 hops.\n" : "");
    }
}

TEST(Quiet, KeepsTheJsonAskedFor)
{
    CliFixture cli;
    const CliRun run = cli.run({"send", "--chip", "adf4110", "--virtual", "--json", "-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(nlohmann::json::parse(run.out)["sent"].size(), 3U);
}

TEST(Verbose, PrintsEachWordWithItsTimeOnStandardErrorAlone)
{
    const std::vector<std::string> send{"send", "--chip", "adf4110", "--pause-ms", "1"};
    CliFixture plain;
    const CliRun without = plain.run(send);
    std::vector<std::string> verbose = send;
    verbose.push_back("--verbose");
    CliFixture cli;
    const CliRun run = cli.run(verbose);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, without.out);
    // Each 24-bit word takes 48 pauses of 1 ms on the fake time.
    EXPECT_EQ(run.err, "Board link: parallel port at 0x378 (--link parport), pauses of 1 ms\n"
                       "+0.0480 s  Initialization latch    5FF893\n"
                       "+0.0960 s  Reference latch         000320\n"
                       "+0.1440 s  N counter latch         23A921\n");
}

TEST(Verbose, NamesTheStepOfASweep)
{
    CliFixture cli;
    const CliRun run = cli.run({"sweep", "--chip", "adf4110", "--from", "750", "--to", "750.05",
                                "--step", "50", "--pause-ms", "1", "--dwell", "10", "-v"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The first step's three words and its dwell of 10 ms, then the N word of the second.
    EXPECT_NE(run.err.find("\n+0.1440 s  step 1  750.000 MHz  N counter latch         23A921\n"
                           "+0.2020 s  step 2  750.050 MHz  N counter latch         23A925\n"),
              std::string::npos)
        << run.err;
}

TEST(Verbose, TwiceAlsoPrintsEachChangeOfTheWires)
{
    CliFixture cli;
    const CliRun run = cli.run({"send", "--chip", "adf4110", "--n-only", "--pause-ms", "1", "-vv"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The word's frame opens, each of its 24 bits is clocked in, the frame closes and the clock
    // is left high, at rest.
    EXPECT_NE(run.err.find("+0.0000 s  data wire read low\n+0.0000 s  clock low\n"
                           "+0.0000 s  data 0, framing high\n"),
              std::string::npos)
        << run.err;
    std::size_t clocked = 0;
    for (std::size_t at = run.err.find("clock high"); at != std::string::npos;
         at = run.err.find("clock high", at + 1))
        ++clocked;
    EXPECT_EQ(clocked, 24U + 1);
    EXPECT_NE(run.err.find("framing low\n+0.0480 s  clock high\n"
                           "+0.0480 s  N counter latch         23A921\n"),
              std::string::npos)
        << run.err;
}

TEST(Verbose, TwiceOnALinkThatSendsWholeWordsPrintsEachWord)
{
    CliFixture cli;
    cli.spidev->addDevice("/dev/spidev0.0");
    const CliRun run =
        cli.run({"send", "--chip", "adf4110", "--link", "spidev:/dev/spidev0.0", "-vv"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.starts_with("Board link: ")) << run.err;
    EXPECT_EQ(run.err.find("pauses of"), std::string::npos) << "it clocks the bits itself";
    EXPECT_NE(run.err.find("word of 24 bits sent whole: 5FF893\n"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("word of 24 bits sent whole: 23A921\n"), std::string::npos) << run.err;
}

struct BothCase {
    const char* name;
    std::vector<std::string> arguments;
};

class VerboseAndQuiet : public testing::TestWithParam<BothCase> {};

TEST_P(VerboseAndQuiet, AreAUsageErrorBeforeAnythingIsSent)
{
    CliFixture cli;
    const CliRun run = cli.run(GetParam().arguments);
    EXPECT_EQ(run.status, Cli::exitUsage);
    EXPECT_EQ(run.err, "demoboard-cli: --verbose and --quiet: one asks for more output, the "
                       "other for less; give one of them\n");
    EXPECT_EQ(cli.port.writesSeen(), 0U);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, VerboseAndQuiet,
    testing::Values(
        BothCase{"Send", {"send", "--chip", "adf4110", "-v", "-q"}},
        BothCase{"CombinedFlags", {"send", "--chip", "adf4110", "-vq"}},
        BothCase{"Custom", {"custom", "--verbose", "--quiet", "101"}},
        BothCase{"Sweep",
                 {"sweep", "--chip", "adf4110", "--from", "750", "--to", "751", "--step", "50",
                  "-vv", "-q"}},
        BothCase{"Hop", {"hop", "--chip", "adf4110", "--f1", "750", "--f2", "760", "-q", "-v"}},
        BothCase{"Verify", {"verify", "--chip", "adf4110", "--virtual", "-v", "-q"}}),
    caseName);

} // namespace
