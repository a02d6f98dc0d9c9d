#pragma once

#include <string>

// The wiring check of demoboard-cli's verify: what the reads of the chip's MUXOUT pin mean,
// after it was set high, then low, then to digital lock detect.
namespace Verify {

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

} // namespace Verify
