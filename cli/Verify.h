#pragma once

#include "chips/FieldChoices.h"
#include "cli/Runner.h"

#include <functional>
#include <optional>
#include <string>

// The wiring check of demoboard-cli's verify, which the server's *TST? runs too: the chip's
// MUXOUT pin set high, then low, then to digital lock detect, read back each time, and what
// the reads mean.
namespace Verify {

// How long the lock detect step waits for lock unless told, milliseconds.
inline constexpr int defaultLockTimeoutMs = 100;

// What the input showed over the reads of one step.
struct Seen {
    bool high = false; // some read was high
    bool low = false;  // some read was low

    bool onlyHigh() const { return high && !low; }
    bool onlyLow() const { return low && !high; }
    bool toggling() const { return high && low; }
    // "high", "low", "toggling", "nothing".
    std::string text() const;
};

// What the three steps mean for the wiring.
struct Finding {
    bool highPassed = false; // read high after MUXOUT was set high
    bool lowPassed = false;  // read low after MUXOUT was set low
    bool lockPassed = false; // lock detect went high
    // What to check, in words, when a step failed; empty when all passed.
    std::string meaning;
    bool passed() const { return highPassed && lowPassed && lockPassed; }
};

// The finding from what the input showed before anything was sent, after MUXOUT high and after
// MUXOUT low, and whether lock detect went high after that:
// - the input never changed (the same one level throughout): the MUXOUT wire or its pin (or,
//   when they are right, a chip that takes no word at all: the framing);
// - it showed the opposite of each setting: the input is inverted;
// - it changed, but followed neither setting: clock, data or framing, the one to check first
//   named from what was read (a toggling level is a divider output: the chip latches words,
//   but their bits are off, so the data wire first, then the clock; a level that changed once
//   and then kept through the second setting: the chip took a programming and no later one,
//   so the framing first);
// - both followed but lock detect stayed low: the reference, the VCO or the loop.
Finding diagnose(Seen before, Seen afterHigh, Seen afterLow, bool locked);

// The setting with the chip's MUXOUT field at that value, over any field given for it.
Settings::Resolved withMuxout(const Settings::Resolved& setting, Chips::Muxout value);

// A step of the check, once it is done.
struct Step {
    enum class Kind { High, Low, LockDetect };
    Kind kind = Kind::High;
    Seen seen;             // High and Low: what the input showed
    Runner::LockWait lock; // LockDetect: how the wait for lock ended
    bool passed = false;
};

// Runs the check on the target's link: what MUXOUT shows first, then each setting of it sent
// fully and read back (lock detect waited for up to timeoutMs), and last `setting` itself sent
// fully again, so that the chip is left as set. `stepDone` hears each step as it ends. Nothing
// when the run was stopped between two words (Ctrl+C, the server's end); raises what the link
// raises (RunError, PortError).
std::optional<Finding> check(Runner::Target& target, const Settings::Resolved& setting,
                             int timeoutMs, const std::function<void(const Step&)>& stepDone);

} // namespace Verify
