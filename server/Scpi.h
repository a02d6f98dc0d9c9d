#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The language of the server: SCPI program messages as IEEE 488.2 lays them out. A line holds
// program units separated by ';'; each unit is a header ("*IDN?", ":SOUR:FREQ",
// "freq:cw?") and its parameters, separated by ','. This file reads lines into units and
// matches headers against patterns such as "[SOURce:]FREQuency[:CW]"; what the commands do is
// the instrument's (server/Instrument).
namespace Scpi {

// The standard error numbers the server reports, with their standard texts.
namespace Code {
inline constexpr int commandError = -100;
inline constexpr int invalidCharacter = -101;
inline constexpr int syntaxError = -102;
inline constexpr int dataTypeError = -104;
inline constexpr int parameterNotAllowed = -108;
inline constexpr int missingParameter = -109;
inline constexpr int undefinedHeader = -113;
inline constexpr int numericDataError = -120;
inline constexpr int exponentTooLarge = -123;
inline constexpr int tooManyDigits = -124;
inline constexpr int invalidSuffix = -131;
inline constexpr int suffixNotAllowed = -138;
inline constexpr int invalidCharacterData = -141;
inline constexpr int invalidStringData = -151;
inline constexpr int executionError = -200;
inline constexpr int commandProtected = -203;
inline constexpr int settingsConflict = -221;
inline constexpr int dataOutOfRange = -222;
inline constexpr int illegalParameterValue = -224;
inline constexpr int hardwareError = -240;
inline constexpr int hardwareMissing = -241;
inline constexpr int selfTestFailed = -330;
inline constexpr int queueOverflow = -350;
inline constexpr int inputBufferOverrun = -363;
} // namespace Code

// The standard text of an error number ("Data out of range"); "Error" for one not listed.
std::string_view standardText(int code);

// An error of the standard numbers, with what went wrong in the user's terms: the queue reads
// it back as -222,"Data out of range; 9000.000 MHz is outside the adf4113's input range, ...".
class Error : public std::runtime_error {
public:
    Error(int errorCode, const std::string& what);
    int code;
    std::string detail;
};

// The entry SYSTem:ERRor? answers: -222,"Data out of range; ...", quotes inside doubled.
std::string errorEntry(int code, std::string_view detail);

// A piece of user text fit to be quoted in a message: at most 40 characters, bytes that
// don't print as \xNN.
std::string quoted(std::string_view text);

// A parameter as written.
struct Parameter {
    enum class Kind {
        Number, // decimal (with its suffix) or #H/#Q/#B
        String, // '...' or "..."
        Word,   // character data: MIN, MAX, DEF, ON, a board's name
    };
    Kind kind = Kind::Number;
    double number = 0;
    bool nonDecimal = false; // #H, #Q or #B: a whole number
    std::string suffix;      // a number's unit, in upper case ("MHZ"); empty for none
    std::string text;        // the string's contents, or the word in upper case; for a number
                             // its text as written
};

// One program unit.
struct Unit {
    bool common = false;                // "*IDN?": a common command
    bool rooted = false;                // written with a leading ':'
    std::vector<std::string> mnemonics; // in upper case; for a common command "*IDN"
    bool query = false;
    std::vector<Parameter> parameters;
    std::string header; // as written, for the messages
};

// The longest line the server reads: 64 KiB, the end of line not counted.
inline constexpr std::size_t maxLineLength = std::size_t{64} * 1024;

// The units of a line, each as its text (the final '\n' and a '\r' before it already gone).
// Raises Error for a byte that is no character of the language (-101), or a string that isn't
// closed (-151). Empty units (a ';' at the end) are left out.
std::vector<std::string> splitUnits(std::string_view line);

// Reads one unit. Raises Error: -102 for what breaks the syntax, -123 and -124 for numbers
// that can't be read, -151 for a string.
Unit parseUnit(std::string_view text);

// A header pattern: "[SOURce:]FREQuency[:CW]", "SYSTem:ERRor[:NEXT]", "*IDN". A part in
// brackets may be left out; each part is written in its long form with the short form in upper
// case, and matches either form, in any case.
bool matches(std::string_view pattern, std::span<const std::string> mnemonics);

// The multiplier of a unit suffix for a quantity whose unit is `unit` ("HZ", "S"): "MHZ"
// 1e6 (SCPI reads MHZ as mega), "KHZ" 1e3, "MS" 1e-3; nothing for a suffix of another unit.
std::optional<double> suffixMultiplier(std::string_view unit, std::string_view suffix);

} // namespace Scpi
