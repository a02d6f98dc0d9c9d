#include "links/LinkChoice.h"

#include <array>
#include <cstdio>
#include <utility>

namespace {

constexpr const char* gpioForm = "gpio:CHIP:strobe=N,d0=N,d5=N";
constexpr const char* gpioExample = "gpio:gpiochip0:strobe=17,d0=27,d5=22";
constexpr const char* ftdiForm = "ftdi[:VID:PID][:SERIAL]:strobe=N,d0=N,d5=N";
constexpr const char* ftdiExample = "ftdi:0403:6001:strobe=0,d0=1,d5=2";

// The highest FTDI bit-bang pin: ADBUS7.
constexpr unsigned lastFtdiPin = 7;
// GPIO line offsets are checked against the chip when it is opened; this only keeps the
// number in range.
constexpr unsigned lastGpioOffset = 65535;

enum class Form { Any, Gpio, Ftdi };

[[noreturn]] void fail(const std::string& text, Form form, const std::string& problem)
{
    std::string message = "'" + text + "' is not a link: " + problem + ". ";
    switch (form) {
    case Form::Gpio:
        message += std::string("Write it as ") + gpioForm + ", for example " + gpioExample + ".";
        break;
    case Form::Ftdi:
        message += std::string("Write it as ") + ftdiForm + ", for example " + ftdiExample +
                   " or ftdi:strobe=0,d0=1,d5=2.";
        break;
    case Form::Any:
        message += std::string("Write parport, virtual, ") + gpioForm + " or " + ftdiForm +
                   ", for example " + gpioExample + ".";
        break;
    }
    throw LinkChoiceError(message);
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

std::optional<std::uint16_t> readHexId(std::string text)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = text.substr(2);
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    return static_cast<std::uint16_t>(value);
}

LineMapping readLines(const std::string& text, const std::string& lines, Form form)
{
    const unsigned lastPin = form == Form::Ftdi ? lastFtdiPin : lastGpioOffset;
    const char* names[] = {"strobe", "d0", "d5"};
    std::array<std::optional<LinkLine>, 3> found;
    for (const std::string& item : split(lines, ',')) {
        const auto equals = item.find('=');
        if (equals == std::string::npos)
            fail(text, form, "'" + item + "' is not a line: give each as NAME=N");
        std::string name = item.substr(0, equals);
        std::string number = item.substr(equals + 1);
        bool inverted = false;
        if (!name.empty() && name[0] == '!') {
            inverted = true;
            name = name.substr(1);
        }
        if (!number.empty() && number[0] == '!') {
            if (inverted)
                fail(text, form, "the line " + name + " has two '!'");
            inverted = true;
            number = number.substr(1);
        }
        std::size_t index = 0;
        while (index < 3 && name != names[index])
            ++index;
        if (index == 3)
            fail(text, form, "'" + name + "' is not a line name: the lines are strobe, d0 and d5");
        if (found[index])
            fail(text, form, "the line " + name + " is given twice");
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
            number.size() > 5 || std::stoul(number) > lastPin)
            fail(text, form,
                 "the line " + name + " needs a number from 0 to " + std::to_string(lastPin) +
                     (number.empty() ? "" : ", not '" + number + "'"));
        found[index] = LinkLine{static_cast<unsigned>(std::stoul(number)), inverted};
    }
    for (std::size_t i = 0; i < 3; ++i)
        if (!found[i])
            fail(text, form, std::string("the line ") + names[i] + " is missing");
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = i + 1; j < 3; ++j)
            if (found[i]->pin == found[j]->pin)
                fail(text, form,
                     std::string(names[i]) + " and " + names[j] + " are both on " +
                         std::to_string(found[i]->pin) + ": each needs a line of its own");
    return {*found[0], *found[1], *found[2]};
}

// The three lines, as "strobe=17,d0=!27,d5=22" (equals "=", between ",") or in words.
std::string linesText(const LineMapping& lines, const char* equals, const char* between)
{
    std::string text;
    const std::pair<const char*, LinkLine> named[] = {
        {"strobe", lines.strobe}, {"d0", lines.d0}, {"d5", lines.d5}};
    for (const auto& [name, line] : named)
        text += (text.empty() ? "" : between) + std::string(name) + equals +
                (line.inverted ? "!" : "") + std::to_string(line.pin);
    return text;
}

} // namespace

const std::vector<UsbId>& defaultFtdiIds()
{
    static const std::vector<UsbId> ids = {{0x0403, 0x6001}, {0x0403, 0x6014}, {0x0403, 0x6010}};
    return ids;
}

std::string usbIdText(UsbId id)
{
    char text[10];
    std::snprintf(text, sizeof text, "%04x:%04x", static_cast<unsigned>(id.vendor),
                  static_cast<unsigned>(id.product));
    return text;
}

LinkChoice parseLinkChoice(const std::string& text)
{
    LinkChoice spec;
    if (text == "parport")
        return spec;
    if (text == "virtual") {
        spec.kind = LinkChoice::Kind::Virtual;
        return spec;
    }
    const std::vector<std::string> parts = split(text, ':');
    const std::string& kind = parts.front();
    if (kind == "gpio") {
        spec.kind = LinkChoice::Kind::Gpio;
        if (parts.size() < 3)
            fail(text, Form::Gpio, "it needs the chip and the lines");
        // A chip's label may hold a ':' of its own; the lines come last.
        for (std::size_t i = 1; i + 1 < parts.size(); ++i)
            spec.chip += (i > 1 ? ":" : "") + parts[i];
        if (spec.chip.empty())
            fail(text, Form::Gpio, "the chip is missing");
        spec.lines = readLines(text, parts.back(), Form::Gpio);
        return spec;
    }
    if (kind == "ftdi") {
        spec.kind = LinkChoice::Kind::Ftdi;
        if (parts.size() < 2 || parts.size() > 5)
            fail(text, Form::Ftdi,
                 parts.size() < 2 ? "the lines are missing" : "it has too many parts");
        const std::size_t middle = parts.size() - 2; // between "ftdi" and the lines
        if (middle >= 2) {
            const auto vendor = readHexId(parts[1]);
            const auto product = readHexId(parts[2]);
            if (!vendor || !product)
                fail(text, Form::Ftdi,
                     "'" + parts[1] + ":" + parts[2] +
                         "' is not a VID:PID: each is up to four hexadecimal digits");
            spec.usbId = UsbId{*vendor, *product};
        }
        if (middle == 1 || middle == 3) {
            spec.serial = parts[middle];
            if (spec.serial.empty())
                fail(text, Form::Ftdi, "the serial number is empty");
        }
        spec.lines = readLines(text, parts.back(), Form::Ftdi);
        return spec;
    }
    if (kind == "parport" || kind == "virtual")
        fail(text, Form::Any, kind + " takes nothing after it");
    fail(text, Form::Any, text.empty() ? "it is empty" : "'" + kind + "' is no kind of link");
}

std::string linkChoiceText(const LinkChoice& spec)
{
    switch (spec.kind) {
    case LinkChoice::Kind::Parport:
        return "parport";
    case LinkChoice::Kind::Virtual:
        return "virtual";
    case LinkChoice::Kind::Gpio:
        return "gpio:" + spec.chip + ":" + linesText(spec.lines, "=", ",");
    case LinkChoice::Kind::Ftdi: {
        std::string text = "ftdi:";
        if (spec.usbId)
            text += usbIdText(*spec.usbId) + ":";
        if (!spec.serial.empty())
            text += spec.serial + ":";
        return text + linesText(spec.lines, "=", ",");
    }
    }
    return {};
}

std::string describeLink(const LinkChoice& spec)
{
    switch (spec.kind) {
    case LinkChoice::Kind::Parport:
        return "parallel port";
    case LinkChoice::Kind::Virtual:
        return "virtual demo board";
    case LinkChoice::Kind::Gpio:
        return "GPIO " + spec.chip + " " + "(" + linesText(spec.lines, " ", ", ") + ")";
    case LinkChoice::Kind::Ftdi: {
        std::string text = "FTDI";
        if (spec.usbId)
            text += " " + usbIdText(*spec.usbId);
        if (!spec.serial.empty())
            text += " serial " + spec.serial;
        return text + " " + "(" + linesText(spec.lines, " ", ", ") + ")";
    }
    }
    return {};
}
