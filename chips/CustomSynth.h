#pragma once

#include "chips/ChipTable.h"

#include <optional>
#include <string>

// The two conversions of a custom register row: its binary entry (the word that is sent)
// and its hexadecimal view.
namespace CustomSynth {

// The row of the chip table for custom register words: a place in the window's chip list, no
// register map and no plan.
extern const Chips::ChipRow custom;

// The hex entry for a binary entry: binToInt of the text in upper-case hex with at least
// 6 digits; empty for an empty text.
std::string cusUpdateHex(const std::string& binary);

// The binary entry for a hex entry and the row's length text: nothing (no change) when the
// length is 0 or less or not a number; empty for an empty hex text; otherwise the low
// `length` bits of the value. Raises PortIO::ConversionError for a text that isn't hex, and
// std::length_error for a length above 32767 bits, more than a binary entry holds.
std::optional<std::string> cusUpdateBinary(const std::string& hex, const std::string& length);

} // namespace CustomSynth
