#pragma once

#include "chips/ChipTable.h"
#include "chips/FrequencyPlan.h"
#include "chips/Latches.h"
#include "chips/SynthFields.h"

// ADF4110, ADF4111, ADF4112, ADF4113 and TRF3270: 24-bit latch words, one register map.
namespace ADF4110_1_2_3 {

using FrequencyPlan::calcCountersFromFreq;
using FrequencyPlan::calcFromDividers;
using FrequencyPlan::calcFromFrequency;
using FrequencyPlan::calcRefDivider;

// The register map of the family: the function latch map (also the initialization latch's),
// the reference counter latch map and the AB counter latch map of the datasheet.
extern const RegisterMap::LatchLayout initializationLatch;
extern const RegisterMap::LatchLayout referenceLatch;
extern const RegisterMap::LatchLayout nCounterLatch;

// The chips' rows of the chip table.
extern const Chips::ChipRow adf4110;
extern const Chips::ChipRow adf4111;
extern const Chips::ChipRow adf4112;
extern const Chips::ChipRow adf4113;
extern const Chips::ChipRow trf3270;

// The initialization, reference and N counter latches, each exactly 24 characters.
// Never fails: unreadable counters count as 0.
Latches buildADF4110Latches(const SynthFields& fields);

} // namespace ADF4110_1_2_3
