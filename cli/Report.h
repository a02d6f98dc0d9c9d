#pragma once

#include "settings/Settings.h"
#include "sim/RegisterDecode.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class VirtualBoard;

// What the command line prints about words: each word in hex and binary with its fields
// decoded by the chip's register map (the meanings the virtual board shows), the dividers,
// the frequencies and the lock warnings; as text or as JSON.
namespace Report {

// What a chip makes of a setting's words with the setting's reference: the dividers, the
// frequencies and the lock warnings, which settingText and settingJson show and the server's
// REGister:WARNings? answers.
RegisterDecode::Synthesis settingSynthesis(const Settings::Resolved& setting,
                                           const std::vector<std::string>& words);
// The words of a setting: the dividers, the frequencies for the setting's reference, each of
// the three words, and the warnings.
std::string settingText(const Settings::Resolved& setting, const std::vector<std::string>& words);
nlohmann::json settingJson(const Settings::Resolved& setting,
                           const std::vector<std::string>& words);

// A frequency text as the window's conversion reads it ("4000.000", "761.25"), in MHz: a JSON
// number equal to the value the text shows.
nlohmann::json frequencyJson(const std::string& text);
// A setting's text (Settings::settingsOf) as JSON, typed by its key as the settings file types
// it: chip, link and port texts, fastlock true or false, the frequencies (ref, channel, output)
// numbers, every other setting and each register field an integer.
nlohmann::json settingJson(std::string_view key, const std::string& text);

// Each function that reads words is told the chip whose words they are (its row of the chip
// table); nullptr where nothing says it (custom words, a capture decoded without --chip), and
// each word is then read as the chip its length suggests.

// The register a word of the chip sets (the chip its length suggests for nullptr).
RegisterDecode::Register decode(const Chips::ChipRow* chip, const std::string& word);

// One word: its hex and binary forms and its fields.
std::string wordText(const Chips::ChipRow* chip, const std::string& word);
nlohmann::json wordJson(const Chips::ChipRow* chip, const std::string& word);
// One line for a word as it is sent: "N counter latch  200301  001000000000001100000001".
std::string wordLine(const Chips::ChipRow* chip, const std::string& word);

// What a chip that took these words holds at the end, with the dividers, frequencies (for the
// reference oscillator) and warnings.
// `intro` opens the text ("The virtual board received 3 words").
// A board that took more words than it keeps passes the registers it holds (`boardRegisters`) and the
// number it took (`received`), so that what it holds isn't read from the words kept alone.
std::string receivedText(const std::string& intro, const Chips::ChipRow* chip,
                         const std::vector<std::string>& words, double referenceMHz, bool listWords,
                         const RegisterDecode::ChipRegisters* boardRegisters = nullptr);
// With listWords, every word with its fields; otherwise only their number.
nlohmann::json receivedJson(const Chips::ChipRow* chip, const std::vector<std::string>& words,
                            double referenceMHz, bool listWords,
                            const RegisterDecode::ChipRegisters* boardRegisters = nullptr,
                            std::optional<std::size_t> received = std::nullopt);

// What differs between two register sets, field by field by name, for each latch the chip
// holds after each set: "Function latch: Muxout control 1 (digital lock detect) -> 4 (R divider
// output)". `nameA` and `nameB` name the sets in the text.
std::string differences(const Chips::ChipRow* chip, const std::vector<std::string>& a,
                        const std::vector<std::string>& b, const std::string& nameA,
                        const std::string& nameB);

} // namespace Report
