#pragma once

// Runs demoboard-cli in-process: the arguments, what it printed and its exit status, with a
// recording link in place of the parallel port, fakes of the GPIO chips, the FTDI library and
// the spidev devices, and a clock that only counts the holds. What a test sees of them is plain
// data (the recorded events, the fake time); the link classes, the fakes and the conversions are
// in clifixture.cpp, compiled once into demoboard_clitestsupport, so that a change to the link
// interface or to the fakes compiles none of the tests again but those that use them. A test that
// plays a fake's chips or devices includes support/fakelinks.h for their types.

#include "cli/Cli.h"
#include "support/PortEvent.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class FakeFtdiSystem;
class FakeGpioSystem;
class FakeSpidevSystem;
class PortLink;
struct Latches;

// No default settings file and no DEMOBOARD_LINK of the machine the tests run on reach them:
// both are set aside as the test program starts (a test that wants them sets its own).
inline const bool machineDefaultsSetAside = [] {
    ::setenv("XDG_CONFIG_HOME", "/nonexistent-demoboard-config", 1);
    ::unsetenv("DEMOBOARD_LINK");
    return true;
}();

// Time that passes only when the run pauses: on the link (its clock pauses) and in the holds
// between words, which it notes.
struct FakeTime {
    Runner::Clock::time_point now{};
    std::vector<long> holdsMs;

    Runner::Timing timing();
};

class TimedLink;

// The recording link as the program's parallel port, as a test plays it and reads it: the
// pauses move the fake time on, and `atPause` runs at each pause with its number (counted
// from 1).
class CliPort {
public:
    explicit CliPort(FakeTime& time);
    ~CliPort();
    CliPort(const CliPort&) = delete;
    CliPort& operator=(const CliPort&) = delete;

    std::function<void(std::size_t pause)> atPause;
    // The status register (base + 1) as the test plays it; unset: as any other read.
    std::function<std::uint8_t()> status;

    // Makes the write with this 0-based index (counted over the link's life) raise
    // PortError(message) instead of being recorded.
    void failOnWrite(std::size_t writeIndex, std::string message);
    // Writes asked of the link over its life, a failing one included.
    std::size_t writesSeen() const;
    // Every read, write and pause, in order.
    const std::vector<PortEvent>& events() const;
    // The link itself, which the program is handed.
    PortLink& link();

private:
    std::unique_ptr<TimedLink> link_;
};

// The chip's MUXOUT pin as a test plays it on a link's input, on the fake time: each read takes
// a microsecond. The first read is the run's look for the input before it sends; the chip
// locks `delay` after the first read that follows the send.
struct MuxoutPlay {
    enum class Script { StuckHigh, StuckLow, LocksAfter };
    MuxoutPlay(Script played, std::chrono::microseconds lockDelay)
        : script(played), delay(lockDelay)
    {
    }
    Script script;
    std::chrono::microseconds delay;

    // The level of each read.
    std::function<bool()> on(FakeTime& time);

private:
    std::size_t reads_ = 0;
    Runner::Clock::time_point lockAt_{};
};

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

class CliFixture {
public:
    CliFixture();
    ~CliFixture();
    CliFixture(const CliFixture&) = delete;
    CliFixture& operator=(const CliFixture&) = delete;

    FakeTime time;
    CliPort port{time};
    // No chips and no devices until a test adds them (support/fakelinks.h has their types).
    std::shared_ptr<FakeGpioSystem> gpio;
    std::shared_ptr<FakeFtdiSystem> ftdi;
    std::shared_ptr<FakeSpidevSystem> spidev;
    // The kernel's files for `list devices`: none unless a test lays them out.
    std::filesystem::path systemRoot = "/nonexistent-demoboard-system-root";
    bool systemLinkMade = false;
    bool errIsTerminal = false;
    // Standard output and error as one stream, as they are on a terminal: `out` gets both.
    bool oneStream = false;

    CliRun run(const std::vector<std::string>& arguments);
    // The same on streams of the test's own (one that fails, say); the exit status.
    int runOn(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
};

// A word given in hex, as a bit string of its length.
std::string bitsOf(std::uint32_t hex, int bits);

// Words given in hex, each a bit string of that length.
std::vector<std::string> bitsOfAll(std::initializer_list<std::uint32_t> hex, int bits);

std::vector<std::string> wordsOf(const Latches& latches);

// The lines of a sweep's or a hop's --json output (one JSON value a line), each parsed.
std::vector<nlohmann::json> jsonLines(const std::string& out);
