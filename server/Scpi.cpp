/*
 * Turns a line of text into commands in two passes and decides whether a command's header fits a
 * pattern. splitUnits cuts the line at the semicolons outside strings and refuses bytes that don't
 * belong; parseUnit then reads one piece, header first, and hands its parameters to parameterOf,
 * which picks a reader by the first character. matches expands a pattern into parts and tries them
 * on the mnemonics that parseUnit put in upper case. Failures leave as Error, whose text
 * errorEntry builds from the number's standard text and a detail. Nothing is kept between calls.
 */
#include "server/Scpi.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Scpi {

namespace {

// The cast is needed because std::isalpha is undefined for negative values other than EOF, and a
// byte above ASCII may be negative as a char.
bool isLetter(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}
char upper(char c)
{
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
std::string upperCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = upper(c);
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The parameters of a unit split at the commas outside strings.
std::vector<std::string_view> splitParameters(std::string_view text)
{
    std::vector<std::string_view> parts;
    // Holds the quote that opened the current string, 0 outside strings, so a ' inside "..." is
    // plain text. A doubled quote closes the string and opens it again at once, which splits
    // nothing.
    char quote = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ',') {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // What follows the last comma is pushed even when empty, so there is always at least one part:
    // "1," gives "1" and an empty one, which parseUnit refuses.
    parts.push_back(text.substr(start));
    return parts;
}

// text must begin with its quote, as parameterOf has checked. The same character has to end it,
// while the other kind may stand inside: 'it''s' gives it's.
Parameter stringParameter(std::string_view text)
{
    const char quote = text.front();
    Parameter p;
    p.kind = Parameter::Kind::String;
    std::size_t i = 1;
    for (;; ++i) {
        if (i >= text.size())
            throw Error(Code::invalidStringData, "the string " + quoted(text) +
                                                     " is not closed: end it with " +
                                                     std::string(1, quote));
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                p.text += quote; // a doubled quote stands for one
                ++i;
                continue;
            }
            break;
        }
        p.text += text[i];
    }
    if (i + 1 != text.size())
        throw Error(Code::syntaxError, "something follows the string " + quoted(text) +
                                           ": separate parameters with ','");
    return p;
}

// Reads the digits by hand in the base that the letter after '#' names, and takes no suffix after
// them. "#h1f" becomes 1 * 16 + 15 = 31.
Parameter nonDecimalParameter(std::string_view text)
{
    const std::string all = upperCase(text);
    int base = 0;
    if (all.size() >= 2 && all[1] == 'H')
        base = 16;
    else if (all.size() >= 2 && all[1] == 'Q')
        base = 8;
    else if (all.size() >= 2 && all[1] == 'B')
        base = 2;
    const std::string digits = all.size() >= 2 ? all.substr(2) : std::string();
    if (base == 0 || digits.empty())
        throw Error(Code::syntaxError, quoted(text) + " is no number: write #H1F, #Q17 or #B101");
    double value = 0;
    for (const char c : digits) {
        // 99 marks a character that is no hexadecimal digit. It is above all three bases, so the
        // one comparison below refuses it along with an 8 in #Q.
        const int digit = isDigit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
        if (digit >= base)
            throw Error(Code::syntaxError, quoted(text) + " has a digit its base hasn't");
        value = value * base + digit;
        // Checked after each digit, so the value can't grow far. The bound lies below 2^53, up to
        // which a double holds whole numbers exactly.
        if (value > 1e15)
            throw Error(Code::tooManyDigits, quoted(text) + " has too many digits");
    }
    Parameter p;
    p.number = value;
    p.nonDecimal = true;
    p.text = std::string(text);
    return p;
}

// The most digits a decimal number may have: IEEE 488.2 lets a device refuse more than 255.
constexpr std::size_t maxDigits = 255;

// Checks the form by hand before strtod sees it, so that other things strtod would take, such as
// "inf" or "0x1F", don't get through. i ends up behind the number and the rest is its suffix:
// "2.5e3 kHz" gives 2500 and "KHZ".
Parameter decimalParameter(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Counts the digits on both sides of the point, leading zeros included. ".5" and "5." pass
    // with one digit; "+" and "." fail with none.
    std::size_t digits = 0;
    while (i < text.size() && isDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        throw Error(Code::syntaxError, quoted(text) + " is no number");
    if (digits > maxDigits)
        throw Error(Code::tooManyDigits, "a number of " + std::to_string(digits) +
                                             " digits: give at most " + std::to_string(maxDigits));
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-'))
            ++j;
        const std::size_t first = j;
        while (j < text.size() && isDigit(text[j]))
            ++j;
        // An "E" with no exponent after it is the start of a suffix ("1 EHZ" is no unit, but
        // that is the suffix's to say).
        if (j > first)
            i = j;
    }
    const std::string number(text.substr(0, i));
    // strtod sets errno on a range error but doesn't clear it otherwise, so an older value would
    // be taken for one.
    errno = 0;
    const double value = std::strtod(number.c_str(), nullptr);
    if (errno == ERANGE || !std::isfinite(value)) {
        // ERANGE comes at both ends of the range: 1e400 gives infinity and raises, while 1e-400
        // gives a value at or near 0 and goes on.
        if (std::fabs(value) > 1 || !std::isfinite(value))
            throw Error(Code::exponentTooLarge, quoted(number) + " is too large to be read");
    }
    std::string_view rest = trimmed(text.substr(i));
    Parameter p;
    // A number too small for a double is read as 0. errno still holds strtod's result here.
    p.number = errno == ERANGE ? 0.0 : value;
    p.text = number;
    if (!rest.empty()) {
        for (const char c : rest)
            if (!isLetter(c) && c != '/')
                throw Error(Code::syntaxError,
                            quoted(text) + " is no number: a number may be followed only by "
                                           "its unit (MHZ, KHZ, MS)");
        p.suffix = upperCase(rest);
    }
    return p;
}

Parameter wordParameter(std::string_view text)
{
    for (const char c : text)
        if (!isLetter(c) && !isDigit(c) && c != '_')
            throw Error(Code::syntaxError, quoted(text) +
                                               " is no word: put a text with other characters "
                                               "than letters, digits and '_' in quotes");
    Parameter p;
    p.kind = Parameter::Kind::Word;
    p.text = upperCase(text);
    return p;
}

// The first character alone picks the reader, which then answers for the rest. text must be
// trimmed and not empty, as parseUnit makes sure before it calls.
Parameter parameterOf(std::string_view text)
{
    const char first = text.front();
    if (first == '"' || first == '\'')
        return stringParameter(text);
    if (first == '#')
        return nonDecimalParameter(text);
    if (isDigit(first) || first == '+' || first == '-' || first == '.')
        return decimalParameter(text);
    if (isLetter(first))
        return wordParameter(text);
    throw Error(Code::syntaxError, quoted(text) + " is no parameter: give a number, a word or "
                                                  "a text in quotes");
}

// "FREQuency" matches "FREQ" and "FREQUENCY", in any case.
bool mnemonicMatches(std::string_view part, std::string_view mnemonic)
{
    // The short form is whatever in the pattern is no lower-case letter, so digits and the '*' of
    // "*IDN" belong to it. A length in between, such as FREQU, matches neither form. mnemonic must
    // already be in upper case.
    std::string shortForm;
    for (const char c : part)
        if (!std::islower(static_cast<unsigned char>(c)))
            shortForm += c;
    return mnemonic == shortForm || mnemonic == upperCase(part);
}

struct Node {
    std::string_view part;
    bool optional;
};

std::vector<Node> nodesOf(std::string_view pattern)
{
    // Runs outside brackets and runs inside them, each cut at its colons.
    std::vector<Node> nodes;
    // Goes run by run: "[SOURce:]FREQuency[:CW]" has the runs "SOURce:", "FREQuency" and ":CW",
    // which give SOURce (optional), FREQuency and CW (optional).
    std::size_t i = 0;
    while (i < pattern.size()) {
        const bool optional = pattern[i] == '[';
        const std::size_t start = optional ? i + 1 : i;
        const std::size_t end = optional ? pattern.find(']', start) : pattern.find('[', start);
        const std::string_view run = pattern.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::size_t from = 0;
        while (from <= run.size()) {
            const std::size_t colon = run.find(':', from);
            const std::size_t to = colon == std::string_view::npos ? run.size() : colon;
            if (to > from)
                nodes.push_back({run.substr(from, to - from), optional});
            from = to + 1;
        }
        if (end == std::string_view::npos)
            break;
        // Steps over a ']' but stays on a '[', which the next round has to see to know that its
        // run is optional.
        i = optional ? end + 1 : end;
    }
    return nodes;
}

// Tries the first part on the first mnemonic and, if that or the remainder fails, leaves the part
// out when it is optional. Both lists must run out together: for FREQ alone, SOURce is skipped,
// FREQuency taken and CW skipped.
bool matchFrom(std::span<const Node> nodes, std::span<const std::string> mnemonics)
{
    if (nodes.empty())
        return mnemonics.empty();
    if (!mnemonics.empty() && mnemonicMatches(nodes.front().part, mnemonics.front()) &&
        matchFrom(nodes.subspan(1), mnemonics.subspan(1)))
        return true;
    return nodes.front().optional && matchFrom(nodes.subspan(1), mnemonics);
}

} // namespace

std::string_view standardText(int code)
{
    switch (code) {
    case 0:
        return "No error";
    case Code::commandError:
        return "Command error";
    case Code::invalidCharacter:
        return "Invalid character";
    case Code::syntaxError:
        return "Syntax error";
    case Code::dataTypeError:
        return "Data type error";
    case Code::parameterNotAllowed:
        return "Parameter not allowed";
    case Code::missingParameter:
        return "Missing parameter";
    case Code::undefinedHeader:
        return "Undefined header";
    case Code::numericDataError:
        return "Numeric data error";
    case Code::exponentTooLarge:
        return "Exponent too large";
    case Code::tooManyDigits:
        return "Too many digits";
    case Code::invalidSuffix:
        return "Invalid suffix";
    case Code::suffixNotAllowed:
        return "Suffix not allowed";
    case Code::invalidCharacterData:
        return "Invalid character data";
    case Code::invalidStringData:
        return "Invalid string data";
    case Code::executionError:
        return "Execution error";
    case Code::commandProtected:
        return "Command protected";
    case Code::settingsConflict:
        return "Settings conflict";
    case Code::dataOutOfRange:
        return "Data out of range";
    case Code::illegalParameterValue:
        return "Illegal parameter value";
    case Code::hardwareError:
        return "Hardware error";
    case Code::hardwareMissing:
        return "Hardware missing";
    case Code::selfTestFailed:
        return "Self-test failed";
    case Code::queueOverflow:
        return "Queue overflow";
    case Code::inputBufferOverrun:
        return "Input buffer overrun";
    default:
        return "Error";
    }
}

// what() gives the whole entry while detail keeps only the message, so a caller can use either
// without taking text apart.
Error::Error(int errorCode, const std::string& what)
    : std::runtime_error(errorEntry(errorCode, what)), code(errorCode), detail(what)
{
}

std::string errorEntry(int code, std::string_view detail)
{
    std::string text(standardText(code));
    if (!detail.empty())
        text += "; " + std::string(detail);
    // The text is one quoted string on one line, so quotes are doubled and line ends become
    // blanks: -102 with the detail say "hi" gives -102,"Syntax error; say ""hi""".
    std::string entry = std::to_string(code) + ",\"";
    for (const char c : text) {
        if (c == '"')
            entry += '"';
        entry += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return entry + "\"";
}

std::string quoted(std::string_view text)
{
    constexpr std::size_t most = 40;
    std::string out = "'";
    for (std::size_t i = 0; i < text.size() && i < most; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > most)
        out += "...";
    return out + "'";
}

// Walks the line once, with the same handling of quotes as splitParameters, so a ';' in a string
// doesn't cut. The first bad byte or an open string refuses the whole line. "*IDN?;FREQ 1;" gives
// two units, "*IDN?" and "FREQ 1".
std::vector<std::string> splitUnits(std::string_view line)
{
    std::vector<std::string> units;
    char quote = 0;
    std::string current;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const auto byte = static_cast<unsigned char>(c);
        // Control characters never; bytes above ASCII only inside a string (a board's name).
        if ((byte < 0x20 && c != '\t') || byte == 0x7F || (byte >= 0x80 && !quote)) {
            char where[64];
            std::snprintf(where, sizeof where, "byte 0x%02X at column %zu", byte, i + 1);
            throw Error(Code::invalidCharacter,
                        std::string(where) + " is no character of a command");
        }
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            if (!trimmed(current).empty())
                units.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    if (quote)
        throw Error(Code::invalidStringData,
                    "a string is not closed: end it with " + std::string(1, quote));
    if (!trimmed(current).empty())
        units.push_back(current);
    return units;
}

// Reads from left to right with i as the position: header, '?', blank, parameters. text must hold
// more than blanks, which is so for what splitUnits returns. ":sour:freq 9 ghz" gives rooted, the
// mnemonics SOUR and FREQ, and the number 9 with the suffix GHZ.
Unit parseUnit(std::string_view text)
{
    text = trimmed(text);
    Unit unit;
    std::size_t i = 0;
    const auto headerEnd = [&text](std::size_t from) {
        while (from < text.size() && !isBlank(text[from]))
            ++from;
        return from;
    };
    // Taken up to the first blank before anything is checked, so that the messages below can quote
    // a header that turns out wrong.
    unit.header = std::string(text.substr(0, headerEnd(0)));
    if (text[i] == '*') {
        unit.common = true;
        ++i;
        std::size_t end = i;
        while (end < text.size() && isLetter(text[end]))
            ++end;
        if (end == i)
            throw Error(Code::syntaxError,
                        quoted(unit.header) + ": a common command is '*' and letters (*IDN?)");
        unit.mnemonics.push_back("*" + upperCase(text.substr(i, end - i)));
        i = end;
    } else {
        if (text[i] == ':') {
            unit.rooted = true;
            ++i;
        }
        // Each round takes one word that starts with a letter. A ':' calls for another, so "SOUR:"
        // and "SOUR::FREQ" fail in the next round with nothing taken.
        for (;;) {
            std::size_t end = i;
            if (end < text.size() && isLetter(text[end]))
                while (end < text.size() &&
                       (isLetter(text[end]) || isDigit(text[end]) || text[end] == '_'))
                    ++end;
            if (end == i)
                throw Error(Code::syntaxError, quoted(unit.header) +
                                                   " is no command header: write its words "
                                                   "separated by ':' (SOURce:FREQuency)");
            unit.mnemonics.push_back(upperCase(text.substr(i, end - i)));
            i = end;
            if (i < text.size() && text[i] == ':') {
                ++i;
                continue;
            }
            break;
        }
    }
    if (i < text.size() && text[i] == '?') {
        unit.query = true;
        ++i;
    }
    // Catches what the reading above stopped at, such as the '-' in "FREQ-1" or a letter right
    // behind the '?'.
    if (i < text.size() && !isBlank(text[i]))
        throw Error(Code::syntaxError, quoted(unit.header) +
                                           " is no command header: a blank separates the "
                                           "header from its parameters");
    const std::string_view rest = trimmed(text.substr(i));
    if (rest.empty())
        return unit;
    for (const std::string_view part : splitParameters(rest)) {
        const std::string_view parameter = trimmed(part);
        if (parameter.empty())
            throw Error(Code::syntaxError,
                        "an empty parameter in " + quoted(text) + ": give a value between commas");
        unit.parameters.push_back(parameterOf(parameter));
    }
    return unit;
}

// Looks at the mnemonics only; whether the unit was a query or began with ':' makes no difference
// here.
bool matches(std::string_view pattern, std::span<const std::string> mnemonics)
{
    const std::vector<Node> nodes = nodesOf(pattern);
    return matchFrom(nodes, mnemonics);
}

std::optional<double> suffixMultiplier(std::string_view unit, std::string_view suffix)
{
    struct Prefix {
        std::string_view text;
        double multiplier;
    };
    // SCPI's prefixes; "M" is milli, except before HZ (and OHM), where MHZ is mega.
    static constexpr Prefix prefixes[] = {{"", 1},     {"G", 1e9},  {"MA", 1e6}, {"K", 1e3},
                                          {"M", 1e-3}, {"U", 1e-6}, {"N", 1e-9}};
    const std::string given = upperCase(suffix);
    // Asked before the table, whose "M" would make it 1e-3.
    if (unit == "HZ" && given == "MHZ")
        return 1e6;
    // The length must be that of prefix and unit together, so the two neither overlap nor leave a
    // gap. For the unit "S", "MS" has two characters, which rules out "MA" and leaves "M", 1e-3.
    for (const Prefix& prefix : prefixes)
        if (given.size() == prefix.text.size() + unit.size() && given.starts_with(prefix.text) &&
            given.ends_with(unit))
            return prefix.multiplier;
    return std::nullopt;
}

} // namespace Scpi
