#pragma once

#include "chips/RegisterLatch.h"

#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

// How a chip's latch words are laid out: for each latch its fields from the most significant
// bit down, each named as the chip's datasheet names it, with its width, what a value selects,
// and what sets it (the frequency plan, a user setting, or a value the chip's builder always
// writes). Each chip's own file (chips/ADF4110_1_2_3, chips/LMX2326) holds its tables and its
// row of the chip table (chips/ChipTable); the builders compose their words from the tables
// (chips/LatchWord) and the virtual board decodes words with the same tables, so the two can't
// drift apart.
namespace RegisterMap {

// What a field's value selects, in words ("16/17", "digital lock detect").
using Meaning = std::string (*)(std::uint32_t value);

// What sets a field's value in the words the program builds.
enum class Role {
    Plan,    // the frequency plan (the counters, the prescaler) or the latch (the control bits)
    Setting, // one of the user's settings of the chip's pages (a charge-pump current, fastlock)
    Fixed,   // the builder always writes the field's `fixed` value
};

// Where a real chip with a field at a value rarely does what a user wants (powered down,
// counters held in reset, an open loop): the warning for that value, or "" for none.
using Warning = std::string (*)(std::uint32_t value);

struct FieldLayout {
    std::string_view name; // as the datasheet's register map names it
    int width;             // bits
    Meaning meaning = nullptr;
    Role role = Role::Fixed;
    std::uint32_t fixed = 0;  // the value of a Fixed field
    std::string_view setBy{}; // a Plan or Setting field: the setting that sets it ("r")
    Warning warning = nullptr;
};

struct LatchLayout {
    Latch latch;   // the latch the layout is named after (the function latch's is Initialization)
    int wordWidth; // the fields' widths add up to it
    std::span<const FieldLayout> fields;

    // The field of that name; nullptr when the layout has none.
    const FieldLayout* field(std::string_view name) const;
};

// The names of the fields that every synthesizer has and that the plan and the simulation read
// values by.
namespace FieldName {
inline constexpr std::string_view Prescaler = "Prescaler";
inline constexpr std::string_view RCounter = "R counter";
inline constexpr std::string_view BCounter = "B counter";
inline constexpr std::string_view ACounter = "A counter";
inline constexpr std::string_view Control = "Control";
} // namespace FieldName

// The latch that a word's control bits (its two lowest bits, as a number) select.
Latch latchOfControlBits(std::uint32_t controlBits);
// The control bits of a latch as a number, 0 to 3 (Latch::None: 3, no word is built for it).
std::uint32_t controlValueOf(Latch latch);
// The control bits of a latch, as the word ends in them: "00", "01", "10" or "11".
std::string controlBitsOf(Latch latch);
// "reference latch", "N counter latch", "function latch", "initialization latch": what the
// control bits select; "" for Latch::None.
std::string latchText(Latch latch);
// The meaning of the Control field: the latch its value selects.
std::string controlMeaning(std::uint32_t value);

// The meaning of a field whose values each have a text: texts[value], value 0 first.
template <const auto& texts>
std::string textOf(std::uint32_t value)
{
    return texts[value % std::size(texts)];
}

// The warnings of the fields most chips have.
std::string powerDownWarning(std::uint32_t value);
std::string counterResetWarning(std::uint32_t value);
std::string threeStateWarning(std::uint32_t value);

inline constexpr const char* offOn[] = {"off", "on"};
inline constexpr const char* normalOrPowerDown[] = {"normal operation", "power-down"};
inline constexpr const char* counterReset[] = {"normal", "counters held in reset"};
inline constexpr const char* polarity[] = {"negative", "positive"};

} // namespace RegisterMap
