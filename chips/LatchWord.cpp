/*
 * Composes latch words as strings of '0' and '1' characters from values matched by name against a
 * latch's table, and reads single fields back out of such strings. The two list overloads of
 * compose both end in the span overload, which holds the checks on names, widths and missing
 * fields. fieldValue walks the same table in the same order, so it finds a field where compose put
 * it. Nothing is kept between calls.
 */
#include "chips/LatchWord.h"

#include <stdexcept>
#include <vector>

namespace LatchWord {

namespace {

[[noreturn]] void fault(const std::string& problem)
{
    throw std::logic_error(problem);
}

} // namespace

std::string compose(const RegisterMap::LatchLayout& layout, std::span<const FieldValue> values)
{
    // Both vectors run parallel to layout.fields. The flags tell a field given as 0 from one not
    // given at all, which decides below between the value, the fixed value and a fault.
    std::vector<bool> given(layout.fields.size(), false);
    std::vector<std::uint32_t> fieldValues(layout.fields.size(), 0);
    for (const FieldValue& value : values) {
        std::size_t index = 0;
        while (index < layout.fields.size() && layout.fields[index].name != value.name)
            ++index;
        if (index == layout.fields.size())
            fault("The " + RegisterMap::latchText(layout.latch) + " has no field '" +
                  std::string(value.name) + "'");
        if (given[index])
            fault("The field '" + std::string(value.name) + "' is given twice");
        const int width = layout.fields[index].width;
        // Shifting a 32-bit value by 32 or more is undefined, and any value fits such a width
        // anyway. For a width of 7, 127 >> 7 is 0 and passes, while 128 >> 7 is 1 and faults.
        if (width < 32 && (value.value >> width) != 0)
            fault("The field '" + std::string(value.name) + "' is " + std::to_string(width) +
                  " bits wide: " + std::to_string(value.value) + " doesn't fit");
        given[index] = true;
        fieldValues[index] = value.value;
    }

    std::string word;
    // A negative width would convert to a huge size and make reserve throw. Reserving 0 instead
    // lets a bad width reach the check at the end.
    word.reserve(static_cast<std::size_t>(layout.wordWidth > 0 ? layout.wordWidth : 0));
    for (std::size_t index = 0; index < layout.fields.size(); ++index) {
        const RegisterMap::FieldLayout& field = layout.fields[index];
        if (!given[index] && field.role != RegisterMap::Role::Fixed)
            fault("The field '" + std::string(field.name) + "' is not given");
        const std::uint32_t value = given[index] ? fieldValues[index] : field.fixed;
        // Value 5 in a field of width 3 becomes "101". Positions from 32 up are written as '0',
        // and testing bit < 32 first keeps the shift in range.
        for (int bit = field.width - 1; bit >= 0; --bit)
            word += bit < 32 && ((value >> bit) & 1u) ? '1' : '0';
    }
    if (word.size() != static_cast<std::size_t>(layout.wordWidth))
        fault("Latch fields add up to " + std::to_string(word.size()) + " bits instead of " +
              std::to_string(layout.wordWidth));
    return word;
}

std::string compose(const RegisterMap::LatchLayout& layout,
                    std::initializer_list<FieldValue> values)
{
    return compose(layout, std::span<const FieldValue>(values.begin(), values.size()));
}

std::string compose(const RegisterMap::LatchLayout& layout,
                    std::initializer_list<FieldValue> values,
                    const std::vector<FieldChoice>& choices)
{
    std::vector<FieldValue> all(values.begin(), values.end());
    for (const FieldChoice& choice : choices) {
        if (choice.latch != layout.latch)
            continue;
        // A name the table doesn't have passes here and faults in the span overload.
        const RegisterMap::FieldLayout* field = layout.field(choice.name);
        if (field && field->role != RegisterMap::Role::Fixed)
            fault("The field '" + choice.name + "' is set by the plan or a setting, not by name");
        // A later choice of the same field replaces an earlier one.
        std::erase_if(all, [&choice](const FieldValue& v) { return v.name == choice.name; });
        // The new entry only views the characters of choice.name, which stay valid because choices
        // outlives this call.
        all.push_back({choice.name, choice.value});
    }
    return compose(layout, std::span<const FieldValue>(all));
}

std::optional<std::uint32_t> fieldValue(const RegisterMap::LatchLayout& layout,
                                        const std::string& word, std::string_view name)
{
    // The equal length keeps word[at + bit] below inside the word, given that the table's widths
    // add up to wordWidth.
    if (word.size() != static_cast<std::size_t>(layout.wordWidth))
        return std::nullopt;
    std::size_t at = 0;
    for (const RegisterMap::FieldLayout& field : layout.fields) {
        const auto width = static_cast<std::size_t>(field.width);
        if (field.name == name) {
            std::uint32_t value = 0;
            for (std::size_t bit = 0; bit < width && bit < 32; ++bit)
                value = (value << 1) | (word[at + bit] == '1' ? 1u : 0u);
            return value;
        }
        at += width;
    }
    return std::nullopt;
}

std::uint32_t lowBits(std::int64_t value, int width)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(value);
    if (width >= 32)
        return static_cast<std::uint32_t>(bits);
    // With a width of 4, 20 gives 4 and -3 gives 13. Widths of 32 and up have returned already, so
    // the shift here stays in range; the width must not be negative.
    return static_cast<std::uint32_t>(bits & ((std::uint64_t{1} << width) - 1));
}

} // namespace LatchWord
