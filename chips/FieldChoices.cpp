/*
 * Turns a field name and a value text into a FieldChoice by searching the chip's latch tables.
 * Names are folded on both sides before they are compared, while the choice keeps the table's own
 * spelling. chooseField narrows the matches to one field, refuses those that the plan or a setting
 * controls, and only then reads the value. The labels put into its error messages can be given
 * back to it as names.
 */
#include "chips/FieldChoices.h"

#include "chips/RegisterMap.h"
#include "convert/PortIO.h"

#include <algorithm>
#include <cctype>

namespace Chips {

namespace {

using RegisterMap::FieldLayout;
using RegisterMap::Latch;

// A match in a chip's tables. The field pointer leads into the layout itself, so it is valid as
// long as that table is.
struct Found {
    Latch latch;
    const FieldLayout* field;
};

// Every field of the chip whose folded name is `name`, one per table.
std::vector<Found> fieldsNamed(const ChipRow& chip, const std::string& name)
{
    // Only the table's name is folded here, so callers must pass a name that is already folded.
    // The latch noted is the layout's, which can differ from the one in the chip's row.
    std::vector<Found> found;
    for (const LatchRow& row : chip.latches)
        for (const FieldLayout& field : row.layout->fields)
            if (foldedName(field.name) == name)
                found.push_back({row.layout->latch, &field});
    return found;
}

// "--r", "--cp-current1": the option of a setting.
std::string optionOf(std::string_view key)
{
    return "--" + std::string(key);
}

std::string rangeText(const FieldLayout& field)
{
    // Shifting in 64 bits keeps a 32-bit-wide field valid. A width of 3 gives 7.
    const std::uint64_t most = (std::uint64_t{1} << field.width) - 1;
    std::string text = "0 to " + std::to_string(most);
    // The meanings of a narrow field, each with its value.
    if (field.meaning && field.width <= 4) {
        // At most 16 meanings are listed. For the LMX2326's "CP tri-state" the text is "0 to 1 (0
        // normal, 1 tri-state)".
        text += " (";
        for (std::uint32_t v = 0; v <= most; ++v)
            text += (v ? ", " : "") + std::to_string(v) + " " + field.meaning(v);
        text += ")";
    }
    return text;
}

} // namespace

std::string settableFieldList(const ChipRow& chip)
{
    std::vector<std::string> names;
    for (const LatchRow& row : chip.latches)
        for (const FieldLayout& field : row.layout->fields)
            if (field.role == RegisterMap::Role::Fixed) {
                const std::string label =
                    fieldLabel(chip, FieldChoice{row.layout->latch, std::string(field.name), 0});
                // Rows whose tables yield the same label would otherwise list it twice.
                if (std::find(names.begin(), names.end(), label) == names.end())
                    names.push_back(label);
            }
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::string fieldLabel(const ChipRow& chip, const FieldChoice& choice)
{
    // The LMX2326 has "Test modes" in two tables, so that label gets its latch in front; "Test
    // mode" folds to another name and stays bare.
    if (fieldsNamed(chip, foldedName(choice.name)).size() > 1)
        return RegisterMap::latchText(choice.latch) + ": " + choice.name;
    return choice.name;
}

FieldChoice chooseField(const ChipRow& chip, std::string_view name, std::string_view value)
{
    const std::string given(name);
    // "reference latch: Reserved": a latch in front names the table.
    std::optional<Latch> latch;
    std::string fieldName = given;
    if (const auto colon = given.find(':'); colon != std::string::npos) {
        const std::string prefix = foldedName(given.substr(0, colon));
        // The word "latch" may be left out of the prefix. Function becomes initialization, to
        // match the latch its layout carries.
        for (const Latch l :
             {Latch::Reference, Latch::NCounter, Latch::Function, Latch::Initialization})
            if (prefix == foldedName(RegisterMap::latchText(l)) ||
                prefix + "latch" == foldedName(RegisterMap::latchText(l)))
                latch = l == Latch::Function ? Latch::Initialization : l;
        if (!latch)
            throw FieldError("'" + given.substr(0, colon) +
                             "' is no latch: name the reference, N counter or function latch");
        fieldName = given.substr(colon + 1);
    }
    std::vector<Found> found = fieldsNamed(chip, foldedName(fieldName));
    if (latch)
        std::erase_if(found, [&latch](const Found& f) { return f.latch != *latch; });
    if (found.empty())
        throw FieldError("'" + given + "' is no field of the " + std::string(chip.name) +
                         ": its fields are " + settableFieldList(chip));
    // A name only the plan or the settings set (the control bits of every latch) says so first.
    if (found.size() > 1 && std::all_of(found.begin(), found.end(), [](const Found& f) {
            return f.field->role != RegisterMap::Role::Fixed;
        }))
        found.erase(found.begin() + 1, found.end());
    // What is still ambiguous here includes at least one field that can be set by name, so the
    // user has to pick the latch.
    if (found.size() > 1) {
        std::string names;
        for (const Found& f : found)
            names += (names.empty() ? "'" : " or '") + RegisterMap::latchText(f.latch) + ": " +
                     std::string(f.field->name) + "'";
        throw FieldError("'" + given + "' is a field of more than one latch: name it " + names);
    }
    const FieldLayout& field = *found.front().field;
    const std::string label = std::string(field.name);
    if (field.role != RegisterMap::Role::Fixed) {
        // The LMX2326's "Control" ends here: its three matches were cut to one above, and no
        // option sets it. "Timeout counter" goes on to the next message, which points to
        // --fastlock-count.
        if (field.setBy.empty())
            throw FieldError("'" + label + "' is set by the latch each word is sent as");
        throw FieldError("'" + label + "' is set by " +
                         std::string(field.role == RegisterMap::Role::Plan ? "the frequency plan"
                                                                           : "a setting") +
                         ": give " + optionOf(field.setBy) + " instead");
    }

    const std::string text(value);
    const std::uint64_t most = (std::uint64_t{1} << field.width) - 1;
    std::optional<std::uint64_t> number;
    try {
        // A number takes precedence, and meanings are tried only when the text doesn't read as
        // one. "digital lock detect" on "Fo/LD" gives 1. If two values share a meaning, the lower
        // is taken. A negative number leaves the result empty and so fails the range check below.
        const std::int32_t read = PortIO::strToInt(text);
        if (read >= 0)
            number = static_cast<std::uint64_t>(read);
    } catch (const PortIO::ConversionError&) {
        // Not a number: perhaps one of the meanings.
        if (field.meaning && field.width <= 16)
            for (std::uint64_t v = 0; v <= most && !number; ++v)
                if (foldedName(field.meaning(static_cast<std::uint32_t>(v))) == foldedName(text))
                    number = v;
    }
    if (!number || *number > most)
        throw FieldError("'" + text + "' doesn't fit the " + std::to_string(field.width) + "-bit " +
                         label + ": give " + rangeText(field));
    return FieldChoice{found.front().latch, label, static_cast<std::uint32_t>(*number)};
}

std::string_view muxoutField(const ChipRow& chip)
{
    // The returned view points to a literal, so it stays valid after the call.
    for (const char* name : {"Muxout control", "Fo/LD"})
        if (!fieldsNamed(chip, foldedName(name)).empty())
            return name;
    return {};
}

FieldChoice muxoutChoice(const ChipRow& chip, Muxout value)
{
    const std::string_view name = muxoutField(chip);
    if (name.empty())
        throw FieldError("The " + std::string(chip.name) + " has no MUXOUT field");
    // Passing the value as text puts it through chooseField's role and range checks: RDivider
    // becomes "4", which fits the 3-bit "Fo/LD".
    return chooseField(chip, name, std::to_string(static_cast<std::uint32_t>(value)));
}

void addChoice(std::vector<FieldChoice>& choices, FieldChoice choice)
{
    // Names are compared exactly, which works for choices from chooseField because they carry the
    // table's spelling. The latch counts too, so "Test modes" can be set in both latches.
    std::erase_if(choices, [&choice](const FieldChoice& c) {
        return c.latch == choice.latch && c.name == choice.name;
    });
    choices.push_back(std::move(choice));
}

std::string foldedName(std::string_view name)
{
    // Blanks inside the name go as well, but punctuation stays: "Fo / LD" matches "Fo/LD", while
    // "CP tristate" doesn't match "CP tri-state".
    std::string out;
    for (const char c : name)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace Chips
