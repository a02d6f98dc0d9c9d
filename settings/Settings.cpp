/*
 * Turns the texts of a set-up into checked values and runs the frequency plan on them. Texts enter
 * a Setup with their origins, overriddenBy lays one Setup over another, and resolve converts each
 * setting, fills the chip's fields and ends in planAndCheck, which replaces the counters and
 * notes. Problems leave as SettingError, mostly with the origin in front. withOutput re-plans a
 * resolved set-up for another output, and withNextOutput continues from such a result. settingsOf
 * goes the other way, from a Resolved back to texts that resolve accepts.
 */
#include "settings/Settings.h"

#include "chips/FieldChoices.h"
#include "chips/FrequencyPlan.h"
#include "chips/Latches.h"
#include "chips/PlanNotes.h"
#include "convert/PortAddress.h"
#include "convert/PortIO.h"
#include "links/LinkTable.h"
#include "sim/RegisterDecode.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <utility>

namespace Settings {

namespace {

// Kept as texts because they are matched whole: "8" is found, "08" or " 8" is not. prescalerOf
// then narrows the choice to what the chip has.
const std::vector<std::string> prescalerItems{"8", "16", "32", "64"};
const std::vector<std::string> currentItems{"0", "1", "2", "3", "4", "5", "6", "7"};
// The anti-backlash list's items carry their index in brackets: "3.0ns [0]" to "3.0ns [3]".
const std::vector<std::string> antiBacklashItems{"0", "1", "2", "3"};
const std::vector<std::string> onOff{"on", "off"};

// Because this never returns, callers such as integer and portAddress can end in a catch block
// that calls it, without a return value after it.
[[noreturn]] void fail(const Value& value, const std::string& problem)
{
    throw SettingError(SettingError::Kind::Value, value.origin + ": " + problem);
}

// The separator goes in front of every item but the first, so that an empty list gives an empty
// text and no comma trails.
std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// The value must be one of a list's items, compared whole, as the window's lists offer them.
const std::string& item(const Value& value, const std::vector<std::string>& items,
                        std::string_view what)
{
    // The result refers to the list's own string, not to the value's text, so a list passed in
    // must outlive the use of the result. The lists here are constants or belong to the chip's
    // row.
    const auto found = std::find(items.begin(), items.end(), value.text);
    if (found == items.end())
        fail(value,
             "'" + value.text + "' is not one of the " + std::string(what) + " " + joined(items));
    return *found;
}

// The window's conversions, with the setting's origin in front of their messages.
void checkFrequency(const Value& value)
{
    // The converted number is dropped: the plan works from the text, and this call only makes a
    // bad text fail under its own setting's origin instead of later as a failure of the whole
    // plan. Zero and negative numbers aren't looked at here; resolve asks outputRefusal about the
    // output.
    try {
        FrequencyPlan::readFrequency(value.text);
    } catch (const PortIO::ConversionError& error) {
        fail(value, error.what());
    }
}

std::int32_t integer(const Value& value)
{
    // Checks only that the text converts. Range is the caller's matter: resolve bounds the pause
    // itself, and checkCounter bounds R, B and A after the plan.
    try {
        return PortIO::strToInt(value.text);
    } catch (const PortIO::ConversionError& error) {
        fail(value, error.what());
    }
}

std::string lowerCase(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a plain char above 0x7F can be.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// LPT1, LPT2 (either case), or a hexadecimal base address with or without "0x", read by the
// port dialog's rule.
std::int32_t portAddress(const Value& value)
{
    // The lower-case copy serves the comparisons alone. The digits are cut from the text as given,
    // so "0X3bc" loses its first two characters and "3bc" goes on to readHexAddress.
    const std::string lower = lowerCase(value.text);
    if (lower == "lpt1")
        return lpt1Address;
    if (lower == "lpt2")
        return lpt2Address;
    const std::string hex = lower.starts_with("0x") ? value.text.substr(2) : value.text;
    std::int32_t address = 0;
    try {
        address = readHexAddress(hex);
    } catch (const PortIO::ConversionError&) {
        // The window's hexadecimal marker is no part of what was given: the message quotes the
        // text alone.
        fail(value, "'" + value.text +
                        "' is no port: give LPT1 (0x378), LPT2 (0x278) or a hexadecimal base "
                        "address such as 0x3BC or 3BC");
    }
    // An address may convert and still be refused. This stands outside the try, so its message
    // shows the address that was read, not the raw text.
    if (!isUsableAddress(address))
        fail(value, "0x" + hexAddressText(address) +
                        " can't be a port's base address: give LPT1, LPT2 or a hexadecimal "
                        "address above 0 other than 2");
    return address;
}

// A counter the plan wrote or the user gave must fit its field of the word, as the chip's
// register map lays it out; the words would otherwise carry it cut to its low bits.
void checkCounter(const Resolved& resolved, const RegisterDecode::Register& reg,
                  std::string_view field, const std::string& text, const std::string& origin)
{
    // The width comes from the decoded register, so one check serves chips with different layouts.
    // It stays 0 when no field has this name, and then only the value 0 would pass.
    int width = 0;
    for (const RegisterDecode::Field& f : reg.fields)
        if (f.name == field)
            width = f.width;
    // A field of 6 bits gives (1 << 6) - 1 = 63, so 63 passes and 64 is refused. The shift is done
    // in 64 bits, so that a wide field can't overflow it.
    const std::int64_t most = (std::int64_t{1} << width) - 1;
    const std::int64_t value = PortIO::safeStrToInt(text);
    if (value >= 0 && value <= most)
        return;
    // The advice added below is for plans from the frequencies only: there the user never typed
    // the counter and has to change one of the plan's inputs. With the dividers the message
    // already names the number to correct.
    std::string message = origin + ": " + std::string(field) + " = " + text + " doesn't fit the " +
                          std::to_string(width) + "-bit " + std::string(field) + " (0 to " +
                          std::to_string(most) + ")";
    // From the frequencies A is N mod P, below P: only a smaller prescaler makes it fit.
    if (!resolved.fromDividers && field == RegisterDecode::FieldName::ACounter)
        message += "; choose a smaller prescaler";
    else if (!resolved.fromDividers && field == RegisterDecode::FieldName::BCounter)
        message += "; choose a wider channel spacing or a larger prescaler";
    else if (!resolved.fromDividers)
        message += "; choose a wider channel spacing or a lower reference";
    throw SettingError(SettingError::Kind::Value, message);
}

// One of the window's prescaler items that the chip has: the LMX2326's prescaler is 32/33
// alone, and a plan for another P would program an output nobody asked for.
std::string prescalerOf(const Chips::ChipRow& chip, const Value& value)
{
    // Two checks with two messages: first that the text is one of the window's items, then that
    // this chip has it. A prescaler that exists but belongs to another chip is thus told apart
    // from a mistyped one.
    const std::string& text = item(value, prescalerItems, "prescaler's items");
    for (const std::uint32_t p : chip.prescalers)
        if (text == std::to_string(p))
            return text;
    fail(value,
         "the " + std::string(chip.name) + " has no prescaler " + text +
             (chip.prescalers.size() == 1 ? ": its prescaler is " : ": its prescalers are ") +
             chip.prescalerList());
}

// Collects the origins in key order, for the inputs the given test accepts. resolve takes an empty
// result to mean that no such input was given, so every value needs a non-empty origin.
std::string originsOf(const Setup& setup, bool (*of)(std::string_view))
{
    std::string text;
    for (const auto& [key, value] : setup.values)
        if (of(key))
            text += (text.empty() ? "" : ", ") + value.origin;
    return text;
}

// What a plan runs: all of it, or (a further output of a set-up planned before) only what the
// output changes, B and A, the reference divider standing as planned.
enum class PlanPart { Whole, Counters };

// Runs the plan in the set-up's direction and checks the counters it leaves.
void planAndCheck(Resolved& resolved, const std::function<std::string(std::string_view)>& originOf,
                  PlanPart part = PlanPart::Whole)
{
    // The plan works in place on the resolved fields. The copy in asked has to be taken before it
    // runs, since planNotes compares what was asked with what the plan left.
    SynthFields& f = resolved.fields;
    const Chips::ChipRow& chip = *resolved.row;
    const SynthFields asked = f;
    try {
        // A chip without countersFromFrequency runs its whole frequency plan even when only the
        // counters are wanted, so callers needn't know which chips have the shorter way.
        if (resolved.fromDividers)
            chip.fromDividers(f);
        else if (part == PlanPart::Counters && chip.countersFromFrequency)
            chip.countersFromFrequency(f);
        else
            chip.fromFrequency(f);
    } catch (const PortIO::ConversionError& error) {
        // This message has no origin in front, because the plan combines several settings and the
        // failure can't be pinned on one of them here.
        throw SettingError(SettingError::Kind::Value,
                           "The frequency plan can't follow these settings: " +
                               std::string(error.what()));
    }
    // The words are built from the planned fields and decoded again, to learn how wide the chip
    // makes each counter. The counter texts themselves are what is checked, since a word would
    // hold an oversized counter already cut.
    const Latches latches = chip.build(f);
    // For a further output R isn't checked again: the plan for the earlier output passed this
    // check with the same reference and channel spacing.
    if (part == PlanPart::Whole) {
        const RegisterDecode::Register reference =
            RegisterDecode::decodeRegister(chip, latches.referenceLatch);
        checkCounter(resolved, reference, RegisterDecode::FieldName::RCounter, f.rCounter,
                     originOf(Key::r));
    }
    // B is checked before A, so when neither fits, the message is about B.
    const RegisterDecode::Register nCounter = RegisterDecode::decodeRegister(chip, latches.nLatch);
    checkCounter(resolved, nCounter, RegisterDecode::FieldName::BCounter, f.bCounter,
                 originOf(Key::b));
    checkCounter(resolved, nCounter, RegisterDecode::FieldName::ACounter, f.aCounter,
                 originOf(Key::a));
    // The notes are replaced, not added to, so a sweep's step doesn't carry the notes of the step
    // before. They are made only once the counters have passed.
    resolved.notes = Chips::planNotes(chip, asked, f, resolved.fromDividers, latches.nLatch);
}

// The origin withOutput's messages give every counter.
std::function<std::string(std::string_view)> planFor(const std::string& output)
{
    // The lambda holds a reference to the output text, so it must not outlive the caller's string.
    // withOutput and withNextOutput use it only within their own call.
    return [&output](std::string_view) { return "the frequency plan for " + output + " MHz"; };
}

} // namespace

namespace {

// "the chip on the board: adf4110, adf4111, ... or lmx2326", from the chip table.
std::string_view chipHelp()
{
    // Built once and kept for the program's life, because the function returns a view and keys()
    // stores that view in its list.
    static const std::string help = [] {
        std::vector<std::string> names;
        for (const Chips::ChipRow* row : Chips::all())
            if (row->synthesizer())
                names.emplace_back(row->name);
        std::string text = "the chip on the board: ";
        // The last name gets " or " and the ones between get a comma: three names a, b, c read "a,
        // b or c", and a single name stands alone.
        for (std::size_t i = 0; i < names.size(); ++i)
            text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
        return text;
    }();
    return help;
}

} // namespace

const std::vector<KeyInfo>& keys()
{
    // The link's forms, from the link table.
    static const std::string linkHelp = "the link to the board: " + LinkTable::help();
    // KeyInfo holds views, not strings, so each text put here must live as long as the list:
    // literals, or statics such as linkHelp. The order matters beyond the help, since
    // settingsFileText writes its lines in it.
    static const std::vector<KeyInfo> all{
        {Key::chip, "CHIP", chipHelp()},
        {Key::ref, "MHz", "reference frequency (\"Reference Frequency [MHz]\")"},
        {Key::channel, "kHz", "channel spacing (\"Channel Frequency [kHz]\")"},
        {Key::output, "MHz", "output frequency (\"Output Frequency [MHz]\")"},
        {Key::cpCurrent1, "0-7", "charge-pump current setting 1"},
        {Key::cpCurrent2, "0-7", "charge-pump current setting 2"},
        {Key::antiBacklash, "0-3", "anti-backlash width: 0 3.0 ns, 1 1.5 ns, 2 6.0 ns, 3 3.0 ns"},
        {Key::fastlock, "on|off", "\"Fastlock On\""},
        {Key::fastlockMode, "MODE", "fastlock mode: 1 or 2 (ADF4110 family), 1 to 4 (LMX2326)"},
        {Key::fastlockCount, "COUNT", "fastlock count (the LMX2326's time-out counter)"},
        {Key::prescaler, "8|16|32|64", "prescaler P (\"Prescalar Ratio\")"},
        {Key::r, "R", "reference counter R; with r, b or a the plan runs from the dividers"},
        {Key::b, "B", "B counter"},
        {Key::a, "A", "A counter"},
        {Key::link, "LINK", linkHelp},
        {Key::port, "PORT",
         "the parallel port: LPT1 (0x378), LPT2 (0x278) or a hexadecimal "
         "base address such as 0x3BC; the virtual board sits there too (a GPIO or FTDI link "
         "has no port address)"},
        {Key::pauseMs, "MS",
         "the pause before and after each clock pulse, in milliseconds: 10 "
         "as the board was designed for, down to 0 for a faster board, up to 100"},
    };
    return all;
}

// Field keys such as "fields.NAME" aren't in the list and give false; callers test them with
// isFieldKey.
bool isKey(std::string_view key)
{
    const auto& all = keys();
    return std::any_of(all.begin(), all.end(), [key](const KeyInfo& k) { return k.key == key; });
}

std::string fieldKey(std::string_view name)
{
    return std::string(fieldsTable) + "." + std::string(name);
}

// At least one character must follow the dot: "fields." has 7 characters and is refused,
// "fields.x" has 8 and passes. Testing the size first also keeps the index below within the key.
bool isFieldKey(std::string_view key)
{
    return key.size() > fieldsTable.size() + 1 && key.starts_with(fieldsTable) &&
           key[fieldsTable.size()] == '.';
}

// Call it only on a key that isFieldKey accepts: for one shorter than "fields." substr throws. The
// result is a view into the key and lives no longer than the key's characters.
std::string_view fieldName(std::string_view key)
{
    return key.substr(fieldsTable.size() + 1);
}

// The channel spacing isn't counted, although the plan from the frequencies uses it: it may stand
// beside r, b or a without a conflict.
bool isFrequencyInput(std::string_view key)
{
    return key == Key::ref || key == Key::output;
}

// The prescaler isn't counted either, since both directions need it; giving it alone doesn't
// switch the plan to the dividers.
bool isDividerInput(std::string_view key)
{
    return key == Key::r || key == Key::b || key == Key::a;
}

// The map's std::less<> lets a string_view be looked up without making a string. The pointer goes
// into the map and is good until that entry is erased or the Setup is gone.
const Value* Setup::find(std::string_view key) const
{
    const auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
}

// Text and origin are replaced together, so a later message names the place whose value is in
// force.
void Setup::set(std::string_view key, Value value)
{
    values.insert_or_assign(std::string(key), std::move(value));
}

Setup Setup::overriddenBy(const Setup& over) const
{
    // Example: a file gives r, b and a, and the command line gives output. The three dividers are
    // erased, the output is added, and a reference nobody gave takes the chip's start value in
    // resolve.
    Setup result = *this;
    const auto gives = [&over](bool (*of)(std::string_view)) {
        return std::any_of(over.values.begin(), over.values.end(),
                           [of](const auto& entry) { return of(entry.first); });
    };
    // When `over` gives inputs of both directions, both kinds are erased here and both come back
    // from `over` below; resolve then refuses the pair.
    if (gives(isFrequencyInput))
        std::erase_if(result.values, [](const auto& entry) { return isDividerInput(entry.first); });
    if (gives(isDividerInput))
        std::erase_if(result.values,
                      [](const auto& entry) { return isFrequencyInput(entry.first); });
    // A register field is named forgiving case and blanks: "MUXOUT CONTROL" over a file's
    // "Muxout control" replaces it, as the same key would.
    for (const auto& [key, value] : over.values)
        if (isFieldKey(key))
            std::erase_if(result.values,
                          [folded = Chips::foldedName(fieldName(key))](const auto& entry) {
                              return isFieldKey(entry.first) &&
                                     Chips::foldedName(fieldName(entry.first)) == folded;
                          });
    // Runs after the erasing, so that nothing `over` gives can be dropped by it.
    for (const auto& [key, value] : over.values)
        result.values.insert_or_assign(key, value);
    return result;
}

Resolved resolve(const Setup& setup)
{
    Resolved resolved;
    // The link, the port and the pause come first because they need no chip. One that isn't given
    // keeps the default that Resolved starts with.
    if (const Value* v = setup.find(Key::link)) {
        try {
            resolved.link = parseLinkChoice(v->text);
        } catch (const LinkChoiceError& error) {
            fail(*v, error.what());
        }
    }
    if (const Value* v = setup.find(Key::port))
        resolved.port = portAddress(*v);
    if (const Value* v = setup.find(Key::pauseMs)) {
        // Both ends are allowed: 0 and 100 pass, -1 and 101 are refused, each with its own
        // message.
        resolved.pauseMs = integer(*v);
        if (resolved.pauseMs < 0)
            fail(*v, "the pause can't be negative: give 0 to " + std::to_string(maxPauseMs) +
                         " milliseconds");
        if (resolved.pauseMs > maxPauseMs)
            fail(*v, std::to_string(resolved.pauseMs) +
                         " ms is longer than any pause the "
                         "board needs: give 0 to " +
                         std::to_string(maxPauseMs) + " milliseconds");
    }

    const Value* chip = setup.find(Key::chip);
    if (!chip) {
        // Without a chip only the link, the port and the pause may be set. The first other setting
        // in key order is named in the error; with none, the result goes back with no row, no plan
        // and no notes.
        for (const auto& [key, value] : setup.values)
            if (key != Key::link && key != Key::port && key != Key::pauseMs)
                throw SettingError(SettingError::Kind::Usage,
                                   value.origin +
                                       " sets a field of a chip's pages, but no chip "
                                       "is chosen: give the chip (" +
                                       Chips::synthesizerNameList() + ")");
        return resolved;
    }
    const Chips::ChipRow* row = Chips::find(chip->text);
    if (!row || !row->synthesizer())
        fail(*chip,
             "'" + chip->text + "' is not a chip of the list: " + Chips::synthesizerNameList());
    // The name is stored as the chip table spells it, not as it was given.
    resolved.chip = std::string(row->name);
    resolved.row = row;

    const std::string frequencyOrigins = originsOf(setup, isFrequencyInput);
    const std::string dividerOrigins = originsOf(setup, isDividerInput);
    if (!frequencyOrigins.empty() && !dividerOrigins.empty())
        throw SettingError(SettingError::Kind::Usage,
                           frequencyOrigins + " and " + dividerOrigins +
                               ": the frequencies (ref, output) and the dividers (r, b, a) are "
                               "two ways to the same counters; give one of them");
    // With neither frequencies nor dividers given this is false, and the plan runs from the chip's
    // start frequencies.
    resolved.fromDividers = !dividerOrigins.empty();
    resolved.outputGiven = setup.find(Key::output) != nullptr;

    // The "Program Chip" page and the prescaler first, as typed before leaving each field.
    SynthFields& f = resolved.fields;
    // The start values go in first and the loop overwrites only what was given, so a setting left
    // out keeps the chip's own.
    f = row->startFields();
    std::vector<std::pair<FieldChoice, std::string>> fieldOrigins; // each field set by name
    // The map gives the settings in key order, not in the order of the pages. That does no harm,
    // as each branch writes a field of its own and the plan runs after the loop. The chip, the
    // link, the port and the pause match no branch, having been read above.
    for (const auto& [key, value] : setup.values) {
        if (key == Key::ref || key == Key::channel || key == Key::output) {
            // Must come before outputRefusal, which gives nothing for a text that doesn't convert
            // and relies on the conversion to refuse it.
            checkFrequency(value);
            if (key == Key::output)
                if (const std::optional<std::string> refusal = outputRefusal(value.text))
                    fail(value, *refusal);
            (key == Key::ref       ? f.reference
             : key == Key::channel ? f.channel
                                   : f.output) = value.text;
        } else if (key == Key::prescaler) {
            f.prescaler = prescalerOf(*row, value);
        } else if (key == Key::cpCurrent1) {
            f.currentSetting1 = item(value, currentItems, "current settings");
        } else if (key == Key::cpCurrent2) {
            f.currentSetting2 = item(value, currentItems, "current settings");
        } else if (key == Key::antiBacklash) {
            // The one list setting stored as a number. The conversion can't fail, since item lets
            // only "0" to "3" through.
            f.antiBacklash =
                PortIO::strToInt(item(value, antiBacklashItems, "anti-backlash settings"));
        } else if (key == Key::fastlock) {
            f.fastlock = item(value, onOff, "fastlock settings") == "on";
        } else if (key == Key::fastlockMode) {
            // The list is the chip's own, so a mode that one chip takes may be refused for
            // another.
            f.fastlockMode = item(value, row->start.fastlockModes, "fastlock modes of the chip");
        } else if (key == Key::fastlockCount) {
            // Called for its check alone: the field holds the text as given, as the window's field
            // would.
            integer(value);
            f.fastlockCount = value.text;
        } else if (isFieldKey(key)) {
            FieldChoice choice = [&, &key = key, &value = value] {
                try {
                    return Chips::chooseField(*row, fieldName(key), value.text);
                } catch (const Chips::FieldError& error) {
                    fail(value, error.what());
                }
            }();
            // Two spellings of one field in one place ("Muxout control" and "muxout control"
            // in a file): neither can be taken over the other.
            for (const auto& [earlier, origin] : fieldOrigins)
                if (earlier.latch == choice.latch && earlier.name == choice.name)
                    throw SettingError(SettingError::Kind::Usage,
                                       origin + " and " + value.origin + " set the same field '" +
                                           Chips::fieldLabel(*row, choice) + "': give it once");
            // The choice is copied here before the next statement moves it away; the two can't
            // change places.
            fieldOrigins.emplace_back(choice, value.origin);
            Chips::addChoice(f.registerFields, std::move(choice));
        } else if (isDividerInput(key)) {
            integer(value);
            (key == Key::r ? f.rCounter : key == Key::b ? f.bCounter : f.aCounter) = value.text;
        }
    }

    // The plan runs last, with every field in place. The lambda names the culprit when a counter
    // doesn't fit: the user's own setting if there is one, otherwise the start value or the plan.
    // With only r given, a B that doesn't fit is thus blamed on the chip's start value.
    planAndCheck(resolved, [&](std::string_view key) {
        if (const Value* v = setup.find(key))
            return v->origin;
        return std::string(resolved.fromDividers ? "the chip's start value" : "the frequency plan");
    });
    return resolved;
}

// The base must have a chip, since planAndCheck follows its row. It is copied and left alone, so
// it can serve for many outputs and is intact after a throw.
Resolved withOutput(const Resolved& base, const std::string& output)
{
    if (const std::optional<std::string> refusal = outputRefusal(output))
        throw SettingError(SettingError::Kind::Value, *refusal);
    Resolved resolved = base;
    resolved.fields.output = output;
    // A set-up planned from the dividers changes direction here, and its R is planned anew from
    // the reference and the channel spacing.
    resolved.fromDividers = false;
    resolved.outputGiven = true;
    planAndCheck(resolved, planFor(output));
    return resolved;
}

Resolved withNextOutput(const Resolved& planned, const std::string& output)
{
    if (const std::optional<std::string> refusal = outputRefusal(output))
        throw SettingError(SettingError::Kind::Value, *refusal);
    // Unlike withOutput, this leaves fromDividers as it finds it: `planned` must already come from
    // the frequencies, or the plan would run from the dividers and the new output would have no
    // part in it.
    Resolved resolved = planned;
    resolved.fields.output = output;
    planAndCheck(resolved, planFor(output), PlanPart::Counters);
    return resolved;
}

std::optional<std::string> outputRefusal(const std::string& text)
{
    try {
        // "0" and "-5" go on to the refusal below, while "0.5" is accepted. A text that doesn't
        // convert leaves through the catch, so the caller must still convert it.
        if (FrequencyPlan::readFrequency(text) > 0)
            return std::nullopt;
    } catch (const PortIO::ConversionError&) {
        return std::nullopt;
    }
    return "'" + text + "' MHz" + Chips::readAsZero(text, "MHz") +
           " is no output a chip can make: give an output frequency above 0";
}

Setup settingsOf(const Resolved& resolved)
{
    Setup setup;
    // The origin is made to look like the command line's option, "--output" for output, so that an
    // error on resolving the result again reads like one about an option.
    const auto put = [&setup](std::string_view key, std::string text) {
        setup.set(key, Value{std::move(text), "--" + std::string(key)});
    };
    if (resolved.chip) {
        const SynthFields& f = resolved.fields;
        put(Key::chip, *resolved.chip);
        // Only the inputs of the plan's own direction are written. With both, resolve would refuse
        // the result as two ways to the same counters.
        if (!resolved.fromDividers) {
            put(Key::ref, f.reference);
            put(Key::output, f.output);
        }
        // The channel spacing is written for both directions, as it conflicts with neither.
        put(Key::channel, f.channel);
        put(Key::cpCurrent1, f.currentSetting1);
        put(Key::cpCurrent2, f.currentSetting2);
        put(Key::antiBacklash, std::to_string(f.antiBacklash));
        put(Key::fastlock, f.fastlock ? "on" : "off");
        put(Key::fastlockMode, f.fastlockMode);
        put(Key::fastlockCount, f.fastlockCount);
        put(Key::prescaler, f.prescaler);
        // The field is written under its label and with its number, even when it was given by one
        // of its meanings.
        for (const FieldChoice& choice : f.registerFields)
            put(fieldKey(Chips::fieldLabel(*resolved.row, choice)), std::to_string(choice.value));
        if (resolved.fromDividers) {
            put(Key::r, f.rCounter);
            put(Key::b, f.bCounter);
            put(Key::a, f.aCounter);
        }
    }
    // Written with or without a chip, since these three stand on their own.
    put(Key::link, linkChoiceText(resolved.link));
    put(Key::port, portText(resolved.port));
    put(Key::pauseMs, std::to_string(resolved.pauseMs));
    return setup;
}

// The reverse of portAddress, which reads each of the three forms back to the same address.
std::string portText(std::int32_t address)
{
    if (address == lpt1Address)
        return "LPT1";
    if (address == lpt2Address)
        return "LPT2";
    return "0x" + hexAddressText(address);
}

} // namespace Settings
