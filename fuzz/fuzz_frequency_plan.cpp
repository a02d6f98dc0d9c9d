// The frequency plan (chips/FrequencyPlan): for an output frequency, a channel spacing and a
// prescaler P, B x P + A is the output divided by the spacing, rounded down, with 0 <= A < P;
// a B beyond 32 bits fails as the integer conversion does. Texts of any kind either compute
// counters with these bounds or fail with the conversion's error.

#include "chips/FrequencyPlan.h"
#include "convert/PortIO.h"
#include "fuzz/check.h"

#include <cstdlib>
#include <limits>

namespace {

// Thousandths as the window writes them: "-12.345".
std::string thousandthsText(std::int32_t thousandths)
{
    const std::int64_t whole = std::int64_t{thousandths};
    std::string fraction = std::to_string(std::llabs(whole) % 1000);
    fraction.insert(0, 3 - fraction.size(), '0');
    return (whole < 0 ? "-" : "") + std::to_string(std::llabs(whole) / 1000) + "." + fraction;
}

std::string fieldsText(const SynthFields& fields)
{
    return "output " + fields.output + " MHz, channel " + fields.channel + " kHz, P " +
           fields.prescaler;
}

void checkExactPlan(std::int32_t outputKHz, std::int32_t channelHz, std::int32_t p)
{
    SynthFields fields;
    fields.output = thousandthsText(outputKHz);
    fields.channel = thousandthsText(channelHz);
    fields.prescaler = std::to_string(p);
    const std::string detail = fieldsText(fields);

    const bool computes = outputKHz > 0 && channelHz > 0 && p > 0;
    const std::int64_t n = computes ? std::int64_t{outputKHz} * 1000 / channelHz : 0;
    const bool fits = n / (computes ? p : 1) <= std::numeric_limits<std::int32_t>::max();
    try {
        FrequencyPlan::calcCountersFromFreq(fields);
    } catch (const PortIO::ConversionError&) {
        fuzz::check(!fits, "the plan fails only for a B beyond 32 bits", detail);
        return;
    }
    fuzz::check(fits, "a B beyond 32 bits fails", detail);
    const std::int64_t b = PortIO::strToInt(fields.bCounter);
    const std::int64_t a = PortIO::strToInt(fields.aCounter);
    if (!computes) {
        fuzz::check(a == 0 && b == 0, "without a positive output, spacing and P, B = A = 0",
                    detail);
        return;
    }
    fuzz::check(b * p + a == n, "B x P + A is the output divided by the spacing, rounded down",
                detail + ": B " + std::to_string(b) + ", A " + std::to_string(a));
    fuzz::check(a >= 0 && a < p, "0 <= A < P", detail + ": A " + std::to_string(a));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::int32_t outputKHz = input.i32();
    const std::int32_t channelHz = input.i32();
    const std::int32_t p = input.i32();
    checkExactPlan(outputKHz, channelHz, p);

    // Texts of any kind: the counters keep their bounds, or the reading fails.
    SynthFields fields;
    fields.output = input.text(input.byte() % 24);
    fields.channel = input.text(input.byte() % 24);
    fields.prescaler = input.text(input.byte() % 16);
    fields.reference = input.rest();
    try {
        FrequencyPlan::calcFromFrequency(fields);
    } catch (const PortIO::ConversionError&) {
        return 0;
    }
    const std::int32_t b = PortIO::strToInt(fields.bCounter);
    const std::int32_t a = PortIO::strToInt(fields.aCounter);
    const std::int32_t r = PortIO::strToInt(fields.rCounter);
    fuzz::check(b >= 0 && a >= 0 && r >= 0, "the counters are not negative", fieldsText(fields));
    return 0;
}
