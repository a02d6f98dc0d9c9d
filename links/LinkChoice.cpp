/*
 * Converts between a link's text and a LinkChoice. parseLinkChoice takes the part before the first
 * colon, finds its row in the link table and hands the whole text to that row's parser;
 * linkChoiceText and describeLink go the other way through the same row. The LinkText functions
 * are the shared pieces for such parsers and writers: comma-separated line lists, and the hz= and
 * cs= parts of links that clock themselves. Bad text ends in refuse, which throws LinkChoiceError.
 */
#include "links/LinkChoice.h"

#include "links/LinkTable.h"
#include "links/LinkText.h"

#include <array>
#include <cstdio>
#include <utility>

namespace LinkText {

// Never returns normally. The checks below rely on that: code after a refused condition uses the
// value as valid.
void refuse(const std::string& text, const std::string& problem, const std::string& how)
{
    throw LinkChoiceError("'" + text + "' is not a link: " + problem + ". " + how);
}

std::string writeItAs(const std::string& form, const std::string& example)
{
    return "Write it as " + form + ", for example " + example;
}

// Empty pieces are kept, so a stray separator reaches the caller: "a,,b" gives "a", "" and "b",
// and an empty text gives one empty part.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        // For the last part end is npos, and substr cuts the oversized count down to what is left
        // of the text.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// The items may come in any order, since each is stored by its name. The first problem throws, and
// muxout is written only after all checks have passed. lastPin is itself a valid number.
LineMapping readLines(const std::string& text, const std::string& lines, unsigned lastPin,
                      const std::string& how, std::optional<LinkLine>& muxout)
{
    // The three outputs, which every text gives, and the MUXOUT input, which it may.
    constexpr std::size_t outputs = 3;
    // A name's index here is its slot in found: 0 to 2 are the outputs in the order of
    // LineMapping's members, 3 is muxout. The loops and the return below depend on this order.
    static constexpr std::array<const char*, 4> names = {"strobe", "d0", "d5", "muxout"};
    std::array<std::optional<LinkLine>, names.size()> found;
    for (const std::string& item : split(lines, ',')) {
        const auto equals = item.find('=');
        if (equals == std::string::npos)
            refuse(text, "'" + item + "' is not a line: give each as NAME=N", how);
        std::string name = item.substr(0, equals);
        std::string number = item.substr(equals + 1);
        bool inverted = false;
        // The '!' may stand on either side: "!d0=3" and "d0=!3" read the same, while "!d0=!3" is
        // refused and does not cancel out.
        if (!name.empty() && name[0] == '!') {
            inverted = true;
            name = name.substr(1);
        }
        if (!number.empty() && number[0] == '!') {
            if (inverted)
                refuse(text, "the line " + name + " has two '!'", how);
            inverted = true;
            number = number.substr(1);
        }
        std::size_t index = 0;
        while (index < found.size() && name != names[index])
            ++index;
        if (index == found.size())
            refuse(text, "'" + name + "' is not a line name: the lines are strobe, d0 and d5", how);
        if (found[index])
            refuse(text, "the line " + name + " is given twice", how);
        // The tests for digits and length come before std::stoul, which would throw its own
        // exception on an empty, non-numeric or huge number. The limit counts characters, so
        // 000017 is refused although its value is 17.
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
            number.size() > 5 || std::stoul(number) > lastPin)
            refuse(text,
                   "the line " + name + " needs a number from 0 to " + std::to_string(lastPin) +
                       (number.empty() ? "" : ", not '" + number + "'"),
                   how);
        found[index] = LinkLine{static_cast<unsigned>(std::stoul(number)), inverted};
    }
    for (std::size_t i = 0; i < outputs; ++i)
        if (!found[i])
            refuse(text, std::string("the line ") + names[i] + " is missing", how);
    // Compares pins without regard to inversion, so d0=3 with d5=!3 is refused. An absent muxout
    // is skipped.
    for (std::size_t i = 0; i < found.size(); ++i)
        for (std::size_t j = i + 1; j < found.size(); ++j)
            if (found[i] && found[j] && found[i]->pin == found[j]->pin)
                refuse(text,
                       std::string(names[i]) + " and " + names[j] + " are both on " +
                           std::to_string(found[i]->pin) + ": each needs a line of its own",
                       how);
    muxout = found[3];
    return {*found[0], *found[1], *found[2]};
}

std::string lineText(const char* name, LinkLine line, const char* equals)
{
    return std::string(name) + equals + (line.inverted ? "!" : "") + std::to_string(line.pin);
}

// With "=" and "," as separators the result is what readLines accepts, such as
// strobe=17,d0=27,d5=!22.
std::string linesText(const LineMapping& lines, const std::optional<LinkLine>& muxout,
                      const char* equals, const char* between)
{
    std::string text;
    const std::pair<const char*, LinkLine> named[] = {
        {"strobe", lines.strobe}, {"d0", lines.d0}, {"d5", lines.d5}};
    for (const auto& [name, line] : named)
        text += (text.empty() ? "" : between) + lineText(name, line, equals);
    if (muxout)
        text += between + lineText("muxout", *muxout, equals);
    return text;
}

// Starts from the kind's defaults and lets the parts, in any order, override them. The chip select
// is kept as the d5 line; for a kind without pins its number stays 0 and only the inversion can
// change.
void readClockParts(const std::string& text, const std::vector<std::string>& parts,
                    LinkChoice& spec, const ClockParts& kind, const std::string& how)
{
    spec.clockHz = kind.defaultHz;
    spec.lines.d5 = LinkLine{kind.hasPins ? kind.defaultPin : 0, false};
    bool clockGiven = false;
    bool pinGiven = false;
    for (const std::string& part : parts) {
        if (part.rfind("hz=", 0) == 0) {
            const std::string number = part.substr(3);
            if (clockGiven)
                refuse(text, "the clock is given twice", how);
            unsigned long long hz = 0;
            // The order of these tests matters: std::stoull runs only on one to ten digits, which
            // fit its type. So 4294967296 is read in full and refused by the range test, where the
            // cast to 32 bits below would have turned it into 0.
            if (number.empty() || number.size() > 10 ||
                number.find_first_not_of("0123456789") != std::string::npos ||
                (hz = std::stoull(number)) == 0 || hz > 0xFFFFFFFFull)
                refuse(text,
                       "the clock hz= needs a whole number of Hz from 1 to 4294967295" +
                           (number.empty() ? std::string() : ", not '" + number + "'"),
                       how);
            spec.clockHz = static_cast<std::uint32_t>(hz);
            clockGiven = true;
        } else if (part.rfind("cs=", 0) == 0) {
            std::string value = part.substr(3);
            if (!value.empty() && value[0] == '!') {
                // The flag is kept from one part to the next, so cs=4 and cs=! may be given
                // separately or together as cs=!4, but a second '!' is refused.
                if (spec.lines.d5.inverted)
                    refuse(text, "the chip select is inverted twice", how);
                spec.lines.d5.inverted = true;
                value = value.substr(1);
            }
            // With no number left, as in cs=!, the default pin or one given earlier stays.
            if (value.empty())
                continue;
            if (!kind.hasPins)
                refuse(text, "'" + part + "' is not a chip select: give cs=! to invert it", how);
            if (pinGiven)
                refuse(text, "the chip select's pin is given twice", how);
            if (value.find_first_not_of("0123456789") != std::string::npos || value.size() > 5 ||
                std::stoul(value) > kind.lastPin || std::stoul(value) < kind.firstPin)
                refuse(text,
                       "the chip select needs a pin from " + std::to_string(kind.firstPin) +
                           " to " + std::to_string(kind.lastPin) + ", not '" + value + "'",
                       how);
            spec.lines.d5.pin = static_cast<unsigned>(std::stoul(value));
            pinGiven = true;
        } else {
            refuse(text,
                   part.empty() ? std::string("it has an empty part")
                                : "'" + part + "' is neither hz=N nor cs=" +
                                      (kind.hasPins ? "PIN or cs=!" : "!"),
                   how);
        }
    }
}

// Writes only what differs from the kind's defaults, which readClockParts fills in again. Pin and
// inversion become separate parts: an inverted pin 4 that isn't the default gives ":cs=4:cs=!".
std::string clockPartsText(const LinkChoice& spec, const ClockParts& kind)
{
    std::string text;
    if (spec.clockHz != kind.defaultHz)
        text += ":hz=" + std::to_string(spec.clockHz);
    if (kind.hasPins && spec.lines.d5.pin != kind.defaultPin)
        text += ":cs=" + std::to_string(spec.lines.d5.pin);
    if (spec.lines.d5.inverted)
        text += ":cs=!";
    return text;
}

} // namespace LinkText

const std::vector<UsbId>& defaultFtdiIds()
{
    static const std::vector<UsbId> ids = {{0x0403, 0x6001}, {0x0403, 0x6014}, {0x0403, 0x6010}};
    return ids;
}

std::string usbIdText(UsbId id)
{
    // Nine characters, as in 0403:6001, and the terminating null.
    char text[10];
    std::snprintf(text, sizeof text, "%04x:%04x", static_cast<unsigned>(id.vendor),
                  static_cast<unsigned>(id.product));
    return text;
}

LinkChoice parseLinkChoice(const std::string& text)
{
    // Any kind: the forms of every row and the table's example.
    const std::string how =
        "Write " + LinkTable::formsList() + ", for example " + LinkTable::example() + ".";
    // Without a colon, find returns npos and substr takes the whole text as the kind.
    const std::string kind = text.substr(0, text.find(':'));
    const LinkKind* row = LinkTable::find(kind);
    if (!row)
        LinkText::refuse(text, text.empty() ? "it is empty" : "'" + kind + "' is no kind of link",
                         how);
    // A row with a parser gets the full text, its kind name included; a row without one accepts
    // its bare name alone.
    if (row->parse)
        return row->parse(text);
    if (text != row->name)
        LinkText::refuse(text, kind + " takes nothing after it", how);
    LinkChoice choice;
    choice.kind = row->name;
    return choice;
}

std::string linkChoiceText(const LinkChoice& spec)
{
    const LinkKind& row = LinkTable::of(spec);
    return row.text ? row.text(spec) : row.name;
}

std::string describeLink(const LinkChoice& spec)
{
    return LinkTable::of(spec).describe(spec);
}
