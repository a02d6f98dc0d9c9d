#include "chips/FrequencyPlan.h"

#include "convert/PortIO.h"

#include <cstdint>
#include <string>

namespace FrequencyPlan {

namespace {

const char* const kFrequencyMask = "####0.000";
const char* const kIntegerMask = "####0";

// The products of the plan are taken in 64 bits, so that a plan above 2147.483 MHz (where
// kHz x 1000 no longer fits in 32 bits) is still right. A resulting counter must fit in 32
// bits; one that doesn't fails as the integer conversion of its decimal text does, rather
// than wrapping.
std::int32_t counterValue(std::int64_t value)
{
    return PortIO::strToInt(std::to_string(value));
}

// kHz or MHz to the next smaller unit, as a whole number.
std::int32_t thousandths(double value)
{
    return PortIO::roundToInt(value * 1000);
}

} // namespace

double readFrequency(const std::string& text)
{
    return PortIO::roundedStrToFloat(text, kFrequencyMask);
}

void calcCountersFromFreq(SynthFields& fields)
{
    const double output = readFrequency(fields.output);
    const double channel = readFrequency(fields.channel);
    const double prescaler = PortIO::roundedStrToFloat(fields.prescaler, kIntegerMask);

    const std::int32_t fOutKHz = thousandths(output);
    const std::int32_t fChHz = thousandths(channel);
    const std::int32_t p = PortIO::roundToInt(prescaler);

    std::int32_t b = 0;
    std::int32_t a = 0;
    if (fOutKHz > 0 && fChHz > 0 && p > 0) {
        const std::int64_t n = std::int64_t{fOutKHz} * 1000 / fChHz;
        b = counterValue(n / p);
        a = static_cast<std::int32_t>(n % p);
    }
    fields.bCounter = std::to_string(b);
    fields.aCounter = std::to_string(a);
}

void calcRefDivider(SynthFields& fields)
{
    const double reference = readFrequency(fields.reference);
    const double channel = readFrequency(fields.channel);

    const std::int32_t fRefKHz = thousandths(reference);
    const std::int32_t fChHz = thousandths(channel);

    // Without a usable reference or channel spacing, R falls back to 3.
    std::int32_t r = 3;
    if (fRefKHz > 0 && fChHz > 0)
        r = counterValue(std::int64_t{fRefKHz} * 1000 / fChHz);
    fields.rCounter = std::to_string(r);
}

void calcFromFrequency(SynthFields& fields)
{
    calcCountersFromFreq(fields);
    calcRefDivider(fields);
}

void calcFromDividers(SynthFields& fields)
{
    const double channel = readFrequency(fields.channel);
    const std::int32_t p = PortIO::safeStrToInt(fields.prescaler);
    const std::int32_t r = PortIO::safeStrToInt(fields.rCounter);
    const std::int32_t a = PortIO::safeStrToInt(fields.aCounter);
    const std::int32_t b = PortIO::safeStrToInt(fields.bCounter);

    // No range check: A may reach or pass P and any value passes through the formulas.
    // In 64 bits B x P + A can't overflow for any 32-bit B, P and A.
    const std::int64_t n = std::int64_t{a} + std::int64_t{b} * p;
    const double reference = static_cast<double>(r) * channel / 1000;
    const double output = static_cast<double>(n) * channel / 1000;

    fields.reference = formatFrequency(reference);
    fields.output = formatFrequency(output);
}

std::string formatFrequency(double mhz)
{
    return PortIO::formatFloat(mhz, kFrequencyMask);
}

std::string formatShort(double value)
{
    std::string text = formatFrequency(value);
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

std::string steppedOutputFreq(const std::string& outputFreq, const std::string& chanFreq, bool up)
{
    // Read without the three-decimal rounding of the plan. A text that doesn't convert ends
    // the reading quietly: what was read before it stands and the rest stays 0.
    double outKHz = 0;
    double chKHz = 0;
    try {
        outKHz = PortIO::strToFloat(outputFreq) * 1000;
        chKHz = PortIO::strToFloat(chanFreq);
    } catch (const PortIO::ConversionError&) {
    }
    outKHz = up ? outKHz + chKHz : outKHz - chKHz;
    return PortIO::formatFloat(outKHz / 1000, "##0.000");
}

} // namespace FrequencyPlan
