#pragma once

#include "cli/RunTiming.h"
#include "settings/Settings.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

class BoardLink;
class Progress;

// The board commands of the command line, on any link to the board: a full programming or the N word
// alone, custom words, a sweep and a hop. The words come from the window's builders and plan
// (ChipFamily) and go out through its chip drivers, with the pause of the settings.
namespace Runner {

// A failure in the middle of a run: the port failed at a word. The message says which step,
// which word, and what went wrong; the words sent before it stay sent.
class RunError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a run sends, and what it tells as it goes.
struct Target {
    BoardLink& link;
    std::int32_t port;
    int pauseMs;
    Timing timing;
    Progress* progress = nullptr;
    // Told after each word is sent: the step (0 for a plain send), the word, and the output
    // frequency text of the step ("" for custom words).
    std::function<void(std::size_t step, const std::string& word, const std::string& frequency)>
        sent;
    // Whether Ctrl+C has come: every run ends between two words then.
    std::function<bool()> interrupted;
    // Told after each step of a sweep or a hop is sent whole, before its hold; null: nothing.
    std::function<void(std::size_t step)> stepSent;
};

// The words a setting sends: the three latches in order, or the N counter latch alone.
std::vector<std::string> wordsOf(const Settings::Resolved& setting, bool nOnly);

// Sends the words of a setting as "Send Lock Details" (or, nOnly, "Update Freq") does. Ctrl+C
// ends it between two words: false then.
bool send(Target& target, const Settings::Resolved& setting, bool nOnly);

// Sends words of the setting's chip read from a register file, each once, in order, through
// the chip's driver; false when Ctrl+C ended it between two words.
bool sendWords(Target& target, const Settings::Resolved& setting,
               const std::vector<std::string>& words);

// Custom words from the command line: binary digits as they are, or hex with the register
// length ("0x5FF893/24", the hex entry and the length of a Custom page row, converted as the
// page does). Raises Settings::SettingError (Kind::Value) naming the word.
std::vector<std::string> customWords(const std::vector<std::string>& texts);
// Sends custom words, each once, in order, as the Custom page does; false when Ctrl+C ended it
// between two words.
bool sendCustom(Target& target, const std::vector<std::string>& words);

// How a run ended.
struct Outcome {
    std::size_t steps = 0; // steps (or hops) sent whole
    bool interrupted = false;
};

// The most steps a sweep takes: a million N words, five and a half days at the board's 10 ms
// pause.
inline constexpr std::size_t maxSweepSteps = 1'000'000;

// The steps of a sweep, from `from` to `to` (either way) by `stepKHz`, in whole hertz so that
// they don't drift; a step's frequency text is made when the sweep reaches it.
struct SweepSteps {
    std::int64_t fromHz = 0;
    std::int64_t stepHz = 0;    // above 0
    std::int64_t direction = 1; // -1 for a sweep down
    std::size_t count = 0;

    // The output frequency of a step (0 the first) as the window writes a frequency (three
    // decimals).
    std::string frequency(std::size_t step) const;
};
// What a sweep's messages call its three values: the command line's options unless told.
struct SweepNames {
    std::string from = "--from";
    std::string to = "--to";
    std::string step = "--step";
};
// Raises SettingError (Kind::Value) naming the value for a text that doesn't convert, a
// frequency of 0 MHz or less (Settings::outputRefusal), a step of 0 or less, a step longer than
// the span (which would never leave the first frequency), or more than maxSweepSteps steps; so
// that a sweep is refused before anything is sent.
SweepSteps sweepSteps(const std::string& from, const std::string& to, const std::string& stepKHz,
                      const SweepNames& names = {});
// Where a sweep sends other than what was asked: an end or a step rounded to three decimals
// (Chips::roundingNote), steps that don't land on `to` (the sweep ends at the last step before
// it), and a step that isn't a whole number of the setting's channels (a step off the channel
// grid is sent at the channel at or below it). The texts are the options as given.
std::vector<std::string> sweepNotes(const SweepSteps& steps, const std::string& from,
                                    const std::string& to, const std::string& stepKHz,
                                    const Settings::Resolved& setting);

// The first frequency programmed fully, each further one by its N word alone, every step held
// for dwellMs from the end of its send. The reference divider is planned once, at the first
// step: a sweep changes only the output. A step whose plan fails raises SettingError naming the
// step; a port failure RunError naming the step and the word.
Outcome sweep(Target& target, const Settings::Resolved& base, const SweepSteps& steps, int dwellMs);

// Alternates between f1 and f2 as the two-frequency toggle does, f1 first: the first hop
// programs the chip fully, every further one sends its N word alone; hops start spaceMs apart
// (or as fast as the sends allow), until the count or Ctrl+C.
Outcome hop(Target& target, const Settings::Resolved& base, const std::string& f1,
            const std::string& f2, int spaceMs, std::optional<std::size_t> count);

// How a wait for the chip's lock detect ended: locked, and how long after the wait began the
// link first read MUXOUT high; or not locked, after the whole timeout (or Ctrl+C).
struct LockWait {
    bool locked = false;
    Clock::duration after{};
    std::size_t reads = 0; // the reads of MUXOUT it took
};
// Reads MUXOUT on the target's link as fast as the link answers, from now until it reads high
// or the timeout has passed. Raises PortError when the link has no MUXOUT input or the read
// fails.
LockWait waitForLock(Target& target, Clock::duration timeout);

// How long a word takes on the wires with this pause, in seconds.
double wordSeconds(const std::string& word, int pauseMs);

} // namespace Runner
