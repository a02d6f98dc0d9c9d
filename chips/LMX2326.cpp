/*
 * Describes the LMX2326's three 21-bit words as field tables and builds the words from the
 * settings. The tables serve both directions: they give the meanings for reading a word, and
 * LatchWord::compose uses them to make one. Small helpers turn the setting texts into field values
 * first. The chip's row ties the tables, the builder and the plan functions together for the chip
 * table.
 */
#include "chips/LMX2326.h"

#include "chips/LatchWord.h"
#include "convert/PortIO.h"

#include <cstdint>
#include <string>

namespace LMX2326 {

namespace {

using namespace RegisterMap;
using namespace RegisterMap::FieldName;
using LatchWord::lowBits;

constexpr const char* triState[] = {"normal", "tri-state"};
// Bits 6-4 are F5, F4, F3.
constexpr const char* foLd[] = {"tri-state",          "digital lock detect",
                                "N divider output",   "active high",
                                "R divider output",   "N-channel open-drain lock detect",
                                "serial data output", "active low"};
std::string timeoutCounter(std::uint32_t v)
{
    // The start count of 63 is sent as 15, which reads back as 4 x 15 + 3 = 63.
    return std::to_string(4 * v + 3) + " phase detector cycles";
}
// Bits 9, 10 and 11: fastlock enable, fastlock control, time-out counter enable.
std::string fastlockModes(std::uint32_t v)
{
    // Bit 0 is the enable, and without it the other two bits don't matter. Bit 1, the fastlock
    // control, isn't shown in the text.
    if ((v & 1) == 0)
        return "off";
    return (v & 4) ? "on, time-out counter enabled" : "on";
}

constexpr Role plan = Role::Plan;
constexpr Role setting = Role::Setting;
constexpr Role fixed = Role::Fixed;

// Fields run from the highest bit down to the control bits at 1-0, and the widths of each table
// must add up to 21. Moving an entry moves the bits of its neighbours.
constexpr FieldLayout functionFields[] = {
    {"Test mode", 1, nullptr, fixed, 0},
    {"Power down mode", 1, nullptr, fixed, 0},
    {"Test modes", 3, nullptr, fixed, 0},
    {"Timeout counter", 4, timeoutCounter, setting, 0, "fastlock-count"},
    {"Fastlock modes", 3, fastlockModes, setting, 0, "fastlock-mode"},
    {"CP tri-state", 1, textOf<triState>, fixed, 0, {}, threeStateWarning},
    {"Phase detector polarity", 1, textOf<polarity>, fixed, 1},
    {"Fo/LD", 3, textOf<foLd>, fixed, 1},
    {"Power down", 1, textOf<normalOrPowerDown>, fixed, 0, {}, powerDownWarning},
    {"Counter reset", 1, textOf<counterReset>, fixed, 0, {}, counterResetWarning},
    {Control, 2, controlMeaning, plan},
};
constexpr FieldLayout referenceFields[] = {
    {"LD precision", 1, nullptr, fixed, 0},
    {"Test modes", 4, nullptr, fixed, 0},
    {RCounter, 14, nullptr, plan, 0, "r"},
    {Control, 2, controlMeaning, plan},
};
// Five bits of A hold 0 to 31, which is every remainder a prescaler of 32 can leave.
constexpr FieldLayout nCounterFields[] = {
    {"Fastlock (GO bit)", 1, textOf<offOn>, setting, 0, "fastlock"},
    {BCounter, 13, nullptr, plan, 0, "b"},
    {ACounter, 5, nullptr, plan, 0, "a"},
    {Control, 2, controlMeaning, plan},
};

constexpr int wordWidth = 21;

// The prescaler is 32/33, fixed: the words don't carry it.
const std::uint32_t prescalers[] = {32};

// There is no entry for the function latch: ChipRow::layoutOf answers for it with the
// initialization latch's layout.
const Chips::LatchRow sendingOrder[] = {
    {Latch::Initialization, &initializationLatch},
    {Latch::Reference, &referenceLatch},
    {Latch::NCounter, &nCounterLatch},
};

// A run of ones filled from the right, one more for each threshold the count passes:
// over 32, over 16, over 8, over 4. Follows the count also with fastlock off.
std::uint32_t timeoutCounterValue(const SynthFields& f)
{
    // The comparison is strict. A count of 20 passes 16, 8 and 4 and gives 0111, or 31 cycles; a
    // count of 32 gives the same, and 4 gives 0. Only 0, 1, 3, 7 and 15 can come out.
    const std::int32_t n = PortIO::safeStrToInt(f.fastlockCount);
    std::uint32_t value = 0;
    for (const std::int32_t threshold : {32, 16, 8, 4})
        value = (value << 1) | (n > threshold ? 1u : 0u);
    return value;
}

// Off: 000. On: mode 1 001, 2 101, 3 011, 4 111. A mode outside 1 to 4 gives 000, the
// setting of fastlock off, rather than a mode nobody chose.
std::uint32_t fastlockModesValue(const SynthFields& f)
{
    // The values use the bit order that fastlockModes reads: mode 2, 101, is enable plus time-out
    // counter, and mode 3, 011, is enable plus control.
    if (!f.fastlock)
        return 0b000;
    switch (PortIO::safeStrToInt(f.fastlockMode)) {
    case 1:
        return 0b001;
    case 2:
        return 0b101;
    case 3:
        return 0b011;
    case 4:
        return 0b111;
    default:
        return 0b000;
    }
}

// Only a B of 0 is replaced, by 3; 1, 2 and negative values are written as they are (cut to
// their low 13 bits).
std::uint32_t bValue(const SynthFields& f)
{
    // An unreadable text also reads as 0 and so becomes 3, the smallest B in the chip's lock
    // rules.
    std::int32_t b = PortIO::safeStrToInt(f.bCounter);
    if (b == 0)
        b = 3;
    return lowBits(b, 13);
}

Chips::ChipRow row()
{
    Chips::ChipRow row;
    row.name = "lmx2326";
    row.listText = "LMX2326";
    row.listIndex = 1;
    row.registerName = "LMX2326";
    row.family = ChipFamily::Family::LMX2326;
    row.wordWidth = wordWidth;
    // The row keeps spans of these arrays, not copies, so they must live as long as the row does.
    row.latches = sendingOrder;
    row.prescalers = prescalers;
    row.minimumInputMHz = 100;
    row.maximumInputMHz = 2800;
    // The start prescaler "32" equals the chip's only one, so prescalerWarning stays silent until
    // another is chosen.
    row.start = {{"1", "2", "3", "4"}, "32", true, "63", false};
    // N may lie below P² − P: B 3 with A 0 makes N 96 and passes, although 32² − 32 is 992.
    row.lock = {3, true, false};
    row.build = &buildLMX2326Latches;
    row.fromFrequency = &calcFromFrequency;
    row.fromDividers = &calcFromDividers;
    row.countersFromFrequency = &calcCountersFromFreq;
    return row;
}

} // namespace

// constinit has the tables ready before any start-up code runs, including the row() call below.
constinit const LatchLayout initializationLatch{Latch::Initialization, wordWidth, functionFields};
constinit const LatchLayout referenceLatch{Latch::Reference, wordWidth, referenceFields};
constinit const LatchLayout nCounterLatch{Latch::NCounter, wordWidth, nCounterFields};

const Chips::ChipRow lmx2326 = row();

Latches buildLMX2326Latches(const SynthFields& fields)
{
    // The names given to compose must be spelled as in the tables, and the widths passed to
    // lowBits must match theirs.
    Latches latches;
    latches.initLatch = LatchWord::compose(initializationLatch,
                                           {
                                               {"Timeout counter", timeoutCounterValue(fields)},
                                               {"Fastlock modes", fastlockModesValue(fields)},
                                               {Control, controlValueOf(Latch::Initialization)},
                                           },
                                           fields.registerFields);
    latches.referenceLatch =
        LatchWord::compose(referenceLatch,
                           {
                               {RCounter, lowBits(PortIO::safeStrToInt(fields.rCounter), 14)},
                               {Control, controlValueOf(Latch::Reference)},
                           },
                           fields.registerFields);
    // The GO bit follows the fastlock switch alone, whatever the mode. A plan run with P 64 can
    // give an A up to 63, of which only the low 5 bits are sent: 40 becomes 8.
    latches.nLatch =
        LatchWord::compose(nCounterLatch,
                           {
                               {"Fastlock (GO bit)", fields.fastlock ? 1u : 0u},
                               {BCounter, bValue(fields)},
                               {ACounter, lowBits(PortIO::safeStrToInt(fields.aCounter), 5)},
                               {Control, controlValueOf(Latch::NCounter)},
                           },
                           fields.registerFields);
    return latches;
}

} // namespace LMX2326
