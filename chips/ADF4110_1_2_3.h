#pragma once

#include "chips/FrequencyPlan.h"
#include "chips/SynthFields.h"

// ADF4110, ADF4111, ADF4112, ADF4113 and TRF3270: 24-bit latch words.
namespace ADF4110_1_2_3 {

using FrequencyPlan::calcCountersFromFreq;
using FrequencyPlan::calcFromDividers;
using FrequencyPlan::calcFromFrequency;
using FrequencyPlan::calcRefDivider;

// The initialization, reference and N counter latches, each exactly 24 characters.
// Never fails: unreadable counters count as 0.
Latches buildADF4110Latches(const SynthFields& fields);

} // namespace ADF4110_1_2_3
