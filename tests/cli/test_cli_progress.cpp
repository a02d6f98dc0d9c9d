// The progress line of a long run on a terminal: its columns keep their place as the numbers
// grow, and whatever else is printed while it is drawn (a lock time, a verbose line, the Ctrl+C
// message, the summary) starts on a line it has cleared, with the progress drawn again after.

#include "cli/clifixture.h"

#include "cli/Progress.h"
#include "support/fakelinks.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The lines a progress drew, each without the clearing in front of it.
std::vector<std::string> drawnLines(const std::string& err)
{
    std::vector<std::string> lines;
    const std::string clear = "\r\x1b[K";
    for (std::size_t at = err.find(clear); at != std::string::npos;) {
        const std::size_t next = err.find(clear, at + clear.size());
        const std::string line = err.substr(at + clear.size(), next - at - clear.size());
        if (!line.empty())
            lines.push_back(line);
        at = next;
    }
    return lines;
}

TEST(Progress, KeepsItsColumnsAsTheNumbersGrow)
{
    std::ostringstream err;
    Progress::Clock::time_point now{};
    Progress progress(err, true, 120, 200.0, [&now] { return now; });
    progress.reserveFrequency("1000.000");
    for (int word = 1; word <= 120; ++word) {
        now += std::chrono::seconds(1);
        progress.wordSent(word < 60 ? "999.950" : "1000.000");
    }
    const std::vector<std::string> lines = drawnLines(err.str());
    ASSERT_EQ(lines.size(), 120U);
    EXPECT_EQ(lines.front(), "  1 of 120 words sent,  999.950 MHz,  1:59 left");
    EXPECT_EQ(lines[9], " 10 of 120 words sent,  999.950 MHz,  1:50 left");
    EXPECT_EQ(lines.back(), "120 of 120 words sent, 1000.000 MHz,  0:00 left");
    for (const std::string& line : lines)
        EXPECT_EQ(line.size(), lines.front().size()) << line;
}

TEST(Progress, InterjectClearsTheLineAndDrawsItAgain)
{
    std::ostringstream err;
    Progress::Clock::time_point now{};
    Progress progress(err, true, 3, 3.0, [&now] { return now; });
    progress.wordSent("750.000");
    progress.interject([&err] { err << "a line\n"; });
    EXPECT_EQ(err.str(), "\r\x1b[K1 of 3 words sent, 750.000 MHz,  0:00 left\r\x1b[Ka line\n"
                         "1 of 3 words sent, 750.000 MHz,  0:00 left");
    // Nothing drawn: nothing to clear, nothing drawn after.
    std::ostringstream quiet;
    Progress none(quiet, false, 3, 3.0, [&now] { return now; });
    none.wordSent("750.000");
    none.interject([&quiet] { quiet << "a line\n"; });
    EXPECT_EQ(quiet.str(), "a line\n");
}

// Every progress line drawn is followed by its clearing (or a redraw), never by other text on
// its line.
void expectEveryLineClearedBeforeOtherText(const std::string& both)
{
    static const std::regex progressThenText(" (left|\\(Ctrl\\+C ends\\))[^\r]");
    EXPECT_FALSE(std::regex_search(both, progressThenText)) << both;
}

TEST(ProgressOnTheTerminal, IsClearedForTheLockTimesAndTheSummaryAndDrawnAgain)
{
    CliFixture cli;
    cli.errIsTerminal = true;
    cli.oneStream = true;
    cli.gpio->addChip("pinctrl-bcm2711", 58).input = [&time = cli.time] {
        time.now += std::chrono::microseconds(1);
        return 1;
    };
    const CliRun run = cli.run({"sweep", "--chip", "adf4113", "--from", "750", "--to", "750.4",
                                "--step", "200", "--dwell", "1000", "--pause-ms", "0", "--link",
                                "gpio:gpiochip0:strobe=17,d0=27,d5=22,muxout=23", "--lock-detect"});
    ASSERT_EQ(run.status, 0) << run.out;
    expectEveryLineClearedBeforeOtherText(run.out);
    EXPECT_NE(run.out.find("\r\x1b[Kstep 1  locked after 1 µs\n"), std::string::npos) << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("µs\n[0-9] of 5 words sent"))) << run.out;
    EXPECT_NE(run.out.find("\r\x1b[Klock detect: 3 locked"), std::string::npos) << run.out;
}

TEST(ProgressOnTheTerminal, IsClearedForTheVerboseLines)
{
    CliFixture cli;
    cli.errIsTerminal = true;
    const CliRun run = cli.run({"send", "--chip", "adf4110", "-v"});
    ASSERT_EQ(run.status, 0) << run.err;
    expectEveryLineClearedBeforeOtherText(run.err);
    EXPECT_NE(run.err.find("\r\x1b[K+0.9600 s  Reference latch"), std::string::npos) << run.err;
}

TEST(ProgressOnTheTerminal, IsClearedForTheCtrlCMessage)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"send", "--chip", "adf4110"},
          std::vector<std::string>{"sweep", "--chip", "adf4110", "--from", "750", "--to", "751",
                                   "--step", "50"},
          std::vector<std::string>{"hop", "--chip", "adf4110", "--f1", "750", "--f2", "760"}}) {
        CliFixture cli;
        cli.errIsTerminal = true;
        cli.port.atPause = [](std::size_t pause) {
            if (pause == 60)
                std::raise(SIGINT);
        };
        const CliRun run = cli.run(arguments);
        expectEveryLineClearedBeforeOtherText(run.err);
        EXPECT_NE(run.err.find("\r\x1b[Kdemoboard-cli: stopped by Ctrl+C after"), std::string::npos)
            << arguments[0] << ": " << run.err;
    }
}

} // namespace
