// A run of more words than the virtual board keeps: its summary gives the board's registers and
// the number of words it received, not what the words kept would make of it.

#include "cli/clifixture.h"

#include "sim/KeptWords.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// 10 002 steps from 4000 MHz at 200 kHz: the three words of the first, an N word for each
// further one, more than the board keeps, so the first three are among those dropped.
const std::vector<std::string> longSweep = {
    "sweep", "--chip", "adf4113", "--channel", "200",       "--from",     "4000",
    "--to",  "6000.2", "--step",  "200",       "--virtual", "--pause-ms", "0"};
constexpr std::size_t longSweepWords = 10'004;
static_assert(longSweepWords > virtualBoardKeptWords);

TEST(LongRun, TheSummaryIsTheBoardsOwn)
{
    CliFixture cli;
    const CliRun run = cli.run(longSweep);
    ASSERT_EQ(run.status, Cli::exitDone) << run.err;
    EXPECT_NE(run.out.find("The virtual board received 10004 words.\n"
                           "A chip that took them (ADF4110 family, reference oscillator 10.000 "
                           "MHz) holds:\n"
                           "R 50   P 16   B 1875   A 1   N 30001\n"
                           "Phase detector 0.200 MHz   Output 6000.200 MHz\n"),
              std::string::npos)
        << run.out.substr(run.out.rfind("The virtual board"));
}

TEST(LongRun, TheJsonSummaryIsTheBoardsOwn)
{
    CliFixture cli;
    std::vector<std::string> arguments = longSweep;
    arguments.push_back("--json");
    const CliRun run = cli.run(arguments);
    ASSERT_EQ(run.status, Cli::exitDone) << run.err;
    const nlohmann::json last = nlohmann::json::parse(run.out.substr(run.out.rfind("\n{") + 1));
    EXPECT_EQ(last["words_sent"], longSweepWords);
    const nlohmann::json& board = last["board"];
    EXPECT_EQ(board["word_count"], longSweepWords);
    EXPECT_EQ(board["R"], 50);
    EXPECT_EQ(board["N"], 30001);
    std::vector<std::string> latches;
    for (const nlohmann::json& reg : board["registers"])
        latches.push_back(reg["latch"]);
    EXPECT_EQ(latches.size(), 3U) << board["registers"].dump();
}

} // namespace
