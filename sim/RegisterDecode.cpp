#include "sim/RegisterDecode.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace RegisterDecode {

namespace {

using namespace FieldName;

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

const Field* Register::field(std::string_view fieldName) const
{
    for (const Field& f : fields)
        if (f.name == fieldName)
            return &f;
    return nullptr;
}

std::optional<std::uint32_t> Register::value(std::string_view fieldName) const
{
    if (const Field* f = field(fieldName))
        return f->value;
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
    reg.chip = RegisterMap::chipOfWordWidth(word.size());
    if (reg.chip == Chip::None)
        return reg;

    reg.latch =
        RegisterMap::latchOfControlBits(bitsValue(std::string_view(word).substr(word.size() - 2)));
    int position = 0; // index in the word of the next field's first character
    for (const RegisterMap::FieldLayout& layout :
         RegisterMap::layoutOf(reg.chip, reg.latch)->fields) {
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
    std::string name = RegisterMap::latchText(latch);
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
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
                registers.function->field(Prescaler)->meaning + " prescaler allows.");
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
