#include "chips/RegisterMap.h"

#include <iterator>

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

// The meaning of a field whose values each have a text: texts[value], value 0 first.
template <const auto& texts>
std::string textOf(std::uint32_t value)
{
    return texts[value % std::size(texts)];
}

// The latch the control bits select.
std::string control(std::uint32_t v)
{
    return latchesByControlBits[v & 3].name;
}

constexpr const char* offOn[] = {"off", "on"};
constexpr const char* normalOrPowerDown[] = {"normal operation", "power-down"};
constexpr const char* counterReset[] = {"normal", "counters held in reset"};
constexpr const char* polarity[] = {"negative", "positive"};

constexpr const char* adfPrescaler[] = {"8/9", "16/17", "32/33", "64/65"};
constexpr const char* adfPowerDown2[] = {"asynchronous power-down", "synchronous power-down"};
constexpr const char* adfFastlockMode[] = {"mode 1", "mode 2"};
constexpr const char* adfThreeState[] = {"normal", "three-state"};
constexpr const char* adfMuxout[] = {
    "three-state output", "digital lock detect",
    "N divider output",   "DVDD",
    "R divider output",   "analog lock detect (N-channel open-drain)",
    "serial data output", "DGND"};
constexpr const char* adfLockDetectPrecision[] = {"3 cycles below 15 ns", "5 cycles below 15 ns"};
constexpr const char* adfAntiBacklash[] = {"3.0 ns", "1.5 ns", "6.0 ns", "3.0 ns"};
constexpr const char* adfCpGain[] = {"current setting 1", "current setting 2"};
std::string adfTimerCounter(std::uint32_t v)
{
    return std::to_string(4 * v + 3) + " PFD cycles";
}

constexpr const char* lmxTriState[] = {"normal", "tri-state"};
// Bits 6-4 are F5, F4, F3.
constexpr const char* lmxFoLd[] = {"tri-state",          "digital lock detect",
                                   "N divider output",   "active high",
                                   "R divider output",   "N-channel open-drain lock detect",
                                   "serial data output", "active low"};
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

using namespace FieldName;

// ADF4110 family: the function latch map (also the initialization latch), the reference
// counter latch map and the AB counter latch map of the datasheet.
constexpr FieldLayout adfFunction[] = {
    {Prescaler, 2, textOf<adfPrescaler>},
    {"Power down 2", 1, textOf<adfPowerDown2>},
    {"Current setting 2", 3},
    {"Current setting 1", 3},
    {"Timer counter control", 4, adfTimerCounter},
    {"Fastlock mode", 1, textOf<adfFastlockMode>},
    {"Fastlock enable", 1, textOf<offOn>},
    {"CP three-state", 1, textOf<adfThreeState>},
    {"PD polarity", 1, textOf<polarity>},
    {"Muxout control", 3, textOf<adfMuxout>},
    {"Power down 1", 1, textOf<normalOrPowerDown>},
    {"Counter reset", 1, textOf<counterReset>},
    {Control, 2, control},
};
constexpr FieldLayout adfReference[] = {
    {"Reserved", 1},       {"Delay", 1},
    {"Sync", 1},           {"Lock detect precision", 1, textOf<adfLockDetectPrecision>},
    {"Test mode bits", 2}, {"Anti-backlash width", 2, textOf<adfAntiBacklash>},
    {RCounter, 14},        {Control, 2, control},
};
constexpr FieldLayout adfNCounter[] = {
    {"Reserved", 2},       {"CP gain", 1, textOf<adfCpGain>}, {BCounter, 13}, {ACounter, 6},
    {Control, 2, control},
};

// LMX2326: the F, R and N registers of the datasheet.
constexpr FieldLayout lmxFunction[] = {
    {"Test mode", 1},
    {"Power down mode", 1},
    {"Test modes", 3},
    {"Timeout counter", 4, lmxTimeoutCounter},
    {"Fastlock modes", 3, lmxFastlockModes},
    {"CP tri-state", 1, textOf<lmxTriState>},
    {"Phase detector polarity", 1, textOf<polarity>},
    {"Fo/LD", 3, textOf<lmxFoLd>},
    {"Power down", 1, textOf<normalOrPowerDown>},
    {"Counter reset", 1, textOf<counterReset>},
    {Control, 2, control},
};
constexpr FieldLayout lmxReference[] = {
    {"LD precision", 1},
    {"Test modes", 4},
    {RCounter, 14},
    {Control, 2, control},
};
constexpr FieldLayout lmxNCounter[] = {
    {"Fastlock (GO bit)", 1, textOf<offOn>},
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
