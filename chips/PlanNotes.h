#pragma once

#include "chips/ChipTable.h"
#include "chips/SynthFields.h"

#include <optional>
#include <string>
#include <vector>

// Where the plan and the words make something other than what was asked, in words a user
// reads: a frequency rounded to the three decimals the plan reads, an output off the channel
// grid (the plan takes the channel at or below it), a channel spacing the plan can't divide by,
// and a B counter that the chip's words raise to the smallest B it divides by. Every front end
// asks the same function, so that each says the same about the same setting.
namespace Chips {

// The notes for a plan: `asked` holds the fields as given, before the plan ran; `planned` the
// same fields after it, from the dividers when `fromDividers` (R, B and A given) and from the
// frequencies otherwise. Empty when the chip sends what was asked. Never fails: a text that
// doesn't convert (which the plan has refused already) gives no note.
std::vector<std::string> planNotes(const ChipRow& chip, const SynthFields& asked,
                                   const SynthFields& planned, bool fromDividers);
// The same with the N counter word the chip's builder made from `planned`, for a caller that
// has built it already (a sweep plans every step).
std::vector<std::string> planNotes(const ChipRow& chip, const SynthFields& asked,
                                   const SynthFields& planned, bool fromDividers,
                                   const std::string& nLatch);

// ", read to three decimals as 0.000 MHz," for a text whose value is above 0 as written and 0
// as the plan reads it, to three decimals: what a refusal of it as 0 or below says after the
// text; empty for any other.
std::string readAsZero(const std::string& text, const std::string& unit);

// "the reference frequency 10.0004 MHz is read to three decimals: 10.000 MHz", when the plan's
// reading (FrequencyPlan::readFrequency) rounds the text; `what` names the value, `unit` is
// MHz or kHz. Nothing for a text it reads as written, or one that doesn't convert.
std::optional<std::string> roundingNote(const std::string& what, const std::string& text,
                                        const std::string& unit);

} // namespace Chips
