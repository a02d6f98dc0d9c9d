/*
 * Turns the settings held in SynthFields into the three 24-bit latch words of this chip family and
 * describes those words and chips in tables. The field tables give each latch its layout; small
 * helpers turn texts and indexes into field values, and buildADF4110Latches hands these to
 * LatchWord::compose together with the layout. The rows made by family() tie the same layouts, the
 * builder and the frequency calculations to each chip name. The field labels are the link between
 * builder and layout, so a label has to be changed in both.
 */
#include "chips/ADF4110_1_2_3.h"

#include "chips/LatchWord.h"
#include "convert/PortIO.h"

#include <cstdint>
#include <string>

namespace ADF4110_1_2_3 {

namespace {

using namespace RegisterMap;
using namespace RegisterMap::FieldName;
using LatchWord::lowBits;

// In the order of the prescalers array below, so that value 2 reads "32/33" here and stands for 32
// there.
constexpr const char* prescalerMeanings[] = {"8/9", "16/17", "32/33", "64/65"};
constexpr const char* powerDown2[] = {"asynchronous power-down", "synchronous power-down"};
constexpr const char* fastlockModes[] = {"mode 1", "mode 2"};
constexpr const char* threeState[] = {"normal", "three-state"};
constexpr const char* muxout[] = {"three-state output", "digital lock detect",
                                  "N divider output",   "DVDD",
                                  "R divider output",   "analog lock detect (N-channel open-drain)",
                                  "serial data output", "DGND"};
constexpr const char* lockDetectPrecision[] = {"3 cycles below 15 ns", "5 cycles below 15 ns"};
// Settings 0 and 3 share one text, so the width alone can't tell which was chosen;
// antiBacklashValue therefore works from the index.
constexpr const char* antiBacklash[] = {"3.0 ns", "1.5 ns", "6.0 ns", "3.0 ns"};
constexpr const char* cpGain[] = {"current setting 1", "current setting 2"};
std::string timerCounter(std::uint32_t v)
{
    // The 4-bit field runs from 3 cycles (0) to 63 cycles (15) in steps of 4.
    return std::to_string(4 * v + 3) + " PFD cycles";
}

constexpr Role plan = Role::Plan;
constexpr Role setting = Role::Setting;
constexpr Role fixed = Role::Fixed;

// The widths add up to wordWidth: 2+1+3+3+4+1+1+1+1+3+1+1+2 = 24. Widening one field means
// narrowing another.
constexpr FieldLayout functionFields[] = {
    {Prescaler, 2, textOf<prescalerMeanings>, plan, 0, "prescaler"},
    {"Power down 2", 1, textOf<powerDown2>, fixed, 0},
    {"Current setting 2", 3, nullptr, setting, 0, "cp-current2"},
    {"Current setting 1", 3, nullptr, setting, 0, "cp-current1"},
    {"Timer counter control", 4, timerCounter, fixed, 15},
    {"Fastlock mode", 1, textOf<fastlockModes>, setting, 0, "fastlock-mode"},
    {"Fastlock enable", 1, textOf<offOn>, setting, 0, "fastlock"},
    {"CP three-state", 1, textOf<threeState>, fixed, 0, {}, threeStateWarning},
    {"PD polarity", 1, textOf<polarity>, fixed, 1},
    {"Muxout control", 3, textOf<muxout>, fixed, 1},
    {"Power down 1", 1, textOf<normalOrPowerDown>, fixed, 0, {}, powerDownWarning},
    {"Counter reset", 1, textOf<counterReset>, fixed, 0, {}, counterResetWarning},
    {Control, 2, controlMeaning, plan},
};
// Again 24 bits: four single bits, two 2-bit fields, the 14-bit R counter and the 2 control bits.
constexpr FieldLayout referenceFields[] = {
    {"Reserved", 1, nullptr, fixed, 0},
    {"Delay", 1, nullptr, fixed, 0},
    {"Sync", 1, nullptr, fixed, 0},
    {"Lock detect precision", 1, textOf<lockDetectPrecision>, fixed, 0},
    {"Test mode bits", 2, nullptr, fixed, 0},
    {"Anti-backlash width", 2, textOf<antiBacklash>, setting, 0, "anti-backlash"},
    {RCounter, 14, nullptr, plan, 0, "r"},
    {Control, 2, controlMeaning, plan},
};
// 2+1+13+6+2 = 24 bits; bValue and the builder cut B and A to the 13 and 6 bits given here.
constexpr FieldLayout nCounterFields[] = {
    {"Reserved", 2, nullptr, fixed, 0},    {"CP gain", 1, textOf<cpGain>, fixed, 1},
    {BCounter, 13, nullptr, plan, 0, "b"}, {ACounter, 6, nullptr, plan, 0, "a"},
    {Control, 2, controlMeaning, plan},
};

constexpr int wordWidth = 24;

// The position is the field's value, so reordering the entries would change the words that
// prescalerValue leads to.
const std::uint32_t prescalers[] = {8, 16, 32, 64};

// Holds addresses only, which is why the layouts can be defined further down; the header declares
// them.
const Chips::LatchRow sendingOrder[] = {
    {Latch::Initialization, &initializationLatch},
    {Latch::Reference, &referenceLatch},
    {Latch::NCounter, &nCounterLatch},
};

// The prescaler item: "8" 00, "16" 01, "32" 10, "64" 11, compared whole. Any other text
// (no item chosen) gives 00, the field's all-zero setting, so the word keeps its length.
std::uint32_t prescalerValue(const SynthFields& f)
{
    // "32" matches at v = 2 and gives binary 10; a text such as "16/17" matches nothing and falls
    // through to 0.
    for (std::uint32_t v = 0; v < std::size(prescalers); ++v)
        if (f.prescaler == std::to_string(prescalers[v]))
            return v;
    return 0;
}

// The items "3.0ns [0]", "1.5ns [1]", "6.0ns [2]", "3.0ns [3]" carry their setting in
// brackets, which is their index; no item (or an index outside the list) gives 00.
std::uint32_t antiBacklashValue(const SynthFields& f)
{
    const int index = f.antiBacklash;
    // The range is tested before the cast, since -1 would otherwise become 4294967295.
    return index >= 0 && index <= 3 ? static_cast<std::uint32_t>(index) : 0;
}

// B below 3 (negative values too) is raised to 3, the smallest B the chips divide by; the rule
// looks at the whole value before it is cut to its 13 bits.
std::uint32_t bValue(const SynthFields& f)
{
    std::int32_t b = PortIO::safeStrToInt(f.bCounter);
    // An unreadable counter arrives as 0 and so becomes 3, while 8200 passes and is then cut to 8.
    if (b < 3)
        b = 3;
    return lowBits(b, 13);
}

Chips::ChipRow family(std::string_view name, std::string_view listText, int listIndex,
                      double minimumInputMHz, double maximumInputMHz)
{
    Chips::ChipRow row;
    row.name = name;
    row.listText = listText;
    row.listIndex = listIndex;
    row.registerName = "ADF4110 family";
    row.family = ChipFamily::Family::ADF4110;
    row.wordWidth = wordWidth;
    row.latches = sendingOrder;
    row.prescalers = prescalers;
    row.minimumInputMHz = minimumInputMHz;
    row.maximumInputMHz = maximumInputMHz;
    // The same values stand in adf4110Setup of ChipFamily.cpp; the two are separate, so changing
    // one leaves the other as it was.
    row.start = {{"1", "2"}, "16", false, "0", true};
    row.lock = {3, true, true};
    row.build = &buildADF4110Latches;
    row.fromFrequency = &calcFromFrequency;
    row.fromDividers = &calcFromDividers;
    row.countersFromFrequency = &calcCountersFromFreq;
    return row;
}

constexpr const char* familyListText = "ADF4110/ADF4111/ADF4112/ADF4113";

} // namespace

// With constinit the three layouts are ready before any dynamic initializer runs, whatever the
// order in which source files are initialized.
constinit const LatchLayout initializationLatch{Latch::Initialization, wordWidth, functionFields};
constinit const LatchLayout referenceLatch{Latch::Reference, wordWidth, referenceFields};
constinit const LatchLayout nCounterLatch{Latch::NCounter, wordWidth, nCounterFields};

// The RF input ranges of the datasheets; the TRF3270 takes the words of the family and is
// given the ADF4113's range.
const Chips::ChipRow adf4110 = family("adf4110", familyListText, 0, 80, 550);
const Chips::ChipRow adf4111 = family("adf4111", familyListText, 0, 80, 1200);
const Chips::ChipRow adf4112 = family("adf4112", familyListText, 0, 200, 3000);
const Chips::ChipRow adf4113 = family("adf4113", familyListText, 0, 200, 4000);
// List index 2 because ChipFamily::familyOf gives 1 to the LMX2326; indexes 0 and 2 both lead back
// to this family.
const Chips::ChipRow trf3270 = family("trf3270", "TRF3270", 2, 200, 4000);

// Reached through the build pointer of a chip row as well as through ChipFamily::buildLatches, so
// both give the same words for the same fields.
Latches buildADF4110Latches(const SynthFields& fields)
{
    const auto current = [](const std::string& text) {
        // Keeps the low 3 bits: "7" stays 7, "9" becomes 1, and unreadable text gives 0.
        return lowBits(PortIO::safeStrToInt(text), 3);
    };
    Latches latches;
    // Six of the thirteen fields get their value here; the others, such as the timer counter and
    // the muxout, are left to the layout and registerFields.
    latches.initLatch =
        LatchWord::compose(initializationLatch,
                           {
                               {Prescaler, prescalerValue(fields)},
                               {"Current setting 2", current(fields.currentSetting2)},
                               {"Current setting 1", current(fields.currentSetting1)},
                               // Follows the mode list alone, also with fastlock off.
                               {"Fastlock mode", fields.fastlockMode == "2" ? 1u : 0u},
                               {"Fastlock enable", fields.fastlock ? 1u : 0u},
                               {Control, controlValueOf(Latch::Initialization)},
                           },
                           fields.registerFields);
    latches.referenceLatch =
        LatchWord::compose(referenceLatch,
                           {
                               {"Anti-backlash width", antiBacklashValue(fields)},
                               {RCounter, lowBits(PortIO::safeStrToInt(fields.rCounter), 14)},
                               {Control, controlValueOf(Latch::Reference)},
                           },
                           fields.registerFields);
    // B and A are cut separately, so an A above 63 loses its high bits and carries nothing into B.
    latches.nLatch =
        LatchWord::compose(nCounterLatch,
                           {
                               {BCounter, bValue(fields)},
                               {ACounter, lowBits(PortIO::safeStrToInt(fields.aCounter), 6)},
                               {Control, controlValueOf(Latch::NCounter)},
                           },
                           fields.registerFields);
    return latches;
}

} // namespace ADF4110_1_2_3
