#pragma once

#include "chips/RegisterMap.h"

#include <initializer_list>
#include <string>
#include <string_view>

// A latch word laid out as a table of named fields, most significant field first, as the
// chip's register map lists them.
namespace LatchWord {

struct Field {
    std::string_view name; // as the register map names it
    int width;             // bits
    std::string bits;      // exactly `width` characters of '0' and '1', most significant first
};

// The fields concatenated from the most significant down. Raises std::logic_error when a
// field's bits don't match its width or aren't all '0' and '1', or when the widths don't
// add up to wordWidth: a fault in a layout, never in the user's input.
std::string compose(std::initializer_list<Field> fields, int wordWidth);

// The word of a latch from the bits of each of its fields, in the order of the layout's
// fields, with the same checks; also raises std::logic_error when the number of values
// isn't the number of fields.
std::string compose(const RegisterMap::LatchLayout& layout,
                    std::initializer_list<std::string> fieldBits);

} // namespace LatchWord
