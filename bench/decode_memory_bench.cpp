// What `demoboard-cli decode` holds in memory, whatever the size of the capture: the peak
// resident memory of the program (its maximum resident set, as the kernel counts it) decoding
// captures of 1 000, 100 000 and 1 000 000 words, as text and as JSON, and two files that are
// no capture: one unclosed $comment, and one token, each of 100 MB (which also must not fill
// standard error). Every peak must stay below 64 MB.
//
// The captures are written by the program's own capture (VcdCapture) of custom words sent
// with no pause; they are made in a temporary folder and removed after.

#include "board/PortLink.h"
#include "capture/VcdCapture.h"
#include "chips/ChipDrivers.h"
#include "links/PortAddressLink.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double limitMB = 64.0;

class NullLink : public PortLink {
public:
    std::uint8_t readByte(std::int32_t) override { return 0; }
    void writeByte(std::int32_t, std::uint8_t) override {}
    void pause(int) override {}
};

// A capture of `count` words: the ADF4110 family's three start words, over and over.
void writeCapture(const std::string& path, std::size_t count)
{
    const std::vector<std::string> latches{"010111111111100010010011", "000000000000001100100000",
                                           "001000111010100100100001"};
    NullLink port;
    PortAddressLink link(port);
    std::int64_t now = 0;
    VcdCapture capture(link, path, [&now] { return now += 5; });
    TCUSYNTH driver(capture, 0x378, 0);
    std::vector<std::string> batch;
    for (std::size_t i = 0; i < count; ++i) {
        batch.push_back(latches[i % 3]);
        if (batch.size() == 1000 || i + 1 == count) {
            driver.sendCustomRegisters(batch);
            batch.clear();
        }
    }
}

struct Run {
    int status = -1;
    double peakMB = 0;
    double seconds = 0;
    std::uintmax_t errBytes = 0;
};

// Runs demoboard-cli decode on the file, its output thrown away, its messages counted.
Run decode(const std::string& file, bool json, const std::string& errFile)
{
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int nothing = open("/dev/null", O_WRONLY);
        const int messages = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(nothing, STDOUT_FILENO);
        dup2(messages, STDERR_FILENO);
        if (json)
            execl(DEMOBOARD_CLI_PATH, "demoboard-cli", "decode", file.c_str(), "--json", nullptr);
        else
            execl(DEMOBOARD_CLI_PATH, "demoboard-cli", "decode", file.c_str(), nullptr);
        _exit(127);
    }
    Run run;
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    run.errBytes = fs::file_size(errFile);
    return run;
}

double sizeMB(const std::string& file)
{
    return static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
}

} // namespace

int main()
{
    char pattern[] = "/tmp/demoboard-decode-bench-XXXXXX";
    const fs::path folder = mkdtemp(pattern);
    const std::string errFile = (folder / "stderr").string();
    bool met = true;

    std::printf("demoboard-cli decode: peak resident memory (limit %.0f MB)\n", limitMB);
    for (const std::size_t words :
         {std::size_t{1'000}, std::size_t{100'000}, std::size_t{1'000'000}}) {
        const std::string file = (folder / "capture.vcd").string();
        writeCapture(file, words);
        for (const bool json : {false, true}) {
            const Run run = decode(file, json, errFile);
            const bool ok = run.status == 0 && run.peakMB < limitMB;
            met &= ok;
            std::printf("  %8zu words (%7.1f MB file), %-4s: peak %5.1f MB, %6.2f s%s\n", words,
                        sizeMB(file), json ? "JSON" : "text", run.peakMB, run.seconds,
                        ok                ? ""
                        : run.status == 0 ? "  OVER THE LIMIT"
                                          : "  FAILED");
        }
        fs::remove(file);
    }

    // Files that are no capture: the reader keeps none of the comment and quotes only the
    // beginning of the token.
    const std::size_t bytes = 100u << 20;
    for (const bool comment : {true, false}) {
        const std::string file = (folder / "garbage.vcd").string();
        {
            std::ofstream out(file, std::ios::binary);
            if (comment)
                out << "$comment ";
            // The comment of many short words, the token of one character repeated.
            std::string chunk;
            while (chunk.size() < (1u << 20))
                chunk += comment ? "word " : "xxxxx";
            for (std::size_t written = 0; written < bytes; written += chunk.size())
                out << chunk;
        }
        const Run run = decode(file, false, errFile);
        const bool ok = run.status == 1 && run.peakMB < limitMB && run.errBytes < 1000;
        met &= ok;
        std::printf("  %s (%5.1f MB file): peak %5.1f MB, %ju bytes of message, %.2f s%s\n",
                    comment ? "one unclosed $comment" : "one token            ", sizeMB(file),
                    run.peakMB, run.errBytes, run.seconds, ok ? "" : "  NOT MET");
        fs::remove(file);
    }
    fs::remove_all(folder);
    std::printf("targets (every decode below %.0f MB, garbage refused with a short message): %s\n",
                limitMB, met ? "met" : "NOT met");
    return met ? 0 : 1;
}
