#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The register maps of the two synthesizer families, written once: for each latch its fields
// from the most significant bit down, each named as the chip's datasheet names it, with its
// width and, where the value selects something, the text of what it selects. The latch
// builders compose their words from these tables and the virtual board decodes words with
// them, so the two can't drift apart.
namespace RegisterMap {

enum class Chip { None, ADF4110Family, LMX2326 };
// The latch a word sets, as its two control bits (bits 1-0) say: 00 reference, 01 N counter,
// 10 function, 11 initialization. The function and initialization latches share one layout.
enum class Latch { None, Reference, NCounter, Function, Initialization };

// What a field's value selects, in words ("16/17", "digital lock detect").
using Meaning = std::string (*)(std::uint32_t value);

struct FieldLayout {
    std::string_view name; // as the datasheet's register map names it
    int width;             // bits
    Meaning meaning = nullptr;
};

struct LatchLayout {
    Chip chip;
    Latch latch;
    int wordWidth; // the fields' widths add up to it
    std::span<const FieldLayout> fields;
};

// The names of the fields that both chips have and that the simulation reads values by.
namespace FieldName {
inline constexpr std::string_view Prescaler = "Prescaler";
inline constexpr std::string_view RCounter = "R counter";
inline constexpr std::string_view BCounter = "B counter";
inline constexpr std::string_view ACounter = "A counter";
inline constexpr std::string_view Control = "Control";
} // namespace FieldName

// ADF4110, ADF4111, ADF4112, ADF4113 (and TRF3270): 24-bit words.
extern const LatchLayout adf4110Initialization; // also the layout of the function latch
extern const LatchLayout adf4110Reference;
extern const LatchLayout adf4110NCounter;
// LMX2326: 21-bit words.
extern const LatchLayout lmx2326Initialization; // also the layout of the function latch
extern const LatchLayout lmx2326Reference;
extern const LatchLayout lmx2326NCounter;

// The layout of a latch of a chip: the function latch has the initialization latch's
// layout. Nothing for Chip::None or Latch::None.
const LatchLayout* layoutOf(Chip chip, Latch latch);
// The chip whose words are that many bits long; Chip::None for any other length.
Chip chipOfWordWidth(std::size_t wordWidth);
// The latch that a word's control bits (its two lowest bits, as a number) select.
Latch latchOfControlBits(std::uint32_t controlBits);
// The control bits of a latch, as the word ends in them: "00", "01", "10" or "11".
std::string controlBitsOf(Latch latch);
// "reference latch", "N counter latch", "function latch", "initialization latch": what the
// control bits select; "" for Latch::None.
std::string latchText(Latch latch);

} // namespace RegisterMap
