#pragma once

#include <string>
#include <vector>

// The chip families of the main window: which set-up of its pages a chip gets, and what that
// set-up leaves on the fields. Each chip's row in the chip table (chips/ChipTable) names its
// family.
namespace ChipFamily {

enum class Family { None, ADF4110, LMX2326, Custom };

// What choosing a synthesizer leaves on the "Program Chip" pages.
struct SynthSetup {
    std::vector<std::string> fastlockModes; // the items of the mode list; the first is chosen
    std::string prescaler;                  // the prescaler item chosen
    bool fastlockOn = false;                // "Fastlock On"
    std::string fastlockCount;              // the count field
    bool fastlockTimeShown = false;         // the time field and its label
};

} // namespace ChipFamily
