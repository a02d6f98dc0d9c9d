#pragma once

#include "board/ShiftDriver.h"

#include <string>
#include <vector>

// The drivers of the chip families, each the shift procedure of board/ShiftDriver under the
// family's name.

// ADF4110, ADF4111, ADF4112, ADF4113 and TRF3270.
class TADF4110 : public LatchDriver {
public:
    using LatchDriver::LatchDriver;
};

// LMX2326.
class TLMX2326 : public LatchDriver {
public:
    using LatchDriver::LatchDriver;
};

// Custom register words: each non-empty word once, in order; nothing is logged.
class TCUSYNTH : public ShiftDriver {
public:
    using ShiftDriver::ShiftDriver;
    void sendCustomRegisters(const std::vector<std::string>& words);
};
