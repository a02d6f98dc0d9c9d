#include "chips/RegisterMap.h"

#include <array>

namespace RegisterMap {

namespace {

// The four latches in the order of their control bits, 00 to 11, with the name each goes by.
struct LatchEntry {
    Latch latch;
    const char* name;
};
constexpr LatchEntry latchesByControlBits[] = {
    {Latch::Reference, "reference latch"},
    {Latch::NCounter, "N counter latch"},
    {Latch::Function, "function latch"},
    {Latch::Initialization, "initialization latch"},
};

std::string offOn(std::uint32_t v)
{
    return v ? "on" : "off";
}
std::string normalOrPowerDown(std::uint32_t v)
{
    return v ? "power-down" : "normal operation";
}
std::string counterReset(std::uint32_t v)
{
    return v ? "counters held in reset" : "normal";
}
std::string polarity(std::uint32_t v)
{
    return v ? "positive" : "negative";
}
std::string control(std::uint32_t v)
{
    return latchesByControlBits[v & 3].name;
}

std::string adfPrescaler(std::uint32_t v)
{
    static constexpr std::array<const char*, 4> texts{"8/9", "16/17", "32/33", "64/65"};
    return texts[v & 3];
}
std::string adfPowerDown2(std::uint32_t v)
{
    return v ? "synchronous power-down" : "asynchronous power-down";
}
std::string adfTimerCounter(std::uint32_t v)
{
    return std::to_string(4 * v + 3) + " PFD cycles";
}
std::string adfFastlockMode(std::uint32_t v)
{
    return v ? "mode 2" : "mode 1";
}
std::string adfThreeState(std::uint32_t v)
{
    return v ? "three-state" : "normal";
}
std::string adfMuxout(std::uint32_t v)
{
    static constexpr std::array<const char*, 8> texts{
        "three-state output", "digital lock detect",
        "N divider output",   "DVDD",
        "R divider output",   "analog lock detect (N-channel open-drain)",
        "serial data output", "DGND"};
    return texts[v & 7];
}
std::string adfLockDetectPrecision(std::uint32_t v)
{
    return v ? "5 cycles below 15 ns" : "3 cycles below 15 ns";
}
std::string adfAntiBacklash(std::uint32_t v)
{
    static constexpr std::array<const char*, 4> texts{"3.0 ns", "1.5 ns", "6.0 ns", "3.0 ns"};
    return texts[v & 3];
}
std::string adfCpGain(std::uint32_t v)
{
    return v ? "current setting 2" : "current setting 1";
}

std::string lmxTimeoutCounter(std::uint32_t v)
{
    return std::to_string(4 * v + 3) + " phase detector cycles";
}
// Bits 9, 10 and 11: fastlock enable, fastlock control, time-out counter enable.
std::string lmxFastlockModes(std::uint32_t v)
{
    if ((v & 1) == 0)
        return "off";
    return (v & 4) ? "on, time-out counter enabled" : "on";
}
std::string lmxTriState(std::uint32_t v)
{
    return v ? "tri-state" : "normal";
}
// Bits 6-4 are F5, F4, F3.
std::string lmxFoLd(std::uint32_t v)
{
    static constexpr std::array<const char*, 8> texts{
        "tri-state",          "digital lock detect", "N divider output",
        "active high",        "R divider output",    "N-channel open-drain lock detect",
        "serial data output", "active low"};
    return texts[v & 7];
}

using namespace FieldName;

// ADF4110 family: the function latch map (also the initialization latch), the reference
// counter latch map and the AB counter latch map of the datasheet.
constexpr FieldLayout adfFunction[] = {
    {Prescaler, 2, adfPrescaler},
    {"Power down 2", 1, adfPowerDown2},
    {"Current setting 2", 3},
    {"Current setting 1", 3},
    {"Timer counter control", 4, adfTimerCounter},
    {"Fastlock mode", 1, adfFastlockMode},
    {"Fastlock enable", 1, offOn},
    {"CP three-state", 1, adfThreeState},
    {"PD polarity", 1, polarity},
    {"Muxout control", 3, adfMuxout},
    {"Power down 1", 1, normalOrPowerDown},
    {"Counter reset", 1, counterReset},
    {Control, 2, control},
};
constexpr FieldLayout adfReference[] = {
    {"Reserved", 1},       {"Delay", 1},
    {"Sync", 1},           {"Lock detect precision", 1, adfLockDetectPrecision},
    {"Test mode bits", 2}, {"Anti-backlash width", 2, adfAntiBacklash},
    {RCounter, 14},        {Control, 2, control},
};
constexpr FieldLayout adfNCounter[] = {
    {"Reserved", 2}, {"CP gain", 1, adfCpGain}, {BCounter, 13},
    {ACounter, 6},   {Control, 2, control},
};

// LMX2326: the F, R and N registers of the datasheet.
constexpr FieldLayout lmxFunction[] = {
    {"Test mode", 1},
    {"Power down mode", 1},
    {"Test modes", 3},
    {"Timeout counter", 4, lmxTimeoutCounter},
    {"Fastlock modes", 3, lmxFastlockModes},
    {"CP tri-state", 1, lmxTriState},
    {"Phase detector polarity", 1, polarity},
    {"Fo/LD", 3, lmxFoLd},
    {"Power down", 1, normalOrPowerDown},
    {"Counter reset", 1, counterReset},
    {Control, 2, control},
};
constexpr FieldLayout lmxReference[] = {
    {"LD precision", 1},
    {"Test modes", 4},
    {RCounter, 14},
    {Control, 2, control},
};
constexpr FieldLayout lmxNCounter[] = {
    {"Fastlock (GO bit)", 1, offOn},
    {BCounter, 13},
    {ACounter, 5},
    {Control, 2, control},
};

constexpr int adfWordWidth = 24;
constexpr int lmxWordWidth = 21;

} // namespace

constinit const LatchLayout adf4110Initialization{Chip::ADF4110Family, Latch::Initialization,
                                                  adfWordWidth, adfFunction};
constinit const LatchLayout adf4110Reference{Chip::ADF4110Family, Latch::Reference, adfWordWidth,
                                             adfReference};
constinit const LatchLayout adf4110NCounter{Chip::ADF4110Family, Latch::NCounter, adfWordWidth,
                                            adfNCounter};
constinit const LatchLayout lmx2326Initialization{Chip::LMX2326, Latch::Initialization,
                                                  lmxWordWidth, lmxFunction};
constinit const LatchLayout lmx2326Reference{Chip::LMX2326, Latch::Reference, lmxWordWidth,
                                             lmxReference};
constinit const LatchLayout lmx2326NCounter{Chip::LMX2326, Latch::NCounter, lmxWordWidth,
                                            lmxNCounter};

const LatchLayout* layoutOf(Chip chip, Latch latch)
{
    if (chip == Chip::None)
        return nullptr;
    const bool adf = chip == Chip::ADF4110Family;
    switch (latch) {
    case Latch::Reference:
        return adf ? &adf4110Reference : &lmx2326Reference;
    case Latch::NCounter:
        return adf ? &adf4110NCounter : &lmx2326NCounter;
    case Latch::Function:
    case Latch::Initialization:
        return adf ? &adf4110Initialization : &lmx2326Initialization;
    case Latch::None:
        break;
    }
    return nullptr;
}

Latch latchOfControlBits(std::uint32_t controlBits)
{
    return latchesByControlBits[controlBits & 3].latch;
}

std::string controlBitsOf(Latch latch)
{
    for (unsigned bits = 0; bits < 4; ++bits)
        if (latchesByControlBits[bits].latch == latch)
            return {(bits & 2) ? '1' : '0', (bits & 1) ? '1' : '0'};
    return "11"; // Latch::None: no word is built for it
}

std::string latchText(Latch latch)
{
    for (const LatchEntry& entry : latchesByControlBits)
        if (entry.latch == latch)
            return entry.name;
    return "";
}

Chip chipOfWordWidth(std::size_t wordWidth)
{
    if (wordWidth == static_cast<std::size_t>(adfWordWidth))
        return Chip::ADF4110Family;
    if (wordWidth == static_cast<std::size_t>(lmxWordWidth))
        return Chip::LMX2326;
    return Chip::None;
}

} // namespace RegisterMap
