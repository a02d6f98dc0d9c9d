#pragma once

#include "cli/RunTiming.h"
#include "sim/BoardSleeper.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FtdiSystem;
class GpioSystem;
class PortLink;
class SpidevSystem;
namespace CLI {
class App;
}

// demoboard-cli: the window's settings, words and board commands from the command line.
namespace Cli {

// Exit statuses.
inline constexpr int exitDone = 0;
inline constexpr int exitPortOrFile = 1;    // the port or a file failed
inline constexpr int exitUsage = 2;         // unknown option, missing value, no chip
inline constexpr int exitValue = 3;         // a value that doesn't convert, a setting out of range
inline constexpr int exitNotLocked = 4;     // lock detect stayed low, or a verify step failed
inline constexpr int exitInterrupted = 130; // Ctrl+C cut a run short, between two words

// What tests put in place of the real pieces.
struct Parts {
    // The link to the system's parallel ports; by default makeSystemPortLink.
    std::function<std::unique_ptr<PortLink>()> systemLink;
    // The GPIO character devices and the FTDI library (main passes libgpiod's and libftdi1's);
    // without them --link gpio:... and --link ftdi:... can't be used.
    std::shared_ptr<GpioSystem> gpio;
    std::shared_ptr<FtdiSystem> ftdi;
    // The kernel's SPI devices (main passes spidev's); without it --link spidev:... can't be used.
    std::shared_ptr<SpidevSystem> spidev;
    // Where the kernel's files are (its parallel ports, /dev), for the devices `list` finds.
    std::filesystem::path systemRoot = "/";
    // The virtual board's pauses; by default real ones.
    BoardSleeper boardSleeper;
    // The holds between words; by default the steady clock and a real sleep.
    std::optional<Runner::Timing> timing;
    // Whether standard error is a terminal (the progress display shows only there).
    bool errIsTerminal = false;
    // The width of the terminal that standard output is, for the help; 0 when it is none.
    std::size_t terminalColumns = 0;
    // Whether Ctrl+C has come; by default the flag of Interrupt (SIGINT, SIGTERM, SIGHUP).
    std::function<bool()> interrupted;
    // Instead of the run: hands this the command line with every command's options defined, as
    // --help-all has them, and parses no argument. The completion scripts and the manual page's
    // commands are written from it (cli/GenerateDocs.cpp).
    std::function<void(const CLI::App&)> inspect;
};

// Runs the command line (the arguments after the program name); returns the exit status.
// Results go to `out`, messages and progress to `err`.
int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
        Parts parts = {});

} // namespace Cli
