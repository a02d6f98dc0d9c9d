// The progress line of a long run on a terminal: its columns keep their place as the numbers
// grow, and what is printed through it starts on a line it has cleared, with the progress drawn
// again after.

#include "cli/Progress.h"

#include <gtest/gtest.h>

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

} // namespace
