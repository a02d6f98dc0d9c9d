#pragma once

#include "chips/RegisterMap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads latch words back into the chip's register fields, the way the chip itself takes them:
// the word's length tells the chip (24 bits: the ADF4110 family and the TRF3270; 21 bits: the
// LMX2326), its two lowest bits the latch, and the chip's register map (chips/RegisterMap)
// the fields. Words of any other length stay raw.
namespace RegisterDecode {

using Chip = RegisterMap::Chip;
using Latch = RegisterMap::Latch;
namespace FieldName = RegisterMap::FieldName;

// One field of a register, named as the chip's datasheet names it.
struct Field {
    std::string name;
    int topBit = 0;          // position of its most significant bit in the word
    int width = 0;           // number of bits
    std::uint32_t value = 0; // its bits read as an unsigned number, most significant first
    std::string meaning;     // what the value selects ("16/17", "digital lock detect"); empty
                             // when the number says it all

    // The field's bits, most significant first.
    std::string bits() const;
};

struct Register {
    std::string word;
    Chip chip = Chip::None;
    Latch latch = Latch::None;
    std::vector<Field> fields; // from the most significant bit down; empty for a raw word

    // The named field; nullptr when the register has no such field.
    const Field* field(std::string_view fieldName) const;
    // The value of the named field; nothing when the register has no such field.
    std::optional<std::uint32_t> value(std::string_view fieldName) const;
};

// The register a latched word sets. A word of another length, or one holding characters
// other than '0' and '1', is kept raw (chip and latch None, no fields).
Register decodeRegister(const std::string& word);

// "ADF4110 family", "LMX2326", or "" for None.
std::string chipName(Chip chip);
// "Initialization latch", "Function latch", "Reference latch", "N counter latch", or "" for None.
std::string latchName(Latch latch);

// The registers the chip holds now. The initialization latch and the function latch set the
// same register, so the last of them is the one kept.
struct ChipRegisters {
    Chip chip = Chip::None;
    std::optional<Register> function;
    std::optional<Register> reference;
    std::optional<Register> nCounter;

    // Takes the register of one more latched word. A raw word changes nothing; a word of the
    // other chip means another chip is on the board, so everything held before is dropped.
    void apply(const Register& reg);
};

inline constexpr double defaultReferenceMHz = 10.0;
// The LMX2326 has a fixed 32/33 prescaler; its words don't carry P.
inline constexpr std::uint32_t lmx2326Prescaler = 32;

// What the chip would make from its registers and the board's reference oscillator.
// Each value is present once the registers it needs have arrived.
struct Synthesis {
    std::optional<std::uint32_t> R;
    std::optional<std::uint32_t> B;
    std::optional<std::uint32_t> A;
    std::optional<std::uint32_t> P;
    std::optional<std::int64_t> N;          // B * P + A
    std::optional<double> phaseDetectorMHz; // reference / R
    std::optional<double> outputMHz;        // N * reference / R
    // Where a real chip would not lock or would not take the setting, in words for the user.
    std::vector<std::string> warnings;
};

Synthesis synthesize(const ChipRegisters& registers, double referenceMHz = defaultReferenceMHz);

} // namespace RegisterDecode
