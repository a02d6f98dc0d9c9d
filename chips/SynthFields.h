#pragma once

#include <string>

// The texts of the main window's synthesizer fields, named after their controls. The window
// copies its controls into one of these, the frequency plan and the latch builders work on
// it, and the window copies it back, also after an error, so that what a calculation wrote
// before failing shows on the window. The defaults are the window's initial texts.
struct SynthFields {
    // "Program Chip" page
    std::string edtBasicRefFreq = "10";      // reference frequency, MHz
    std::string edtBasicChanFreq = "50";     // channel spacing, kHz
    std::string edtBasicOutputFreq = "750";  // output frequency, MHz
    int cboBasicAntiBackSlash = 0;           // anti-backlash item index, -1 for none
    std::string cboBasicCPCurrent1 = "7";    // charge-pump current setting 1 ("0" to "7")
    std::string cboBasicCPCurrent2 = "7";    // charge-pump current setting 2 ("0" to "7")
    bool chkBasicFastlock = false;           // "Fastlock On"
    std::string cboFastlockMode = "1";       // fastlock mode item text, "" for none
    std::string edtBasicFastlockCount = "0"; // fastlock count

    // "Program Chip - Division" page
    std::string edtAdvRefDivision = "500"; // reference counter R
    std::string cboAdvPresRatio = "16";    // prescaler item text, "" for none
    std::string edtAdvTotalDivide = "0";   // B counter
    std::string edAdvNumDivide = "0";      // A counter
};

// The three words of one programming, in the order they are sent.
struct Latches {
    std::string initLatch;
    std::string referenceLatch;
    std::string nLatch;
};
