#include "chips/LatchWord.h"

#include <span>
#include <stdexcept>
#include <vector>

namespace LatchWord {

namespace {

std::string composeChecked(std::span<const Field> fields, int wordWidth)
{
    std::string word;
    word.reserve(static_cast<std::size_t>(wordWidth > 0 ? wordWidth : 0));
    for (const Field& field : fields) {
        if (field.width < 0 || field.bits.size() != static_cast<std::size_t>(field.width))
            throw std::logic_error("Latch field '" + std::string(field.name) + "' holds " +
                                   std::to_string(field.bits.size()) + " bits instead of " +
                                   std::to_string(field.width));
        if (field.bits.find_first_not_of("01") != std::string::npos)
            throw std::logic_error("Latch field '" + std::string(field.name) +
                                   "' holds a character other than 0 and 1");
        word += field.bits;
    }
    if (word.size() != static_cast<std::size_t>(wordWidth))
        throw std::logic_error("Latch fields add up to " + std::to_string(word.size()) +
                               " bits instead of " + std::to_string(wordWidth));
    return word;
}

} // namespace

std::string compose(std::initializer_list<Field> fields, int wordWidth)
{
    return composeChecked(std::span<const Field>(fields.begin(), fields.size()), wordWidth);
}

std::string compose(const RegisterMap::LatchLayout& layout,
                    std::initializer_list<std::string> fieldBits)
{
    if (fieldBits.size() != layout.fields.size())
        throw std::logic_error("The latch has " + std::to_string(layout.fields.size()) +
                               " fields, but " + std::to_string(fieldBits.size()) +
                               " values were given");
    std::vector<Field> fields;
    fields.reserve(fieldBits.size());
    auto bits = fieldBits.begin();
    for (const RegisterMap::FieldLayout& field : layout.fields)
        fields.push_back({field.name, field.width, *bits++});
    return composeChecked(fields, layout.wordWidth);
}

} // namespace LatchWord
