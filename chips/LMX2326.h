#pragma once

#include "chips/ChipTable.h"
#include "chips/FrequencyPlan.h"
#include "chips/Latches.h"
#include "chips/SynthFields.h"

// LMX2326: 21-bit latch words.
namespace LMX2326 {

using FrequencyPlan::calcCountersFromFreq;
using FrequencyPlan::calcFromDividers;
using FrequencyPlan::calcFromFrequency;
using FrequencyPlan::calcRefDivider;

// The F (also the initialization latch's), R and N registers of the datasheet.
extern const RegisterMap::LatchLayout initializationLatch;
extern const RegisterMap::LatchLayout referenceLatch;
extern const RegisterMap::LatchLayout nCounterLatch;

// The chip's row of the chip table.
extern const Chips::ChipRow lmx2326;

// The initialization, reference and N counter latches, each exactly 21 characters.
// Never fails: unreadable counters count as 0.
Latches buildLMX2326Latches(const SynthFields& fields);

} // namespace LMX2326
