#include "settings/Settings.h"

#include "chips/FrequencyPlan.h"
#include "convert/PortAddress.h"
#include "convert/PortIO.h"
#include "sim/RegisterDecode.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <utility>

namespace Settings {

namespace {

const std::vector<std::string> prescalerItems{"8", "16", "32", "64"};
const std::vector<std::string> currentItems{"0", "1", "2", "3", "4", "5", "6", "7"};
// The anti-backlash list's items carry their index in brackets: "3.0ns [0]" to "3.0ns [3]".
const std::vector<std::string> antiBacklashItems{"0", "1", "2", "3"};
const std::vector<std::string> onOff{"on", "off"};

[[noreturn]] void fail(const Value& value, const std::string& problem)
{
    throw SettingError(SettingError::Kind::Value, value.origin + ": " + problem);
}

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
    const auto found = std::find(items.begin(), items.end(), value.text);
    if (found == items.end())
        fail(value,
             "'" + value.text + "' is not one of the " + std::string(what) + " " + joined(items));
    return *found;
}

// The window's conversions, with the setting's origin in front of their messages.
void checkFrequency(const Value& value)
{
    try {
        FrequencyPlan::readFrequency(value.text);
    } catch (const PortIO::ConversionError& error) {
        fail(value, error.what());
    }
}

std::int32_t integer(const Value& value)
{
    try {
        return PortIO::strToInt(value.text);
    } catch (const PortIO::ConversionError& error) {
        fail(value, error.what());
    }
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// LPT1, LPT2 (either case), or a hexadecimal base address with or without "0x", read by the
// port dialog's rule.
std::int32_t portAddress(const Value& value)
{
    const std::string lower = lowerCase(value.text);
    if (lower == "lpt1")
        return lpt1Address;
    if (lower == "lpt2")
        return lpt2Address;
    const std::string hex = lower.starts_with("0x") ? value.text.substr(2) : value.text;
    std::int32_t address = 0;
    try {
        address = readHexAddress(hex);
    } catch (const PortIO::ConversionError& error) {
        fail(value, std::string(error.what()) +
                        ": give LPT1, LPT2 or a hexadecimal base address such as 0x3BC");
    }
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
    int width = 0;
    for (const RegisterDecode::Field& f : reg.fields)
        if (f.name == field)
            width = f.width;
    const std::int64_t most = (std::int64_t{1} << width) - 1;
    const std::int64_t value = PortIO::safeStrToInt(text);
    if (value >= 0 && value <= most)
        return;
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
    SynthFields& f = resolved.fields;
    try {
        if (resolved.fromDividers)
            ChipFamily::calcFromDividers(resolved.family, f);
        else if (part == PlanPart::Counters)
            FrequencyPlan::calcCountersFromFreq(f);
        else
            ChipFamily::calcFromFrequency(resolved.family, f);
    } catch (const PortIO::ConversionError& error) {
        throw SettingError(SettingError::Kind::Value,
                           "The frequency plan can't follow these settings: " +
                               std::string(error.what()));
    }
    const Latches latches = ChipFamily::buildLatches(resolved.family, f);
    if (part == PlanPart::Whole) {
        const RegisterDecode::Register reference =
            RegisterDecode::decodeRegister(latches.referenceLatch);
        checkCounter(resolved, reference, RegisterDecode::FieldName::RCounter, f.edtAdvRefDivision,
                     originOf(Key::r));
    }
    const RegisterDecode::Register nCounter = RegisterDecode::decodeRegister(latches.nLatch);
    checkCounter(resolved, nCounter, RegisterDecode::FieldName::BCounter, f.edtAdvTotalDivide,
                 originOf(Key::b));
    checkCounter(resolved, nCounter, RegisterDecode::FieldName::ACounter, f.edAdvNumDivide,
                 originOf(Key::a));
}

// The origin withOutput's messages give every counter.
std::function<std::string(std::string_view)> planFor(const std::string& output)
{
    return [&output](std::string_view) { return "the frequency plan for " + output + " MHz"; };
}

} // namespace

const std::vector<KeyInfo>& keys()
{
    static const std::vector<KeyInfo> all{
        {Key::chip, "CHIP",
         "the chip on the board: adf4110, adf4111, adf4112, adf4113, trf3270 "
         "or lmx2326"},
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
        {Key::link, "LINK",
         "the link to the board: parport (the parallel port, the default), virtual (a virtual "
         "demo board), gpio:CHIP:strobe=N,d0=N,d5=N (Linux GPIO lines) or "
         "ftdi[:VID:PID][:SERIAL]:strobe=N,d0=N,d5=N (an FTDI chip's bit-bang pins 0-7); '!' "
         "before N inverts a line, for example gpio:gpiochip0:strobe=17,d0=27,d5=22"},
        {Key::port, "PORT",
         "the parallel port: LPT1 (0x378), LPT2 (0x278) or a hexadecimal "
         "base address such as 0x3BC; the virtual board sits there too (a GPIO or FTDI link "
         "has no port address)"},
        {Key::pauseMs, "MS",
         "the pause before and after each clock pulse, in milliseconds: 10 "
         "as the board was designed for, down to 0 for a faster board"},
    };
    return all;
}

bool isKey(std::string_view key)
{
    const auto& all = keys();
    return std::any_of(all.begin(), all.end(), [key](const KeyInfo& k) { return k.key == key; });
}

bool isFrequencyInput(std::string_view key)
{
    return key == Key::ref || key == Key::output;
}

bool isDividerInput(std::string_view key)
{
    return key == Key::r || key == Key::b || key == Key::a;
}

const std::vector<ChipName>& chipNames()
{
    static const std::vector<ChipName> names{{"adf4110", 0}, {"adf4111", 0}, {"adf4112", 0},
                                             {"adf4113", 0}, {"trf3270", 2}, {"lmx2326", 1}};
    return names;
}

std::string chipNameList()
{
    std::string text;
    for (const ChipName& chip : chipNames())
        text += (text.empty() ? "" : ", ") + std::string(chip.name);
    return text;
}

const Value* Setup::find(std::string_view key) const
{
    const auto it = values.find(key);
    return it == values.end() ? nullptr : &it->second;
}

void Setup::set(std::string_view key, Value value)
{
    values.insert_or_assign(std::string(key), std::move(value));
}

Setup Setup::overriddenBy(const Setup& over) const
{
    Setup result = *this;
    const auto gives = [&over](bool (*of)(std::string_view)) {
        return std::any_of(over.values.begin(), over.values.end(),
                           [of](const auto& entry) { return of(entry.first); });
    };
    if (gives(isFrequencyInput))
        std::erase_if(result.values, [](const auto& entry) { return isDividerInput(entry.first); });
    if (gives(isDividerInput))
        std::erase_if(result.values,
                      [](const auto& entry) { return isFrequencyInput(entry.first); });
    for (const auto& [key, value] : over.values)
        result.values.insert_or_assign(key, value);
    return result;
}

Resolved resolve(const Setup& setup)
{
    Resolved resolved;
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
        resolved.pauseMs = integer(*v);
        if (resolved.pauseMs < 0)
            fail(*v, "the pause can't be negative: give 0 or more milliseconds");
    }

    const Value* chip = setup.find(Key::chip);
    if (!chip) {
        for (const auto& [key, value] : setup.values)
            if (key != Key::link && key != Key::port && key != Key::pauseMs)
                throw SettingError(SettingError::Kind::Usage,
                                   value.origin +
                                       " sets a field of a chip's pages, but no chip "
                                       "is chosen: give the chip (" +
                                       chipNameList() + ")");
        return resolved;
    }
    const auto& names = chipNames();
    const auto named = std::find_if(names.begin(), names.end(), [chip](const ChipName& c) {
        return c.name == lowerCase(chip->text);
    });
    if (named == names.end())
        fail(*chip, "'" + chip->text + "' is not a chip of the list: " + chipNameList());
    resolved.chip = std::string(named->name);
    resolved.chipIndex = named->chipIndex;
    resolved.family = ChipFamily::familyOf(named->chipIndex);

    const std::string frequencyOrigins = originsOf(setup, isFrequencyInput);
    const std::string dividerOrigins = originsOf(setup, isDividerInput);
    if (!frequencyOrigins.empty() && !dividerOrigins.empty())
        throw SettingError(SettingError::Kind::Usage,
                           frequencyOrigins + " and " + dividerOrigins +
                               ": the frequencies (ref, output) and the dividers (r, b, a) are "
                               "two ways to the same counters; give one of them");
    resolved.fromDividers = !dividerOrigins.empty();
    resolved.outputGiven = setup.find(Key::output) != nullptr;

    // The "Program Chip" page and the prescaler first, as typed before leaving each field.
    SynthFields& f = resolved.fields;
    f = ChipFamily::startFields(resolved.family);
    const ChipFamily::SynthSetup& family = ChipFamily::synthSetup(resolved.family);
    for (const auto& [key, value] : setup.values) {
        if (key == Key::ref || key == Key::channel || key == Key::output) {
            checkFrequency(value);
            (key == Key::ref       ? f.edtBasicRefFreq
             : key == Key::channel ? f.edtBasicChanFreq
                                   : f.edtBasicOutputFreq) = value.text;
        } else if (key == Key::prescaler) {
            f.cboAdvPresRatio = item(value, prescalerItems, "prescaler's items");
        } else if (key == Key::cpCurrent1) {
            f.cboBasicCPCurrent1 = item(value, currentItems, "current settings");
        } else if (key == Key::cpCurrent2) {
            f.cboBasicCPCurrent2 = item(value, currentItems, "current settings");
        } else if (key == Key::antiBacklash) {
            f.cboBasicAntiBackSlash =
                PortIO::strToInt(item(value, antiBacklashItems, "anti-backlash settings"));
        } else if (key == Key::fastlock) {
            f.chkBasicFastlock = item(value, onOff, "fastlock settings") == "on";
        } else if (key == Key::fastlockMode) {
            f.cboFastlockMode = item(value, family.fastlockModes, "fastlock modes of the chip");
        } else if (key == Key::fastlockCount) {
            integer(value);
            f.edtBasicFastlockCount = value.text;
        } else if (isDividerInput(key)) {
            integer(value);
            (key == Key::r   ? f.edtAdvRefDivision
             : key == Key::b ? f.edtAdvTotalDivide
                             : f.edAdvNumDivide) = value.text;
        }
    }

    planAndCheck(resolved, [&](std::string_view key) {
        if (const Value* v = setup.find(key))
            return v->origin;
        return std::string(resolved.fromDividers ? "the chip's start value" : "the frequency plan");
    });
    return resolved;
}

Resolved withOutput(const Resolved& base, const std::string& output)
{
    Resolved resolved = base;
    resolved.fields.edtBasicOutputFreq = output;
    resolved.fromDividers = false;
    resolved.outputGiven = true;
    planAndCheck(resolved, planFor(output));
    return resolved;
}

Resolved withNextOutput(const Resolved& planned, const std::string& output)
{
    Resolved resolved = planned;
    resolved.fields.edtBasicOutputFreq = output;
    planAndCheck(resolved, planFor(output), PlanPart::Counters);
    return resolved;
}

Setup settingsOf(const Resolved& resolved)
{
    Setup setup;
    const auto put = [&setup](std::string_view key, std::string text) {
        setup.set(key, Value{std::move(text), "--" + std::string(key)});
    };
    if (resolved.chip) {
        const SynthFields& f = resolved.fields;
        put(Key::chip, *resolved.chip);
        if (!resolved.fromDividers) {
            put(Key::ref, f.edtBasicRefFreq);
            put(Key::output, f.edtBasicOutputFreq);
        }
        put(Key::channel, f.edtBasicChanFreq);
        put(Key::cpCurrent1, f.cboBasicCPCurrent1);
        put(Key::cpCurrent2, f.cboBasicCPCurrent2);
        put(Key::antiBacklash, std::to_string(f.cboBasicAntiBackSlash));
        put(Key::fastlock, f.chkBasicFastlock ? "on" : "off");
        put(Key::fastlockMode, f.cboFastlockMode);
        put(Key::fastlockCount, f.edtBasicFastlockCount);
        put(Key::prescaler, f.cboAdvPresRatio);
        if (resolved.fromDividers) {
            put(Key::r, f.edtAdvRefDivision);
            put(Key::b, f.edtAdvTotalDivide);
            put(Key::a, f.edAdvNumDivide);
        }
    }
    put(Key::link, linkChoiceText(resolved.link));
    put(Key::port, portText(resolved.port));
    put(Key::pauseMs, std::to_string(resolved.pauseMs));
    return setup;
}

std::string portText(std::int32_t address)
{
    if (address == lpt1Address)
        return "LPT1";
    if (address == lpt2Address)
        return "LPT2";
    return "0x" + hexAddressText(address);
}

} // namespace Settings
