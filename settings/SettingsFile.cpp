#include "settings/SettingsFile.h"

#include "files/ReadableFile.h"

#include <toml++/toml.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Settings {

namespace {

enum class Accepts { Text, TextOrInteger, TextOrNumber, Boolean, Integer };

Accepts acceptsOf(std::string_view key)
{
    if (key == Key::chip || key == Key::link || key == Key::port)
        return Accepts::Text;
    if (key == Key::ref || key == Key::channel || key == Key::output)
        return Accepts::TextOrNumber;
    if (key == Key::fastlock)
        return Accepts::Boolean;
    if (key == Key::pauseMs)
        return Accepts::Integer;
    return Accepts::TextOrInteger;
}

std::string expected(Accepts accepts)
{
    switch (accepts) {
    case Accepts::Text:
        return "a text in quotes";
    case Accepts::TextOrInteger:
        return "a text in quotes or a whole number";
    case Accepts::TextOrNumber:
        return "a text in quotes or a number";
    case Accepts::Boolean:
        return "true or false";
    case Accepts::Integer:
        return "a whole number";
    }
    return {};
}

std::string typeName(toml::node_type type)
{
    switch (type) {
    case toml::node_type::table:
        return "a table";
    case toml::node_type::array:
        return "an array";
    case toml::node_type::string:
        return "a text";
    case toml::node_type::integer:
        return "a whole number";
    case toml::node_type::floating_point:
        return "a number with decimals";
    case toml::node_type::boolean:
        return "true or false";
    default:
        return "a date or time";
    }
}

std::string place(const std::string& path, const toml::source_region& source)
{
    return path + ":" + std::to_string(source.begin.line);
}

std::string keyList()
{
    std::string text;
    for (const KeyInfo& info : keys())
        text += (text.empty() ? "" : ", ") + std::string(info.key);
    return text;
}

// The text of a value as the window's field would hold it, or nothing for the wrong type.
std::optional<std::string> textOf(const toml::node& node, Accepts accepts)
{
    if (const auto* s = node.as_string();
        s && accepts != Accepts::Boolean && accepts != Accepts::Integer)
        return s->get();
    if (const auto* i = node.as_integer();
        i && accepts != Accepts::Text && accepts != Accepts::Boolean)
        return std::to_string(i->get());
    if (const auto* d = node.as_floating_point(); d && accepts == Accepts::TextOrNumber) {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, d->get()).ptr;
        return std::string(buffer, end);
    }
    if (const auto* b = node.as_boolean(); b && accepts == Accepts::Boolean)
        return std::string(b->get() ? "on" : "off");
    return std::nullopt;
}

// A text as a TOML basic string.
std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string reason()
{
    return std::strerror(errno ? errno : EIO);
}

// The [fields] table: each register field by its name, its value a number or one of its
// meanings.
void readFields(const toml::node& node, const std::string& path, Setup& setup)
{
    const toml::table* fields = node.as_table();
    if (!fields)
        throw SettingsFileError(place(path, node.source()) + ": key '" + std::string(fieldsTable) +
                                "' must be a table of register fields ([fields]), not " +
                                typeName(node.type()) + ".");
    for (auto&& [key, value] : *fields) {
        const std::string name(key.str());
        const std::string where = place(path, key.source());
        const std::optional<std::string> text = textOf(value, Accepts::TextOrInteger);
        if (!text)
            throw SettingsFileError(where + ": field '" + name + "' must be " +
                                    expected(Accepts::TextOrInteger) + ", not " +
                                    typeName(value.type()) + ".");
        setup.set(fieldKey(name), Value{*text, where + ": field '" + name + "'"});
    }
}

} // namespace

Setup readSettingsFile(const std::string& path)
{
    std::ifstream in;
    if (const std::string whyNot = openToRead(path, in); !whyNot.empty())
        throw SettingsFileError("Can't read the settings file '" + path + "': " + whyNot + ".");
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad())
        throw SettingsFileError("Can't read the settings file '" + path + "': " + reason() + ".");

    toml::table table;
    try {
        table = toml::parse(content.str(), path);
    } catch (const toml::parse_error& error) {
        throw SettingsFileError(
            place(path, error.source()) + ":" + std::to_string(error.source().begin.column) +
            ": this is not a settings file as TOML writes it: " + std::string(error.description()) +
            ".");
    }

    Setup setup;
    for (auto&& [key, node] : table) {
        const std::string name(key.str());
        const std::string where = place(path, key.source());
        if (name == fieldsTable) {
            readFields(node, path, setup);
            continue;
        }
        if (!isKey(name))
            throw SettingsFileError(where + ": unknown key '" + name + "': the settings are " +
                                    keyList() + ".");
        const Accepts accepts = acceptsOf(name);
        const std::optional<std::string> text = textOf(node, accepts);
        if (!text)
            throw SettingsFileError(where + ": key '" + name + "' must be " + expected(accepts) +
                                    ", not " + typeName(node.type()) + ".");
        setup.set(name, Value{*text, where + ": key '" + name + "'"});
    }

    const Value* frequency = nullptr;
    const Value* divider = nullptr;
    for (const auto& [name, value] : setup.values) {
        if (isFrequencyInput(name) && !frequency)
            frequency = &value;
        if (isDividerInput(name) && !divider)
            divider = &value;
    }
    if (frequency && divider)
        throw SettingsFileError(divider->origin + ", and " + frequency->origin +
                                ": the frequencies (ref, output) and the dividers (r, b, a) are "
                                "two ways to the same counters; keep one of them.");
    return setup;
}

Resolved load(const std::string& settingsPath, const Setup& given)
{
    if (settingsPath.empty())
        return resolve(given);
    return resolve(readSettingsFile(settingsPath).overriddenBy(given));
}

void writeSettingsFile(const std::string& path, const Resolved& resolved)
{
    const Setup setup = settingsOf(resolved);
    std::string text = "# demoboard settings: one key per setting, named as the command line's "
                       "options.\n";
    for (const KeyInfo& info : keys()) {
        const Value* value = setup.find(info.key);
        if (!value)
            continue;
        std::string written;
        switch (acceptsOf(info.key)) {
        case Accepts::Boolean:
            written = value->text == "on" ? "true" : "false";
            break;
        case Accepts::Integer:
            written = value->text;
            break;
        default:
            written = quoted(value->text);
            break;
        }
        text += std::string(info.key) + " = " + written + "\n";
    }
    // The register fields set by name, in a table of their own.
    std::string fields;
    for (const auto& [key, value] : setup.values)
        if (isFieldKey(key))
            fields += quoted(std::string(fieldName(key))) + " = " + value.text + "\n";
    if (!fields.empty())
        text += "\n[" + std::string(fieldsTable) + "]\n" + fields;

    const std::string temporary = path + ".new";
    const auto failure = [&path](const std::string& why) {
        return SettingsFileError("Can't write the settings file '" + path + "': " + why + ".");
    };
    errno = 0;
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (!file)
        throw failure(reason());
    const bool written = std::fputs(text.c_str(), file) >= 0 && std::fflush(file) == 0;
    const std::string why = written ? std::string() : reason();
    if (std::fclose(file) != 0 || !written) {
        const std::string because = why.empty() ? reason() : why;
        std::remove(temporary.c_str());
        throw failure(because);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string because = reason();
        std::remove(temporary.c_str());
        throw failure(because);
    }
}

} // namespace Settings
