// The command line of demoboard-cli (cli/Cli) on any arguments, with the links stubbed: a
// port that takes every write, no GPIO or FTDI library, a clock that only counts, and Ctrl+C
// coming after a few words so that every run ends. Whatever the arguments, the run ends with
// one of the documented statuses (0, 1, 2, 3, 4, 130) and no exception escapes it. SIGTERM's
// and SIGHUP's statuses can't come here: no signal is raised. `serve`, which serves until a
// signal, and `-`, standard input, are left out.
//
// The input is the arguments, separated by NUL bytes (which no argument can hold). Every
// file the run reads or writes is in a folder of its own, the current one while it runs: an
// input with a '/' in an argument is left out, and the folder holds a capture and a settings
// file to read. (scripts/fuzz.sh gives libFuzzer absolute paths, since a crash leaves the
// current folder there.)

#include "board/PortLink.h"
#include "cli/Cli.h"
#include "fuzz/check.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class QuietLink : public PortLink {
public:
    std::uint8_t readByte(std::int32_t) override { return 0; }
    void writeByte(std::int32_t, std::uint8_t) override {}
    void pause(int) override {}
};

// The folder of the runs, removed when the process ends.
class RunFolder {
public:
    RunFolder()
        : path_(fs::temp_directory_path() / ("demoboard_fuzz." + std::to_string(getpid()) + ".cli"))
    {
        fs::create_directories(path_);
    }
    ~RunFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }

    const fs::path& path() const { return path_; }
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    // Empties the folder but for a capture (c.vcd) and a settings file (s.toml).
    void reset() const
    {
        for (const auto& entry : fs::directory_iterator(path_)) {
            std::error_code ignored;
            fs::remove_all(entry.path(), ignored);
        }
        std::ofstream(path_ / "c.vcd")
            << "$timescale 1 us $end\n$var wire 1 ! clk $end\n$var wire 1 \" data $end\n"
               "$var wire 1 # le $end\n$enddefinitions $end\n#0\n0!\n0\"\n0#\n#1\n1#\n#2\n1\"\n"
               "#3\n1!\n#4\n0!\n#5\n0#\n";
        std::ofstream(path_ / "s.toml") << "chip = \"lmx2326\"\noutput = \"761.25\"\n"
                                           "port = \"LPT2\"\npause-ms = 0\n";
    }

private:
    fs::path path_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const RunFolder folder;
    std::vector<std::string> arguments;
    std::string argument;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] != 0) {
            argument += static_cast<char>(data[i]);
            continue;
        }
        if (argument.find('/') != std::string::npos || arguments.size() == 64 ||
            argument == "serve" || argument == "-")
            return 0;
        arguments.push_back(argument);
        argument.clear();
    }
    folder.reset();

    Cli::Parts parts;
    parts.systemLink = [] { return std::make_unique<QuietLink>(); };
    parts.boardSleeper = [](int) {};
    // `list devices` finds no port of the machine the fuzzer runs on.
    parts.systemRoot = "/nonexistent-demoboard-system-root";
    auto now = std::make_shared<Runner::Clock::time_point>();
    parts.timing = Runner::Timing{[now] { return *now; },
                                  [now](Runner::Clock::time_point deadline) {
                                      if (*now < deadline)
                                          *now = deadline;
                                      return true;
                                  }};
    // Ctrl+C after a few words, so that a hop without a count ends.
    auto words = std::make_shared<int>(0);
    parts.interrupted = [words] { return ++*words > 40; };

    // The run's files are in the folder: it is the current one while the run lasts, and
    // the one before comes back after, so that the fuzzer's own files stay where it put them.
    const fs::path before = fs::current_path();
    fs::current_path(folder.path());
    std::ostringstream out, err;
    const int status = Cli::run(arguments, out, err, std::move(parts));
    fs::current_path(before);
    fuzz::check(status == Cli::exitDone || status == Cli::exitPortOrFile ||
                    status == Cli::exitUsage || status == Cli::exitValue ||
                    status == Cli::exitNotLocked || status == Cli::exitInterrupted,
                "the exit status is one of 0, 1, 2, 3, 4 and 130",
                std::to_string(status) + "\n" + err.str());
    fuzz::check(status == Cli::exitDone || !err.str().empty(), "a failure says what went wrong",
                std::to_string(status));
    return 0;
}
