#pragma once

#include "chips/ChipTable.h"
#include "chips/SynthFields.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The fields of a chip's register tables set by their datasheet names: "Muxout control" to
// "digital lock detect", "Power down 1" to 1. Names are read forgiving case and spaces; a name
// that two latches share is named with its latch in front ("reference latch: Reserved").
namespace Chips {

// A name or value that can't be used; the message says why and what can be given.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A field's name as names are compared: without blanks, in lower case ("Muxout control" and
// "MUXOUT CONTROL" read the same).
std::string foldedName(std::string_view name);

// The field NAME names on the chip, set to VALUE: a number (decimal, or hexadecimal after 0x)
// or one of the field's meanings. Raises FieldError for a name the chip hasn't (listing its
// fields), a field the plan or a setting sets (naming the setting), and a value that doesn't
// fit (giving the range and the meanings).
FieldChoice chooseField(const ChipRow& chip, std::string_view name, std::string_view value);

// The field's name as a user gives it back: the table's name, with the latch in front where
// another latch of the chip has a field of the same name.
std::string fieldLabel(const ChipRow& chip, const FieldChoice& choice);

// The choices with one more: a choice of the same field replaces the earlier one.
void addChoice(std::vector<FieldChoice>& choices, FieldChoice choice);

// The names of the chip's fields that can be set by name, for the messages.
std::string settableFieldList(const ChipRow& chip);

// The values of the field that drives the chip's MUXOUT pin, the same in every chip here
// (the ADF4110 family's "Muxout control", the LMX2326's "Fo/LD").
enum class Muxout : std::uint32_t {
    ThreeState = 0,
    DigitalLockDetect = 1,
    NDivider = 2,
    High = 3, // DVDD, active high
    RDivider = 4,
    OpenDrainLockDetect = 5,
    SerialData = 6,
    Low = 7, // DGND, active low
};
// The name of the chip's MUXOUT field as its table gives it; empty for a chip without one.
std::string_view muxoutField(const ChipRow& chip);
// The choice that sets the chip's MUXOUT field to the value. Raises FieldError for a chip
// without one.
FieldChoice muxoutChoice(const ChipRow& chip, Muxout value);

} // namespace Chips
