/*
 * Compares what was asked for with what the plan and the chip's N counter word make of it, and
 * words each difference as a note. planNotes goes from the input texts to the channel spacing, the
 * channel grid and finally the B counter, and returns early once the later checks have nothing to
 * work with. The rounding helpers set a text's exact value against the one
 * FrequencyPlan::readFrequency gives. The shorter planNotes builds the N word itself and hands
 * over to the longer one.
 */
#include "chips/PlanNotes.h"

#include "chips/FrequencyPlan.h"
#include "chips/LatchWord.h"
#include "chips/Latches.h"
#include "convert/PortIO.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace Chips {

namespace {

// A text's value as written, without the plan's rounding; nothing when it doesn't convert.
std::optional<double> exactValue(const std::string& text)
{
    // Only a conversion error turns into an empty result; any other exception passes through to
    // the caller.
    try {
        return PortIO::strToFloat(text);
    } catch (const PortIO::ConversionError&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<std::string> roundingNote(const std::string& what, const std::string& text,
                                        const std::string& unit)
{
    // Only a text with an exponent, or with more than three decimals, can be rounded.
    if (text.find_first_of("eE") == std::string::npos) {
        const std::size_t point = text.find('.');
        if (point == std::string::npos)
            return std::nullopt;
        // The decimals end at the first character that is no digit, or at the end of the text.
        // "10.0004" has 7 characters with the point at 2, so 7 - 2 - 1 = 4 decimals and the check
        // goes on; "10.000" has 3 and returns.
        const std::size_t end = text.find_first_not_of("0123456789", point + 1);
        if ((end == std::string::npos ? text.size() : end) - point - 1 <= 3)
            return std::nullopt;
    }
    // Converting first means that a text that doesn't convert leaves before readFrequency, which
    // can throw.
    const std::optional<double> exact = exactValue(text);
    if (!exact)
        return std::nullopt;
    const double read = FrequencyPlan::readFrequency(text);
    // More than three decimals need not mean a rounded value: "10.0000" gets this far and is read
    // unchanged. The tolerance absorbs floating-point error.
    if (std::abs(*exact - read) <= 1e-9)
        return std::nullopt;
    return "the " + what + " " + text + " " + unit +
           " is read to three decimals: " + FrequencyPlan::formatFrequency(read) + " " + unit;
}

std::string readAsZero(const std::string& text, const std::string& unit)
{
    const std::optional<double> exact = exactValue(text);
    if (!exact || *exact <= 0 || FrequencyPlan::readFrequency(text) > 0)
        return {};
    return ", read to three decimals as " + FrequencyPlan::formatFrequency(0) + " " + unit + ",";
}

std::vector<std::string> planNotes(const ChipRow& chip, const SynthFields& asked,
                                   const SynthFields& planned, bool fromDividers)
{
    if (!chip.synthesizer())
        return {};
    return planNotes(chip, asked, planned, fromDividers, chip.build(planned).nLatch);
}

std::vector<std::string> planNotes(const ChipRow& chip, const SynthFields& asked,
                                   const SynthFields& planned, bool fromDividers,
                                   const std::string& nLatch)
{
    std::vector<std::string> notes;
    if (!chip.synthesizer())
        return notes;
    if (!fromDividers)
        if (std::optional<std::string> note =
                roundingNote("reference frequency", asked.reference, "MHz"))
            notes.push_back(std::move(*note));
    // Checked for given dividers too, because the outputs quoted further down are worked out from
    // the channel spacing in both cases.
    if (std::optional<std::string> note = roundingNote("channel spacing", asked.channel, "kHz"))
        notes.push_back(std::move(*note));

    double channelKHz = 0;
    try {
        channelKHz = FrequencyPlan::readFrequency(planned.channel);
    } catch (const PortIO::ConversionError&) {
        // The notes gathered so far are kept; the later checks all need the spacing.
        return notes;
    }
    // The plan's own units: the channel in whole hertz, N = B x P + A channels.
    const std::int64_t channelHz = std::llround(channelKHz * 1000);
    const std::int64_t p = PortIO::safeStrToInt(planned.prescaler);
    const std::int64_t b = PortIO::safeStrToInt(planned.bCounter);
    const std::int64_t a = PortIO::safeStrToInt(planned.aCounter);
    // B is a parameter so that the plan's B and the one in the word can be compared under the same
    // P, A and channel. B 937, P 16, A 8 and 50000 Hz give 15000 channels, or 750 MHz.
    const auto outputOf = [&](std::int64_t bCounter) {
        return FrequencyPlan::formatFrequency(static_cast<double>(bCounter * p + a) *
                                              static_cast<double>(channelHz) / 1e6);
    };

    // Returning here keeps the grid check from adding a second note about an output computed from
    // an unusable spacing. A spacing of 0.0004 kHz ends up here, as it is read as 0.
    if (channelHz <= 0) {
        notes.push_back("the channel spacing " + asked.channel +
                        " kHz is no spacing the plan can divide by: it sets B and A to 0 and "
                        "R to 3");
        return notes;
    }
    if (!fromDividers) {
        // The exact value is used, so digits lost to the three-decimal reading count as off the
        // grid as well; that is why the output has no rounding note of its own. With 50 kHz
        // channels, 750.02 MHz asked and 15000 channels planned differ by 20 kHz and give a note.
        const std::optional<double> askedMHz = exactValue(asked.output);
        const double madeHz = static_cast<double>((b * p + a) * channelHz);
        if (askedMHz && *askedMHz > 0 && std::abs(*askedMHz * 1e6 - madeHz) > 1e-3)
            notes.push_back("the output " + asked.output + " MHz is not on the " +
                            FrequencyPlan::formatShort(channelKHz) +
                            " kHz channel grid: " + outputOf(b) + " MHz is sent");
    }

    // The chip's words may carry another B than the plan's: a B below the smallest the chip
    // divides by is raised to it.
    const RegisterMap::LatchLayout* nLayout = chip.layoutOf(RegisterMap::Latch::NCounter);
    if (!nLayout)
        return notes;
    const std::optional<std::uint32_t> sent =
        LatchWord::fieldValue(*nLayout, nLatch, RegisterMap::FieldName::BCounter);
    // Only a larger B in the word is reported. If B 2 went out as 3 with P 16, A 0 and 50 kHz
    // channels, the note would give 2.4 MHz instead of 1.6 MHz.
    if (sent && b >= 0 && static_cast<std::int64_t>(*sent) > b)
        notes.push_back("B " + std::to_string(b) + " is raised to " + std::to_string(*sent) +
                        ", the smallest B the " + std::string(chip.name) +
                        " divides by: the chip makes " + outputOf(*sent) + " MHz, not " +
                        outputOf(b) + " MHz");
    return notes;
}

} // namespace Chips
