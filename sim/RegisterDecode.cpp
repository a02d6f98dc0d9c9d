/*
 * Turns latched words, given as text of '0' and '1', into named register fields, gathers them into
 * what the chip holds, and works out the frequencies those registers would give. A word goes
 * through decodeRegister, then ChipRegisters::apply, and synthesize reads the result. A null chip
 * pointer marks a word that couldn't be read, and apply skips it. Registers point at rows of the
 * chip table rather than holding copies, so those rows must outlive them.
 */
#include "sim/RegisterDecode.h"

#include "chips/ChipTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace RegisterDecode {

namespace {

using namespace FieldName;

// The first character ends up as the highest bit: "101" goes through 1 and 2 to 5. Any character
// but '1' counts as 0, so decodeRegister checks the word before calling this.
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
    // Character i shows bit width - 1 - i: value 5 in a width of 4 gives "0101", leading zero
    // included.
    for (int i = 0; i < width; ++i)
        if ((value >> (width - 1 - i)) & 1u)
            text[static_cast<std::size_t>(i)] = '1';
    return text;
}

std::string Field::positions() const
{
    if (width == 1)
        return "DB" + std::to_string(topBit);
    return "DB" + std::to_string(topBit) + "-DB" + std::to_string(topBit - width + 1);
}

// The pointer leads into this register's own fields, so it is good only while the register lives
// and its fields stay unchanged.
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

Register decodeRegister(const Chips::ChipRow& chip, const std::string& word)
{
    Register reg;
    reg.word = word;
    const bool binary =
        std::all_of(word.begin(), word.end(), [](char c) { return c == '0' || c == '1'; });
    // Must come before the substr below, which needs at least two characters. An empty word passes
    // the binary test, so rejecting it is left to the length comparison.
    if (!binary || chip.latches.empty() || word.size() != static_cast<std::size_t>(chip.wordWidth))
        return reg;
    reg.latch =
        RegisterMap::latchOfControlBits(bitsValue(std::string_view(word).substr(word.size() - 2)));
    const RegisterMap::LatchLayout* layout = chip.layoutOf(reg.latch);
    if (!layout) {
        // The latch was set before its layout was looked up, so it is cleared again: a raw word
        // has neither chip nor latch.
        reg.latch = Latch::None;
        return reg;
    }
    reg.chip = &chip;
    int position = 0; // index in the word of the next field's first character
    for (const RegisterMap::FieldLayout& fieldLayout : layout->fields) {
        Field field;
        field.name = fieldLayout.name;
        field.width = fieldLayout.width;
        // In a 24-character word a first field of width 4 gets topBit 23, and the next, at
        // position 4, gets 19. The layout's widths must fit within the word's length, or the
        // fields would be cut from past its end.
        field.topBit = static_cast<int>(word.size()) - 1 - position;
        field.value = bitsValue(std::string_view(word).substr(
            static_cast<std::size_t>(position), static_cast<std::size_t>(fieldLayout.width)));
        if (fieldLayout.meaning)
            field.meaning = fieldLayout.meaning(field.value);
        if (fieldLayout.warning)
            field.warning = fieldLayout.warning(field.value);
        reg.fields.push_back(std::move(field));
        position += fieldLayout.width;
    }
    return reg;
}

Register decodeRegister(const std::string& word)
{
    const Chips::ChipRow* chip = Chips::guessByWidth(word.size());
    if (!chip) {
        Register reg;
        reg.word = word;
        return reg;
    }
    Register reg = decodeRegister(*chip, word);
    // A word of a known length can still stay raw, for a stray character say; it then isn't marked
    // as guessed.
    reg.guessed = reg.chip != nullptr;
    return reg;
}

std::string chipName(const Chips::ChipRow* chip)
{
    return chip ? std::string(chip->registerName) : std::string();
}

std::string latchName(Latch latch)
{
    std::string name = RegisterMap::latchText(latch);
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    if (!name.empty())
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return name;
}

void ChipRegisters::apply(const Register& reg)
{
    if (!reg.chip)
        return;
    // Register maps are compared by name, not by pointer: a register from another row with the
    // same map joins those already held, and chip stays at the row that came first.
    if (!chip || reg.chip->registerName != chip->registerName) {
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

// Each missing input leaves the values built on it unset instead of failing. VirtualBoard::locked
// takes any warning as not locked, so a warning added here also changes what the virtual board
// reports.
Synthesis synthesize(const ChipRegisters& registers, double referenceMHz)
{
    Synthesis result;
    const Chips::ChipRow* chip = registers.chip;
    if (!chip)
        return result;

    if (registers.reference)
        result.R = registers.reference->value(RCounter);
    if (registers.nCounter) {
        result.B = registers.nCounter->value(BCounter);
        result.A = registers.nCounter->value(ACounter);
    }
    // The prescaler: the one the function latch selects, or the chip's only one when its words
    // don't carry it.
    std::string prescalerText;
    if (!chip->prescalerField() && !chip->prescalers.empty()) {
        result.P = chip->prescalers.front();
    } else if (registers.function) {
        // The field's value is an index into the chip's prescalers. One past the end leaves P
        // unset, and N and the output frequency with it.
        if (const Field* field = registers.function->field(Prescaler);
            field && field->value < chip->prescalers.size()) {
            result.P = chip->prescalers[field->value];
            prescalerText = field->meaning;
        }
    }
    if (result.P && prescalerText.empty())
        prescalerText = std::to_string(*result.P) + "/" + std::to_string(*result.P + 1);

    // B is widened first so that the product is formed in 64 bits. B = 234, P = 32 and A = 12 give
    // N = 7500.
    if (result.B && result.A && result.P)
        result.N = std::int64_t{*result.B} * *result.P + *result.A;

    const Chips::LockRules& lock = chip->lock;
    if (result.B && *result.B < lock.minimumB)
        result.warnings.push_back("B counter is " + std::to_string(*result.B) +
                                  ": the chip needs a B of " + std::to_string(lock.minimumB) +
                                  " or more.");
    if (lock.aAboveBFails && result.A && result.B && *result.A > *result.B)
        result.warnings.push_back("A counter (" + std::to_string(*result.A) +
                                  ") is greater than B counter (" + std::to_string(*result.B) +
                                  "): the chip can't divide by this N.");
    if (lock.nBelowPSquaredMinusPFails && result.N && result.P) {
        // For P = 32 the limit is 1024 - 32 = 992, so N = 991 warns and 992 doesn't.
        const std::int64_t minimum = std::int64_t{*result.P} * *result.P - *result.P;
        if (*result.N < minimum)
            result.warnings.push_back("N = " + std::to_string(*result.N) + " is below P² − P = " +
                                      std::to_string(minimum) + ", the smallest N the " +
                                      prescalerText + " prescaler allows.");
    }
    if (result.R && *result.R == 0)
        result.warnings.push_back("R counter is 0: the chip can't divide the reference by 0.");
    // Settings a real board rarely wants, which a user who set them by mistake should see.
    for (const auto* reg : {&registers.function, &registers.reference, &registers.nCounter})
        if (*reg)
            for (const Field& field : (*reg)->fields)
                if (!field.warning.empty())
                    result.warnings.push_back(field.name + " is " + std::to_string(field.value) +
                                              ": " + field.warning);

    // Written as a negated comparison so that NaN is caught too. The counters, N and the warnings
    // gathered so far are still returned; only the frequencies stay unset.
    if (!(referenceMHz > 0) || !std::isfinite(referenceMHz)) {
        result.warnings.push_back("The reference oscillator frequency must be above 0 MHz.");
        return result;
    }
    if (result.R && *result.R != 0) {
        result.phaseDetectorMHz = referenceMHz / *result.R;
        // With N = 7500, a 10 MHz reference and R = 50 this is 1500 MHz, from a phase detector at
        // 0.2 MHz. It is worked out from the reference, so the rounding in phaseDetectorMHz isn't
        // multiplied by N.
        if (result.N)
            result.outputMHz = static_cast<double>(*result.N) * referenceMHz / *result.R;
    }
    return result;
}

} // namespace RegisterDecode
