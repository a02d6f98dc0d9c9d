/*
 * Translates between latches, their control bits and their names through one table, looks up
 * layout fields by name, and supplies the common warning texts. A row's position in the table is
 * its control bits' value, so reordering the rows would change both directions of the translation.
 */
#include "chips/RegisterMap.h"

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

} // namespace

const FieldLayout* LatchLayout::field(std::string_view name) const
{
    // The first match wins. The pointer leads into the array the span views, so it lives as long
    // as that table.
    for (const FieldLayout& f : fields)
        if (f.name == name)
            return &f;
    return nullptr;
}

Latch latchOfControlBits(std::uint32_t controlBits)
{
    // The mask keeps the index within the four rows, so higher bits may be set: 22 & 3 is 2, the
    // function latch.
    return latchesByControlBits[controlBits & 3].latch;
}

std::uint32_t controlValueOf(Latch latch)
{
    for (std::uint32_t bits = 0; bits < 4; ++bits)
        if (latchesByControlBits[bits].latch == latch)
            return bits;
    return 3; // Latch::None: no word is built for it
}

std::string controlBitsOf(Latch latch)
{
    const std::uint32_t bits = controlValueOf(latch);
    // The braces make a string of two characters, high bit first: 2 gives "10".
    return {(bits & 2) ? '1' : '0', (bits & 1) ? '1' : '0'};
}

std::string latchText(Latch latch)
{
    for (const LatchEntry& entry : latchesByControlBits)
        if (entry.latch == latch)
            return entry.name;
    return "";
}

std::string powerDownWarning(std::uint32_t value)
{
    return value ? "the chip is powered down: it makes no output and draws little current." : "";
}

std::string counterResetWarning(std::uint32_t value)
{
    return value ? "the R and N counters are held in reset: the chip can't lock." : "";
}

std::string threeStateWarning(std::uint32_t value)
{
    return value ? "the charge pump is three-state: the loop is open and the chip can't lock." : "";
}

std::string controlMeaning(std::uint32_t value)
{
    return latchesByControlBits[value & 3].name;
}

} // namespace RegisterMap
