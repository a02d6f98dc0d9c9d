#pragma once

#include "chips/ChipFamily.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct Latches;
struct SynthFields;
namespace RegisterMap {
enum class Latch; // chips/RegisterLatch.h
struct FieldLayout;
struct LatchLayout;
} // namespace RegisterMap

// Every chip the program knows, one row each: its names, its words and their tables, what
// sets each field, its prescalers, its start values and its lock rules. The window's chip list,
// the command line, the settings, the decoder and the virtual board all read a chip from its
// row and list the chips from the table. Each row lives in the chip's own file (chips/ADF4110_1_2_3,
// chips/LMX2326, chips/CustomSynth); the table (chips/ChipTable.cpp) lists them in order.
namespace Chips {

// A latch the chip's words set, in the order a full programming sends them.
struct LatchRow {
    RegisterMap::Latch latch;
    const RegisterMap::LatchLayout* layout;
};

// When a real chip would not lock or would not take a setting.
struct LockRules {
    std::uint32_t minimumB = 3;             // a B below it: the chip can't divide so
    bool aAboveBFails = true;               // an A greater than B
    bool nBelowPSquaredMinusPFails = false; // N below P² − P: the smallest N the prescaler allows
};

struct ChipRow {
    std::string_view name;     // on the command line and in settings files: "adf4113"
    std::string_view listText; // the item of the window's chip list: "ADF4110/ADF4111/..."
    int listIndex = -1;        // the item's place in the window's chip list
    // Whose register map the words follow, as the decoder shows it: "ADF4110 family". Rows with
    // the same name share their tables; a word of another one means another chip on the board.
    std::string_view registerName;
    ChipFamily::Family family = ChipFamily::Family::None; // the window's set-up of its pages
    int wordWidth = 0;
    std::span<const LatchRow> latches; // sending order; empty for custom words
    // The prescaler values P the chip has. When the words carry a Prescaler field, its value v
    // selects prescalers[v]; otherwise the chip's prescaler is fixed at prescalers[0].
    std::span<const std::uint32_t> prescalers;
    // The RF input range of the chip's prescaler, MHz.
    double minimumInputMHz = 0;
    double maximumInputMHz = 0;
    ChipFamily::SynthSetup start; // what choosing the chip leaves on its pages
    LockRules lock;
    // The three words for the settings (never fails: unreadable counters count as 0), and the
    // frequency plan both ways (fails as FrequencyPlan does). Null for custom words.
    Latches (*build)(const SynthFields& fields) = nullptr;
    void (*fromFrequency)(SynthFields& fields) = nullptr;
    void (*fromDividers)(SynthFields& fields) = nullptr;
    // The plan's B and A alone, from the output, R standing (a sweep's further steps); without
    // it, the whole plan from the frequencies runs.
    void (*countersFromFrequency)(SynthFields& fields) = nullptr;

    // A synthesizer: its words come from its settings through the plan.
    bool synthesizer() const { return build != nullptr; }
    // The layout of a latch of the chip (the function latch has the initialization latch's);
    // nullptr when the chip has no such latch.
    const RegisterMap::LatchLayout* layoutOf(RegisterMap::Latch latch) const;
    // Whether the chip's words carry the prescaler (a field named Prescaler).
    const RegisterMap::FieldLayout* prescalerField() const;
    // "8, 16, 32, 64".
    std::string prescalerList() const;
    // The settings as the window holds them right after the chip has been chosen in a window
    // just started: the initial texts, the chip's set-up, and the plan run from the
    // frequencies with the chip's prescaler.
    SynthFields startFields() const;
};

// Every chip, in the table's order: the order of the command line's list.
std::vector<const ChipRow*> all();
// The chip of that name (any case); nullptr when there is none.
const ChipRow* find(std::string_view name);
// The synthesizers' names, in the table's order: "adf4110, adf4111, ..., lmx2326".
std::string synthesizerNameList();
// The items of the window's chip list, in their order: the list text of the first row at each
// place.
std::vector<const ChipRow*> windowList();
// The first row at a place of the window's chip list; nullptr for -1 or any other index.
const ChipRow* atListIndex(int listIndex);
// The chip a word of that many bits belongs to when nothing says which: the first synthesizer
// in the table with words that long; nullptr when none has.
const ChipRow* guessByWidth(std::size_t wordWidth);

// When the chip's words can't carry the prescaler the plan ran with (the LMX2326's is 32/33
// alone, while the window's list offers 8 to 64): what the chip really makes from the plan's B
// and A, against the output asked for. Nothing when the chip has the plan's prescaler or its
// words carry one.
std::optional<std::string> prescalerWarning(const ChipRow& chip, const SynthFields& fields);

// Adds a row at the end of the table for as long as it lives (a chip a test defines).
class Registration {
public:
    explicit Registration(const ChipRow& row);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    const ChipRow& row_;
};

} // namespace Chips
