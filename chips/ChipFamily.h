#pragma once

#include "chips/SynthFields.h"

#include <string>
#include <vector>

// The chip list of the main window and the families its entries belong to: which latch
// builder and which frequency plan a chip uses, and what choosing it leaves on the fields.
// The window and the command line both take a chip's set-up from here.
namespace ChipFamily {

enum class Family { None, ADF4110, LMX2326, Custom };

// The family of an index of the window's chip list: 0 "ADF4110/ADF4111/ADF4112/ADF4113" and
// 2 "TRF3270" the ADF4110 family, 1 the LMX2326, 3 Custom; any other index (-1: none) None.
Family familyOf(int chipIndex);

// What choosing a synthesizer family leaves on the "Program Chip" pages.
struct SynthSetup {
    std::vector<std::string> fastlockModes; // the items of the mode list; the first is chosen
    std::string prescaler;                  // the prescaler item chosen
    bool fastlockOn;                        // "Fastlock On"
    std::string fastlockCount;              // the count field
    bool fastlockTimeShown;                 // the time field and its label
};

// The set-up of the ADF4110 family or the LMX2326. Raises std::logic_error for another
// family: only the synthesizers have these pages.
const SynthSetup& synthSetup(Family family);

// The family's latch words for the fields (never fails), and its frequency plan (fails as
// FrequencyPlan does). Raise std::logic_error for a family that isn't a synthesizer.
Latches buildLatches(Family family, const SynthFields& fields);
void calcFromFrequency(Family family, SynthFields& fields);
void calcFromDividers(Family family, SynthFields& fields);

// The fields as the window holds them right after the family's chip has been chosen in a
// window just started: the initial texts, the family's set-up, and the plan run from the
// frequencies with the family's prescaler.
SynthFields startFields(Family family);

} // namespace ChipFamily
