#pragma once

#include "chips/RegisterMap.h"
#include "chips/SynthFields.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A latch word composed by field name against the latch's table (chips/RegisterMap), most
// significant field first, as the chip's register map lists them.
namespace LatchWord {

// One field's value, by the name the table gives the field.
struct FieldValue {
    std::string_view name;
    std::uint32_t value;
};

// The word of a latch: each field's value as `width` bits, most significant first. Every field
// the plan or a setting sets must be given; a fixed field takes its table value unless given.
// Raises std::logic_error (a fault of a builder or a table, never of the user's input) for a
// name the table doesn't have, a field given twice, a plan or setting field not given, a value
// that doesn't fit its field, or a table whose widths don't add up to its word width.
std::string compose(const RegisterMap::LatchLayout& layout, std::span<const FieldValue> values);
std::string compose(const RegisterMap::LatchLayout& layout,
                    std::initializer_list<FieldValue> values);
// The same with the fields the user set by name laid over the fixed ones: each choice for the
// layout's latch (and only those) gives its field's value.
std::string compose(const RegisterMap::LatchLayout& layout,
                    std::initializer_list<FieldValue> values,
                    const std::vector<FieldChoice>& choices);

// The value a word holds in the field of that name, read as compose writes it; nothing when the
// layout has no such field or the word isn't as wide as the layout.
std::optional<std::uint32_t> fieldValue(const RegisterMap::LatchLayout& layout,
                                        const std::string& word, std::string_view name);

// The low `width` bits of a value, as a field holds a value cut to its width (two's complement
// for a negative one).
std::uint32_t lowBits(std::int64_t value, int width);

} // namespace LatchWord
