/*
 * Keeps the one list of chip rows and answers each lookup by walking it from front to back, so
 * where several rows match, the first wins. The list holds only addresses: the rows stay in their
 * chips' files, and lookups hand out pointers to them. Registration changes the same list at run
 * time, which later lookups see at once.
 */
#include "chips/ChipTable.h"

#include "chips/ADF4110_1_2_3.h"
#include "chips/CustomSynth.h"
#include "chips/FrequencyPlan.h"
#include "chips/LMX2326.h"
#include "chips/RegisterMap.h"
#include "convert/PortIO.h"

#include <algorithm>
#include <cctype>

namespace Chips {

namespace {

// The table: every chip's row from its own file, in the order of the command line's list.
std::vector<const ChipRow*>& table()
{
    // Built on the first call, so a Registration made during start-up already finds it. Taking an
    // address is fine even before the row itself has been filled.
    static std::vector<const ChipRow*> rows{
        &ADF4110_1_2_3::adf4110, &ADF4110_1_2_3::adf4111, &ADF4110_1_2_3::adf4112,
        &ADF4110_1_2_3::adf4113, &ADF4110_1_2_3::trf3270, &LMX2326::lmx2326,
        &CustomSynth::custom,
    };
    return rows;
}

bool sameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

const RegisterMap::LatchLayout* ChipRow::layoutOf(RegisterMap::Latch latch) const
{
    using RegisterMap::Latch;
    // Function and initialization latch count as one on both sides of the comparison. The LMX2326
    // lists only an initialization latch, and asking for its function latch returns that layout.
    const Latch wanted = latch == Latch::Function ? Latch::Initialization : latch;
    for (const LatchRow& row : latches)
        if ((row.latch == Latch::Function ? Latch::Initialization : row.latch) == wanted)
            return row.layout;
    return nullptr;
}

const RegisterMap::FieldLayout* ChipRow::prescalerField() const
{
    for (const LatchRow& row : latches)
        if (const RegisterMap::FieldLayout* field =
                row.layout->field(RegisterMap::FieldName::Prescaler))
            return field;
    return nullptr;
}

std::string ChipRow::prescalerList() const
{
    std::string text;
    for (const std::uint32_t p : prescalers)
        text += (text.empty() ? "" : ", ") + std::to_string(p);
    return text;
}

SynthFields ChipRow::startFields() const
{
    SynthFields fields;
    fields.fastlockMode = start.fastlockModes.empty() ? "" : start.fastlockModes.front();
    fields.prescaler = start.prescaler;
    fields.fastlock = start.fastlockOn;
    fields.fastlockCount = start.fastlockCount;
    // The plan runs last because it reads the prescaler set above.
    if (fromFrequency)
        fromFrequency(fields);
    return fields;
}

std::vector<const ChipRow*> all()
{
    return table();
}

const ChipRow* find(std::string_view name)
{
    for (const ChipRow* row : table())
        if (sameName(row->name, name))
            return row;
    return nullptr;
}

std::string synthesizerNameList()
{
    std::string text;
    for (const ChipRow* row : table())
        if (row->synthesizer())
            text += (text.empty() ? "" : ", ") + std::string(row->name);
    return text;
}

std::vector<const ChipRow*> windowList()
{
    std::vector<const ChipRow*> items;
    for (const ChipRow* row : table()) {
        if (row->listIndex < 0)
            continue;
        const auto index = static_cast<std::size_t>(row->listIndex);
        // Rows may come in any order of place: a row for place 3 in an empty list first makes four
        // empty places.
        if (items.size() <= index)
            items.resize(index + 1, nullptr);
        if (!items[index])
            items[index] = row;
    }
    // Unused places drop out here, so an item's position can differ from its row's listIndex,
    // which is what atListIndex expects.
    std::erase(items, nullptr);
    return items;
}

const ChipRow* atListIndex(int listIndex)
{
    for (const ChipRow* row : table())
        if (listIndex >= 0 && row->listIndex == listIndex)
            return row;
    return nullptr;
}

const ChipRow* guessByWidth(std::size_t wordWidth)
{
    // The synthesizer test keeps out the custom row, whose width of 0 would match an empty word.
    for (const ChipRow* row : table())
        if (row->synthesizer() && static_cast<std::size_t>(row->wordWidth) == wordWidth)
            return row;
    return nullptr;
}

std::optional<std::string> prescalerWarning(const ChipRow& chip, const SynthFields& fields)
{
    if (!chip.synthesizer() || chip.prescalerField() || chip.prescalers.empty())
        return std::nullopt;
    const std::uint32_t p = chip.prescalers.front();
    if (fields.prescaler == std::to_string(p))
        return std::nullopt;
    double channelKHz = 0;
    double askedMHz = 0;
    try {
        channelKHz = FrequencyPlan::readFrequency(fields.channel);
        askedMHz = FrequencyPlan::readFrequency(fields.output);
    } catch (const PortIO::ConversionError&) {
        return std::nullopt; // the plan has already said what is wrong
    }
    // N is worked out again with the chip's own P. For 200 MHz at 200 kHz and a chosen prescaler
    // of 8, the plan gives B 125 and A 0; with P 32 that is N 4000, or 800 MHz.
    const std::int64_t n = std::int64_t{PortIO::safeStrToInt(fields.bCounter)} * p +
                           PortIO::safeStrToInt(fields.aCounter);
    const double madeMHz = static_cast<double>(n) * channelKHz / 1000;
    return "The " + std::string(chip.listText) + "'s prescaler is " + std::to_string(p) + "/" +
           std::to_string(p + 1) + ", not " + fields.prescaler + ": with B " + fields.bCounter +
           " and A " + fields.aCounter + " it makes " + FrequencyPlan::formatFrequency(madeMHz) +
           " MHz, not the " + FrequencyPlan::formatFrequency(askedMHz) + " MHz asked for.";
}

Registration::Registration(const ChipRow& row) : row_(row)
{
    // Only the address is stored, so the row must outlive this object.
    table().push_back(&row_);
}

Registration::~Registration()
{
    // Removes every entry with this address, so a row must not be registered twice at once, nor a
    // built-in one at all.
    std::erase(table(), &row_);
}

} // namespace Chips
