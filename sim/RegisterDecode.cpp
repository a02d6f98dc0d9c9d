#include "sim/RegisterDecode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace RegisterDecode {

namespace {

using Meaning = std::string (*)(std::uint32_t value);

// One field of a register map: its datasheet name, its width, and what its values select.
struct FieldLayout {
    std::string_view name;
    int width;
    Meaning meaning = nullptr;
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

std::string controlMeaning(std::uint32_t v);

constexpr std::string_view Prescaler = FieldName::Prescaler;
constexpr std::string_view RCounter = FieldName::RCounter;
constexpr std::string_view BCounter = FieldName::BCounter;
constexpr std::string_view ACounter = FieldName::ACounter;
constexpr std::string_view Control = FieldName::Control;

const FieldLayout adfFunction[] = {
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
    {Control, 2, controlMeaning},
};
const FieldLayout adfReference[] = {
    {"Reserved", 1},       {"Delay", 1},
    {"Sync", 1},           {"Lock detect precision", 1, adfLockDetectPrecision},
    {"Test mode bits", 2}, {"Anti-backlash width", 2, adfAntiBacklash},
    {RCounter, 14},        {Control, 2, controlMeaning},
};
const FieldLayout adfNCounter[] = {
    {"Reserved", 2}, {"CP gain", 1, adfCpGain},    {BCounter, 13},
    {ACounter, 6},   {Control, 2, controlMeaning},
};

const FieldLayout lmxFunction[] = {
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
    {Control, 2, controlMeaning},
};
const FieldLayout lmxReference[] = {
    {"LD precision", 1},
    {"Test modes", 4},
    {RCounter, 14},
    {Control, 2, controlMeaning},
};
const FieldLayout lmxNCounter[] = {
    {"Fastlock (GO bit)", 1, offOn},
    {BCounter, 13},
    {ACounter, 5},
    {Control, 2, controlMeaning},
};

// The control bits, bits 1-0 of every word of both chips.
Latch latchOf(std::uint32_t control)
{
    switch (control & 3) {
    case 0:
        return Latch::Reference;
    case 1:
        return Latch::NCounter;
    case 2:
        return Latch::Function;
    default:
        return Latch::Initialization;
    }
}

std::string controlMeaning(std::uint32_t v)
{
    static constexpr std::array<const char*, 4> texts{"reference latch", "N counter latch",
                                                      "function latch", "initialization latch"};
    return texts[v & 3];
}

using Layout = std::span<const FieldLayout>;

Layout layoutOf(Chip chip, Latch latch)
{
    const bool adf = chip == Chip::ADF4110Family;
    switch (latch) {
    case Latch::Reference:
        return adf ? Layout(adfReference) : Layout(lmxReference);
    case Latch::NCounter:
        return adf ? Layout(adfNCounter) : Layout(lmxNCounter);
    default:
        return adf ? Layout(adfFunction) : Layout(lmxFunction);
    }
}

std::uint32_t bitsValue(std::string_view bits)
{
    std::uint32_t value = 0;
    for (char c : bits)
        value = (value << 1) | (c == '1' ? 1u : 0u);
    return value;
}

} // namespace

std::string Field::bits() const
{
    std::string text(static_cast<std::size_t>(width), '0');
    for (int i = 0; i < width; ++i)
        if ((value >> (width - 1 - i)) & 1u)
            text[static_cast<std::size_t>(i)] = '1';
    return text;
}

std::optional<std::uint32_t> Register::value(std::string_view fieldName) const
{
    for (const Field& field : fields)
        if (field.name == fieldName)
            return field.value;
    return std::nullopt;
}

Register decodeRegister(const std::string& word)
{
    Register reg;
    reg.word = word;
    const bool binary =
        std::all_of(word.begin(), word.end(), [](char c) { return c == '0' || c == '1'; });
    if (!binary)
        return reg;
    if (word.size() == 24)
        reg.chip = Chip::ADF4110Family;
    else if (word.size() == 21)
        reg.chip = Chip::LMX2326;
    else
        return reg;

    reg.latch = latchOf(bitsValue(std::string_view(word).substr(word.size() - 2)));
    int position = 0; // index in the word of the next field's first character
    for (const FieldLayout& layout : layoutOf(reg.chip, reg.latch)) {
        Field field;
        field.name = layout.name;
        field.width = layout.width;
        field.topBit = static_cast<int>(word.size()) - 1 - position;
        field.value = bitsValue(std::string_view(word).substr(
            static_cast<std::size_t>(position), static_cast<std::size_t>(layout.width)));
        if (layout.meaning)
            field.meaning = layout.meaning(field.value);
        reg.fields.push_back(std::move(field));
        position += layout.width;
    }
    return reg;
}

std::string chipName(Chip chip)
{
    switch (chip) {
    case Chip::ADF4110Family:
        return "ADF4110 family";
    case Chip::LMX2326:
        return "LMX2326";
    default:
        return "";
    }
}

std::string latchName(Latch latch)
{
    switch (latch) {
    case Latch::Reference:
        return "Reference latch";
    case Latch::NCounter:
        return "N counter latch";
    case Latch::Function:
        return "Function latch";
    case Latch::Initialization:
        return "Initialization latch";
    default:
        return "";
    }
}

void ChipRegisters::apply(const Register& reg)
{
    if (reg.chip == Chip::None)
        return;
    if (reg.chip != chip) {
        *this = ChipRegisters{};
        chip = reg.chip;
    }
    switch (reg.latch) {
    case Latch::Reference:
        reference = reg;
        break;
    case Latch::NCounter:
        nCounter = reg;
        break;
    default:
        function = reg;
        break;
    }
}

Synthesis synthesize(const ChipRegisters& registers, double referenceMHz)
{
    Synthesis result;
    if (registers.chip == Chip::None)
        return result;

    if (registers.reference)
        result.R = registers.reference->value(RCounter);
    if (registers.nCounter) {
        result.B = registers.nCounter->value(BCounter);
        result.A = registers.nCounter->value(ACounter);
    }
    if (registers.chip == Chip::LMX2326)
        result.P = lmx2326Prescaler;
    else if (registers.function)
        result.P = 8u << *registers.function->value(Prescaler);

    if (result.B && result.A && result.P)
        result.N = std::int64_t{*result.B} * *result.P + *result.A;

    if (result.B && *result.B < 3)
        result.warnings.push_back("B counter is " + std::to_string(*result.B) +
                                  ": the chip needs a B of 3 or more.");
    if (result.A && result.B && *result.A > *result.B)
        result.warnings.push_back("A counter (" + std::to_string(*result.A) +
                                  ") is greater than B counter (" + std::to_string(*result.B) +
                                  "): the chip can't divide by this N.");
    if (registers.chip == Chip::ADF4110Family && result.N && result.P) {
        const std::int64_t minimum = std::int64_t{*result.P} * *result.P - *result.P;
        if (*result.N < minimum)
            result.warnings.push_back(
                "N = " + std::to_string(*result.N) +
                " is below P² − P = " + std::to_string(minimum) + ", the smallest N the " +
                adfPrescaler(*registers.function->value(Prescaler)) + " prescaler allows.");
    }
    if (result.R && *result.R == 0)
        result.warnings.push_back("R counter is 0: the chip can't divide the reference by 0.");

    if (!(referenceMHz > 0) || !std::isfinite(referenceMHz)) {
        result.warnings.push_back("The reference oscillator frequency must be above 0 MHz.");
        return result;
    }
    if (result.R && *result.R != 0) {
        result.phaseDetectorMHz = referenceMHz / *result.R;
        if (result.N)
            result.outputMHz = static_cast<double>(*result.N) * referenceMHz / *result.R;
    }
    return result;
}

} // namespace RegisterDecode
