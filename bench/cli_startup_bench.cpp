// demoboard-cli's start-up against a trivial program built the same way (trivial_program: one
// line through libstdc++'s streams), each run a process of its own with its output thrown away:
//   --version   the version line alone;
//   words       the register words of the ADF4113's start values, text (words --chip adf4113).
// The runs go in interleaved pairs, the command and the trivial program in turn, so that a busy
// machine weighs on both alike; the ratios of the pairs' wall times give the median and the
// worst. Where valgrind is there, each is also run once under callgrind, whose count of the
// instructions executed (the dynamic loader's among them) doesn't depend on the machine's load.
// Target: the median ratio of wall times at most 2 for each command. Exits with 1 when it is
// missed.
// Arguments: the number of pairs (200 unless given), and another demoboard-cli to measure in
// place of this build's (an older build's, to compare).

#include "bench/BenchSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Runs the program with its output and errors to /dev/null; its wall time in seconds from the
// fork to its end, negative when it failed.
double runOnce(const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// The instructions callgrind counts for the program, 0 when valgrind isn't there or failed.
long long instructions(const std::vector<std::string>& command)
{
    std::string line = "valgrind --tool=callgrind --callgrind-out-file=/dev/null";
    for (const std::string& word : command)
        line += " '" + word + "'";
    line += " 2>&1 >/dev/null";
    FILE* output = popen(line.c_str(), "r");
    if (output == nullptr)
        return 0;
    long long count = 0;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, output) != nullptr) {
        const std::string text = buffer;
        const std::size_t at = text.find("Collected : ");
        if (at != std::string::npos)
            count = std::atoll(text.c_str() + at + 12);
    }
    return pclose(output) == 0 ? count : 0;
}

using bench::Summary;
using bench::summary;

} // namespace

int main(int argc, char* argv[])
{
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const std::string program = argc > 2 ? argv[2] : DEMOBOARD_CLI_PATH;
    const std::vector<std::string> trivial = {DEMOBOARD_TRIVIAL_PATH};
    const bool haveValgrind = std::system("valgrind --version >/dev/null 2>&1") == 0;
    const long long trivialInstructions = haveValgrind ? instructions(trivial) : 0;
    bool met = true;
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--version"}, {"words", "--chip", "adf4113"}}) {
        std::vector<std::string> command = {program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        std::string name;
        for (const std::string& word : arguments)
            name += (name.empty() ? "" : " ") + word;
        std::vector<double> own;
        std::vector<double> bare;
        std::vector<double> ratios;
        for (int pair = 0; pair < pairs; ++pair) {
            const bool trivialFirst = pair % 2 == 1;
            const double first = runOnce(trivialFirst ? trivial : command);
            const double second = runOnce(trivialFirst ? command : trivial);
            const double ownTime = trivialFirst ? second : first;
            const double bareTime = trivialFirst ? first : second;
            if (ownTime <= 0 || bareTime <= 0) {
                std::printf("demoboard-cli %s: a run failed\n", name.c_str());
                return 1;
            }
            own.push_back(ownTime);
            bare.push_back(bareTime);
            ratios.push_back(ownTime / bareTime);
        }
        const Summary ratio = summary(ratios);
        const Summary ownSummary = summary(own);
        const Summary bareSummary = summary(bare);
        const bool commandMet = ratio.median <= 2.0;
        met = met && commandMet;
        std::printf("start-up of demoboard-cli %s: median %.2f ms (worst %.2f); trivial program: "
                    "median %.2f ms (worst %.2f)\n"
                    "  ratio over %d pairs: median %.3f, worst %.3f (target: median <= 2): %s\n",
                    name.c_str(), ownSummary.median * 1e3, ownSummary.worst * 1e3,
                    bareSummary.median * 1e3, bareSummary.worst * 1e3, pairs, ratio.median,
                    ratio.worst, commandMet ? "met" : "MISSED");
        if (trivialInstructions > 0) {
            const long long count = instructions(command);
            std::printf("  instructions (callgrind): %lld, trivial program %lld, ratio %.3f\n",
                        count, trivialInstructions,
                        static_cast<double>(count) / static_cast<double>(trivialInstructions));
        }
        std::fflush(stdout);
    }
    return met ? 0 : 1;
}
