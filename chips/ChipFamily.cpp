/*
 * Picks the latch builder, frequency plan and starting values that belong to a chip family. A list
 * index becomes a Family through familyOf, and the other functions take that Family and forward to
 * the chip's own code through the table in routinesOf. Custom and None have neither routines nor a
 * set-up, so asking for them throws std::logic_error.
 */
#include "chips/ChipFamily.h"

#include "chips/ADF4110_1_2_3.h"
#include "chips/LMX2326.h"

#include <stdexcept>

namespace ChipFamily {

namespace {

const SynthSetup adf4110Setup{{"1", "2"}, "16", false, "0", true};
const SynthSetup lmx2326Setup{{"1", "2", "3", "4"}, "32", true, "63", false};

struct Routines {
    Latches (*build)(const SynthFields&);
    void (*fromFrequency)(SynthFields&);
    void (*fromDividers)(SynthFields&);
};

const Routines& routinesOf(Family family)
{
    // Function-local statics outlive the call, so the returned reference stays valid.
    static const Routines adf4110{&ADF4110_1_2_3::buildADF4110Latches,
                                  &ADF4110_1_2_3::calcFromFrequency,
                                  &ADF4110_1_2_3::calcFromDividers};
    static const Routines lmx2326{&LMX2326::buildLMX2326Latches, &LMX2326::calcFromFrequency,
                                  &LMX2326::calcFromDividers};
    switch (family) {
    case Family::ADF4110:
        return adf4110;
    case Family::LMX2326:
        return lmx2326;
    case Family::Custom:
    case Family::None:
        break;
    }
    // Custom, None and values outside the enumeration end here.
    throw std::logic_error("Only the synthesizer families have latch builders and a plan");
}

} // namespace

Family familyOf(int chipIndex)
{
    if (chipIndex == 0 || chipIndex == 2)
        return Family::ADF4110;
    if (chipIndex == 1)
        return Family::LMX2326;
    if (chipIndex == 3)
        return Family::Custom;
    // Reached for a negative index too, such as -1 for no selection.
    return Family::None;
}

const SynthSetup& synthSetup(Family family)
{
    if (family == Family::ADF4110)
        return adf4110Setup;
    if (family == Family::LMX2326)
        return lmx2326Setup;
    throw std::logic_error("Only the synthesizer families have a set-up of their pages");
}

Latches buildLatches(Family family, const SynthFields& fields)
{
    return routinesOf(family).build(fields);
}

void calcFromFrequency(Family family, SynthFields& fields)
{
    routinesOf(family).fromFrequency(fields);
}

void calcFromDividers(Family family, SynthFields& fields)
{
    routinesOf(family).fromDividers(fields);
}

SynthFields startFields(Family family)
{
    // Throws for Custom and None before anything is filled in.
    const SynthSetup& setup = synthSetup(family);
    SynthFields fields;
    fields.fastlockMode = setup.fastlockModes.front();
    fields.prescaler = setup.prescaler;
    fields.fastlock = setup.fastlockOn;
    fields.fastlockCount = setup.fastlockCount;
    // Comes last so that the calculation sees the starting prescaler, "16" or "32", already in the
    // fields.
    calcFromFrequency(family, fields);
    return fields;
}

} // namespace ChipFamily
