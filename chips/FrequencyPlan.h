#pragma once

#include "chips/SynthFields.h"

#include <string>

// Keeps the frequencies (reference, channel spacing, output) and the dividers (R, P, B, A)
// consistent: output = (B * P + A) * channel, reference = R * channel. One implementation
// serves both synthesizer families. Each routine reads and writes the texts of the fields;
// a failing read raises PortIO::ConversionError and leaves the writes made before it.
namespace FrequencyPlan {

// A frequency text (MHz or kHz) as the plan reads it: rounded to three decimals, empty as 0.
// Raises PortIO::ConversionError "'%s' is not a valid floating point value".
double readFrequency(const std::string& text);

// B and A from the output frequency, the channel spacing and P.
void calcCountersFromFreq(SynthFields& fields);
// R from the reference frequency and the channel spacing.
void calcRefDivider(SynthFields& fields);
// calcCountersFromFreq, then calcRefDivider.
void calcFromFrequency(SynthFields& fields);
// The reference and output frequency texts from R, P, B, A and the channel spacing.
void calcFromDividers(SynthFields& fields);

// A frequency as the window writes it: three decimals, no grouping, halves away from zero.
std::string formatFrequency(double mhz);
// A frequency with the plan's three decimals at most and its trailing zeros left out, for a
// message: "200", "12.5".
std::string formatShort(double value);
// The output text one channel up or down from the given texts (the spin button's step).
// A text that doesn't read as a number counts as 0, and so does everything read after it;
// never fails.
std::string steppedOutputFreq(const std::string& outputFreq, const std::string& chanFreq, bool up);

} // namespace FrequencyPlan
