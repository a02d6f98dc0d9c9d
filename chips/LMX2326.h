#pragma once

#include "chips/FrequencyPlan.h"
#include "chips/SynthFields.h"

// LMX2326: 21-bit latch words.
namespace LMX2326 {

using FrequencyPlan::calcCountersFromFreq;
using FrequencyPlan::calcFromDividers;
using FrequencyPlan::calcFromFrequency;
using FrequencyPlan::calcRefDivider;

// The initialization, reference and N counter latches, each exactly 21 characters.
// Never fails: unreadable counters count as 0.
Latches buildLMX2326Latches(const SynthFields& fields);

} // namespace LMX2326
