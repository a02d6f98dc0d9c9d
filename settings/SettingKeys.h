#pragma once

#include <string>
#include <string_view>
#include <vector>

// The names of the settings (settings/Settings.h) and what a user reads about each, in a header
// of their own for what only names them (the command line's options, cli/CommandOptions.cpp),
// without the settings' values, the link choice or the port addresses.
namespace Settings {

namespace Key {
inline constexpr std::string_view chip = "chip";
inline constexpr std::string_view ref = "ref";
inline constexpr std::string_view channel = "channel";
inline constexpr std::string_view output = "output";
inline constexpr std::string_view prescaler = "prescaler";
inline constexpr std::string_view r = "r";
inline constexpr std::string_view b = "b";
inline constexpr std::string_view a = "a";
inline constexpr std::string_view cpCurrent1 = "cp-current1";
inline constexpr std::string_view cpCurrent2 = "cp-current2";
inline constexpr std::string_view antiBacklash = "anti-backlash";
inline constexpr std::string_view fastlock = "fastlock";
inline constexpr std::string_view fastlockMode = "fastlock-mode";
inline constexpr std::string_view fastlockCount = "fastlock-count";
inline constexpr std::string_view link = "link";
inline constexpr std::string_view port = "port";
inline constexpr std::string_view pauseMs = "pause-ms";
} // namespace Key

// The longest pause the settings take, in milliseconds: ten times the board's. A run stops for
// Ctrl+C between two words, and a 24-bit word takes 48 pauses, so that even at this pause a run
// stops within 5 s; a pause of hours would keep one word on the wires for days.
inline constexpr int maxPauseMs = 100;

// The register fields set by name: the key "fields.NAME" (the settings file's [fields] table,
// the command line's --field NAME=VALUE), its value a number or one of the field's meanings.
inline constexpr std::string_view fieldsTable = "fields";
std::string fieldKey(std::string_view fieldName);
bool isFieldKey(std::string_view key);
std::string_view fieldName(std::string_view key); // of a field key

// What a setting is and holds: its key, and what a user reads about it (--help, the file).
struct KeyInfo {
    std::string_view key;
    std::string_view valueName; // "MHz", "0-7", "on|off"
    std::string_view help;
};
// Every setting, in the order of the window's pages: the chip, the "Program Chip" page, the
// "Program Chip - Division" page, then the link, the port and the pause.
const std::vector<KeyInfo>& keys();
bool isKey(std::string_view key);

// The two ways the plan runs: from the frequencies (the "Program Chip" page) to R, B and A, or
// from the dividers (the "Program Chip - Division" page) to the frequencies. A set-up gives
// the inputs of one of them.
bool isFrequencyInput(std::string_view key); // ref, output
bool isDividerInput(std::string_view key);   // r, b, a

} // namespace Settings
