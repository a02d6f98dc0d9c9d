#pragma once

#include "chips/RegisterMap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Chips {
struct ChipRow;
}

// Reads latch words back into the chip's register fields, the way the chip itself takes them:
// the chip is told (its row of the chip table), the word's two lowest bits give the latch, and
// the chip's register tables the fields. Where nothing says the chip (a capture decoded on its
// own, custom words), the word's length is the guess (24 bits: the ADF4110 family and the
// TRF3270; 21 bits: the LMX2326), and the register says it was guessed. Words of any other
// length stay raw.
namespace RegisterDecode {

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
    std::string warning;     // why a real board rarely wants this value ("the chip is powered
                             // down ..."); empty for none

    // The field's bits, most significant first.
    std::string bits() const;
    // The field's place in the word as the datasheets write it: "DB15-DB2", or "DB20" for one
    // bit.
    std::string positions() const;
};

struct Register {
    std::string word;
    const Chips::ChipRow* chip = nullptr; // whose tables read it; nullptr for a raw word
    bool guessed = false;                 // the chip was guessed from the word's length
    Latch latch = Latch::None;
    std::vector<Field> fields; // from the most significant bit down; empty for a raw word

    // The named field; nullptr when the register has no such field.
    const Field* field(std::string_view fieldName) const;
    // The value of the named field; nothing when the register has no such field.
    std::optional<std::uint32_t> value(std::string_view fieldName) const;
};

// The register a latched word of the chip sets. A word of another length than the chip's, or
// one holding characters other than '0' and '1', is kept raw (no chip, latch None, no fields).
Register decodeRegister(const Chips::ChipRow& chip, const std::string& word);
// The same when nothing says the chip: the one its length suggests (Chips::guessByWidth), the
// register marked as guessed.
Register decodeRegister(const std::string& word);

// The name of the chip's register map ("ADF4110 family", "LMX2326"), or "" for none.
std::string chipName(const Chips::ChipRow* chip);
// "Initialization latch", "Function latch", "Reference latch", "N counter latch", or "" for None.
std::string latchName(Latch latch);

// The registers the chip holds now. The initialization latch and the function latch set the
// same register, so the last of them is the one kept.
struct ChipRegisters {
    const Chips::ChipRow* chip = nullptr;
    std::optional<Register> function;
    std::optional<Register> reference;
    std::optional<Register> nCounter;

    // Takes the register of one more latched word. A raw word changes nothing; a word of another
    // register map means another chip is on the board, so everything held before is dropped.
    void apply(const Register& reg);
};

inline constexpr double defaultReferenceMHz = 10.0;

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
