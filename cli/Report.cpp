/*
 * Decodes words into registers and renders them as text for people or JSON for programs. A list of
 * words is decoded one by one and gathered into the registers a chip would hold, from which the
 * dividers, frequencies and warnings are computed; both forms draw on that same result. Reports on
 * a setting also build the chip's start values and compare field by field, to mark what was
 * changed. Reports on received words can take a board's registers in place of those gathered from
 * the list. Nothing is kept between calls.
 */
#include "cli/Report.h"

#include "chips/ChipTable.h"
#include "chips/FrequencyPlan.h"
#include "chips/Latches.h"
#include "convert/PortIO.h"
#include "sim/RegisterDecode.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace Report {

namespace {

using RegisterDecode::ChipRegisters;
using RegisterDecode::Register;
using RegisterDecode::Synthesis;

// Pads on the right only. A text longer than the width passes whole, so it pushes the later
// columns along rather than losing characters.
std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width)
        text.append(width - text.size(), ' ');
    return text;
}

std::string latchOf(const Register& reg)
{
    return !reg.chip ? "Word of no known register" : RegisterDecode::latchName(reg.latch);
}

template <typename Number>
std::string number(const std::optional<Number>& value)
{
    return value ? std::to_string(*value) : "-";
}

std::string frequency(const std::optional<double>& mhz)
{
    return mhz ? FrequencyPlan::formatFrequency(*mhz) + " MHz" : "-";
}

// An absent value becomes null rather than a missing key, the counterpart of the "-" in the text
// form.
template <typename Number>
nlohmann::json jsonNumber(const std::optional<Number>& value)
{
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

} // namespace

nlohmann::json frequencyJson(const std::string& text)
{
    return FrequencyPlan::readFrequency(text);
}

// The key alone picks the JSON type, so a port written in digits stays a string. For fastlock,
// every text but "on" gives false.
nlohmann::json settingJson(std::string_view key, const std::string& text)
{
    namespace Key = Settings::Key;
    if (key == Key::chip || key == Key::link || key == Key::port)
        return text;
    if (key == Key::fastlock)
        return text == "on";
    if (key == Key::ref || key == Key::channel || key == Key::output)
        return frequencyJson(text);
    // The settings were resolved: each of the others converted by the window's integer
    // conversion already.
    return PortIO::strToInt(text);
}

Register decode(const Chips::ChipRow* chip, const std::string& word)
{
    return chip ? RegisterDecode::decodeRegister(*chip, word)
                : RegisterDecode::decodeRegister(word);
}

namespace {

// Applies the words in the order given, as a chip would take them, so the order of the list
// matters to the result. With a null chip each word is decoded on its own, by its length.
ChipRegisters registersOf(const Chips::ChipRow* chip, const std::vector<std::string>& words)
{
    ChipRegisters registers;
    for (const std::string& word : words)
        registers.apply(decode(chip, word));
    return registers;
}

std::string synthesisText(const Synthesis& s)
{
    std::string text = "R " + number(s.R) + "   P " + number(s.P) + "   B " + number(s.B) +
                       "   A " + number(s.A) + "   N " + number(s.N) + "\n";
    text += "Phase detector " + frequency(s.phaseDetectorMHz) + "   Output " +
            frequency(s.outputMHz) + "\n";
    if (s.warnings.empty())
        text += "Warnings: none\n";
    for (const std::string& warning : s.warnings)
        text += "Warning: " + warning + "\n";
    return text;
}

// Returns an object that settingJson and receivedJson extend with their own keys; a new key here
// must not clash with theirs, such as "chip", "words" or "reference_mhz", which would overwrite
// it.
nlohmann::json synthesisJson(const Synthesis& s)
{
    return {{"R", jsonNumber(s.R)},
            {"P", jsonNumber(s.P)},
            {"B", jsonNumber(s.B)},
            {"A", jsonNumber(s.A)},
            {"N", jsonNumber(s.N)},
            {"phase_detector_mhz", jsonNumber(s.phaseDetectorMHz)},
            {"output_mhz", jsonNumber(s.outputMHz)},
            {"warnings", s.warnings}};
}

// The words are decoded again under the chip found in the registers, not the caller's, which may
// be null. A latch that holds nothing is left out.
std::string registersText(const ChipRegisters& registers)
{
    std::string text;
    // In the order of the datasheets' register maps: the counters first.
    for (const auto* reg : {&registers.reference, &registers.nCounter, &registers.function})
        if (*reg)
            text += wordText(registers.chip, (*reg)->word);
    return text;
}

} // namespace

std::string wordLine(const Chips::ChipRow* chip, const std::string& word)
{
    const Register reg = decode(chip, word);
    return padded(latchOf(reg), 22) + "  " + padded(PortIO::binToHex(word), 8) + "  " + word;
}

namespace {

// The value of the same field in the register the start values give the same latch; nothing
// without one.
std::optional<std::uint32_t> startValue(const std::vector<Register>& start, const Register& reg,
                                        const RegisterDecode::Field& field)
{
    // Matched by latch first, then by field name, since a name alone doesn't say which register is
    // meant. An empty start list gives nothing for every field, and so no marks.
    for (const Register& s : start)
        if (s.latch == reg.latch)
            return s.value(field.name);
    return std::nullopt;
}

// The registers the chip's start values give, to mark what a setting changed.
std::vector<Register> startRegisters(const Settings::Resolved& setting)
{
    // Stays empty without a row or for a row that is no synthesizer, which turns marking off.
    // Otherwise the start fields go through the row's own build and decoding, so they compare with
    // the setting's words field for field.
    std::vector<Register> start;
    if (!setting.row || !setting.row->synthesizer())
        return start;
    const Latches latches = setting.row->build(setting.row->startFields());
    for (const std::string* word : {&latches.initLatch, &latches.referenceLatch, &latches.nLatch})
        start.push_back(RegisterDecode::decodeRegister(*setting.row, *word));
    return start;
}

// settingText finds this mark again by searching the finished text. The two spaces before it and
// the line end after it must therefore stay the same in markedWordText and in that search.
constexpr const char* changedMark = "*";

// Declared ahead because wordText, which is outside the unnamed namespace, calls it before its
// definition.
std::string markedWordText(const Chips::ChipRow* chip, const std::string& word,
                           const std::vector<Register>& start);

} // namespace

std::string wordText(const Chips::ChipRow* chip, const std::string& word)
{
    // No start values, so no field is marked.
    return markedWordText(chip, word, {});
}

namespace {

std::string markedWordText(const Chips::ChipRow* chip, const std::string& word,
                           const std::vector<Register>& start)
{
    const Register reg = decode(chip, word);
    std::string text = wordLine(chip, word) + "\n";
    std::size_t nameWidth = 0;
    std::size_t bitsWidth = 0;
    // A first pass over the fields finds the widest name and the widest bit group, so that the
    // second can align the columns. The widths hold for this word alone; another word may be laid
    // out differently.
    for (const RegisterDecode::Field& field : reg.fields) {
        nameWidth = std::max(nameWidth, field.name.size());
        bitsWidth = std::max(bitsWidth, static_cast<std::size_t>(field.width));
    }
    for (const RegisterDecode::Field& field : reg.fields) {
        std::string line = "  " + padded(field.positions(), 10) + "  " +
                           padded(field.name, nameWidth) + "  " + padded(field.bits(), bitsWidth) +
                           "  " + padded(std::to_string(field.value), 5);
        if (!field.meaning.empty())
            line += "  " + field.meaning;
        // Padding leaves blanks at the end when a field has no meaning: a value of 3 is padded to
        // five characters. They go before the mark is added, so that the mark follows exactly two
        // spaces.
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (const auto was = startValue(start, reg, field); was && *was != field.value)
            line += std::string("  ") + changedMark;
        text += line + "\n";
    }
    return text;
}

} // namespace

nlohmann::json wordJson(const Chips::ChipRow* chip, const std::string& word)
{
    const Register reg = decode(chip, word);
    // Filled in the order of the decoded fields; settingJson relies on this when it adds to an
    // entry by index.
    nlohmann::json fields = nlohmann::json::array();
    for (const RegisterDecode::Field& field : reg.fields)
        fields.push_back({{"name", field.name},
                          {"top_bit", field.topBit},
                          {"width", field.width},
                          {"bits", field.bits()},
                          {"value", field.value},
                          {"meaning", field.meaning}});
    // "bits" here is the word's length, 24 for a word of 24 digits, while "bits" within a field is
    // the text of its digits.
    return {{"binary", word},
            {"hex", PortIO::binToHex(word)},
            {"bits", word.size()},
            {"chip", RegisterDecode::chipName(reg.chip)},
            {"latch", RegisterDecode::latchName(reg.latch)},
            {"fields", fields}};
}

Synthesis settingSynthesis(const Settings::Resolved& setting, const std::vector<std::string>& words)
{
    return RegisterDecode::synthesize(registersOf(setting.row, words),
                                      FrequencyPlan::readFrequency(setting.fields.reference));
}

std::string settingText(const Settings::Resolved& setting, const std::vector<std::string>& words)
{
    const double reference = FrequencyPlan::readFrequency(setting.fields.reference);
    const ChipRegisters registers = registersOf(setting.row, words);
    std::string text =
        "Chip " + setting.chip.value_or("") + " (" + RegisterDecode::chipName(registers.chip) +
        "), reference " + FrequencyPlan::formatFrequency(reference) + " MHz, channel spacing " +
        FrequencyPlan::formatFrequency(FrequencyPlan::readFrequency(setting.fields.channel)) +
        " kHz\n";
    text += synthesisText(settingSynthesis(setting, words));
    const std::vector<Register> start = startRegisters(setting);
    bool changed = false;
    for (const std::string& word : words) {
        const std::string shown = markedWordText(setting.row, word, start);
        // Searching with the line end keeps a star elsewhere in a line from counting. Once one
        // word has a mark, the later ones are no longer searched.
        changed =
            changed || shown.find(std::string("  ") + changedMark + "\n") != std::string::npos;
        text += "\n" + shown;
    }
    // The legend is printed only when a mark needs explaining.
    if (changed)
        text += std::string("\n") + changedMark + " differs from the chip's start value\n";
    return text;
}

nlohmann::json settingJson(const Settings::Resolved& setting, const std::vector<std::string>& words)
{
    const double reference = FrequencyPlan::readFrequency(setting.fields.reference);
    nlohmann::json settings = nlohmann::json::object();
    // Calls the overload that takes a key and a text, which types one value; it is not a
    // recursion.
    for (const auto& [key, value] : Settings::settingsOf(setting).values)
        settings[key] = settingJson(key, value.text);
    nlohmann::json result = synthesisJson(settingSynthesis(setting, words));
    result["chip"] = setting.chip.value_or("");
    result["settings"] = settings;
    result["reference_mhz"] = reference;
    nlohmann::json list = nlohmann::json::array();
    const std::vector<Register> start = startRegisters(setting);
    for (const std::string& word : words) {
        nlohmann::json entry = wordJson(setting.row, word);
        // Decoded a second time because the JSON entry doesn't tell the latch in the form
        // startValue needs. The same chip and word give the same fields, so index i means the same
        // field in both.
        const Register reg = decode(setting.row, word);
        for (std::size_t i = 0; i < reg.fields.size(); ++i) {
            const auto was = startValue(start, reg, reg.fields[i]);
            // False, not null, when there is no start value to compare with, so each field has the
            // key.
            entry["fields"][i]["changed"] = was && *was != reg.fields[i].value;
        }
        list.push_back(entry);
    }
    result["words"] = list;
    return result;
}

std::string receivedText(const std::string& intro, const Chips::ChipRow* chip,
                         const std::vector<std::string>& words, double referenceMHz, bool listWords,
                         const ChipRegisters* boardRegisters)
{
    // A board's own registers win over the words. The list then serves only for display, and may
    // be shorter than what the board took.
    const ChipRegisters registers = boardRegisters ? *boardRegisters : registersOf(chip, words);
    std::string text = intro;
    if (listWords) {
        text += ":\n";
        for (const std::string& word : words)
            text += "  " + wordLine(chip, word) + "\n";
    } else {
        text += ".\n";
    }
    // Without a known chip there is nothing to compute dividers from, so the text ends here, after
    // the words if they were asked for.
    if (!registers.chip)
        return text + "No register of either chip is among them.\n";
    text += "A chip that took them (" + RegisterDecode::chipName(registers.chip) +
            ", reference oscillator " + FrequencyPlan::formatFrequency(referenceMHz) +
            " MHz) holds:\n";
    text += synthesisText(RegisterDecode::synthesize(registers, referenceMHz));
    return text + "\n" + registersText(registers);
}

nlohmann::json receivedJson(const Chips::ChipRow* chip, const std::vector<std::string>& words,
                            double referenceMHz, bool listWords,
                            const ChipRegisters* boardRegisters,
                            std::optional<std::size_t> received)
{
    const ChipRegisters registers = boardRegisters ? *boardRegisters : registersOf(chip, words);
    nlohmann::json list = nlohmann::json::array();
    if (listWords)
        for (const std::string& word : words)
            list.push_back(wordJson(chip, word));
    nlohmann::json held = nlohmann::json::array();
    for (const auto* reg : {&registers.reference, &registers.nCounter, &registers.function})
        if (*reg)
            held.push_back(wordJson(registers.chip, (*reg)->word));
    // Unlike receivedText, this goes on when no chip is known, so the result has the same keys
    // either way.
    nlohmann::json result = synthesisJson(RegisterDecode::synthesize(registers, referenceMHz));
    result["chip"] = RegisterDecode::chipName(registers.chip);
    result["reference_mhz"] = referenceMHz;
    // Without listWords the key is absent, so a reader can tell words not listed from an empty
    // list.
    if (listWords)
        result["words"] = list;
    // A board that took 5000 words and kept 100 reports 5000; without its number, the length of
    // the list stands.
    result["word_count"] = received.value_or(words.size());
    result["registers"] = held;
    return result;
}

std::string differences(const Chips::ChipRow* chip, const std::vector<std::string>& a,
                        const std::vector<std::string>& b, const std::string& nameA,
                        const std::string& nameB)
{
    const ChipRegisters first = registersOf(chip, a);
    const ChipRegisters second = registersOf(chip, b);
    const auto valueText = [](const RegisterDecode::Field& field) {
        return std::to_string(field.value) +
               (field.meaning.empty() ? "" : " (" + field.meaning + ")");
    };
    std::string text = "Comparing " + nameA + " with " + nameB;
    // One set may hold no known register, so the heading takes the chip from whichever set has
    // one.
    const Chips::ChipRow* shown = first.chip ? first.chip : second.chip;
    text += shown ? " (" + RegisterDecode::chipName(shown) + "):\n" : ":\n";
    // Compared by register name rather than by row, so two rows that share the name are still
    // compared field by field. Sets of different chips stop here, before their fields are matched.
    if (first.chip && second.chip && first.chip->registerName != second.chip->registerName)
        return text + "The sets are words of two chips: " + RegisterDecode::chipName(first.chip) +
               " and " + RegisterDecode::chipName(second.chip) + ".\n";
    std::size_t count = 0;
    // Pairs each latch of one set with the same latch of the other, as pointers so that no
    // register is copied. They point into first and second, which outlive the loop.
    const std::pair<const std::optional<Register>*, const std::optional<Register>*> latches[] = {
        {&first.reference, &second.reference},
        {&first.nCounter, &second.nCounter},
        {&first.function, &second.function}};
    for (const auto& [x, y] : latches) {
        if (!*x && !*y)
            continue;
        const Register& some = *x ? **x : **y;
        const std::string latch = RegisterDecode::latchName(some.latch);
        // A latch held by one set alone counts as a single difference, however many fields it has.
        // If the first set holds only the N counter and the second also the reference latch, that
        // adds one.
        if (!*x || !*y) {
            text += latch + ": only in " + (*x ? nameA : nameB) + "\n";
            ++count;
            continue;
        }
        // Walks the first set's fields and looks each up by name in the second; a name the second
        // lacks is passed over and not counted.
        for (const RegisterDecode::Field& field : (*x)->fields) {
            const RegisterDecode::Field* other = (*y)->field(field.name);
            if (!other || other->value == field.value)
                continue;
            text += latch + ": " + field.name + " " + valueText(field) + " -> " +
                    valueText(*other) + "\n";
            ++count;
        }
    }
    if (count == 0)
        return text + "No field differs.\n";
    return text + std::to_string(count) + (count == 1 ? " difference.\n" : " differences.\n");
}

} // namespace Report
