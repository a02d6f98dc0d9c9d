#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace RegisterMap {
enum class Latch; // chips/RegisterLatch.h
}

// A field of the chip's register tables set by name (MUXOUT, a power-down bit, counter reset),
// over the value the chip's builder writes there.
struct FieldChoice {
    RegisterMap::Latch latch; // the latch of the field's table (Initialization for the function
                              // latch, which shares its table)
    std::string name;         // as the table names it
    std::uint32_t value;
    bool operator==(const FieldChoice&) const = default;
};

// A synthesizer's settings in the chip's own terms, as texts the way the main window's fields
// hold them (the window maps its controls to these in one place, TfrmMainForm::readFields and
// writeFields). The frequency plan and the latch builders work on them, and the window copies
// them back, also after an error, so that what a calculation wrote before failing shows on the
// window. The defaults are the window's initial texts.
struct SynthFields {
    // The frequencies and the user's settings
    std::string reference = "10";      // reference frequency, MHz
    std::string channel = "50";        // channel spacing, kHz
    std::string output = "750";        // output frequency, MHz
    int antiBacklash = 0;              // anti-backlash width setting 0 to 3, -1 for none
    std::string currentSetting1 = "7"; // charge-pump current setting 1 ("0" to "7")
    std::string currentSetting2 = "7"; // charge-pump current setting 2 ("0" to "7")
    bool fastlock = false;             // fastlock on
    std::string fastlockMode = "1";    // fastlock mode, "" for none
    std::string fastlockCount = "0";   // fastlock count (the LMX2326's time-out counter)

    // The dividers
    std::string rCounter = "500"; // reference counter R
    std::string prescaler = "16"; // prescaler P, "" for none
    std::string bCounter = "0";   // B counter
    std::string aCounter = "0";   // A counter

    // The fields set by name, in the order given; a later choice of a field replaces an
    // earlier one.
    std::vector<FieldChoice> registerFields;
};
