#include "settings/SettingsFile.h"

#include "files/ReadableFile.h"

#include <toml++/toml.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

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
    return placeName(path) + ":" + std::to_string(source.begin.line);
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

// Where a byte that isn't part of UTF-8 text sits in `text`; nothing when all of it is.
std::optional<std::size_t> notUtf8At(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t least = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            least = 0x10000;
        } else {
            return i;
        }
        if (i + length > text.size())
            return i;
        std::uint32_t code = lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return i;
            code = code << 6 | (next & 0x3Fu);
        }
        // Overlong forms, the surrogates and what lies beyond U+10FFFF are no UTF-8.
        if (code < least || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return i;
        i += length;
    }
    return std::nullopt;
}

// The file a path names: a symbolic link followed to what it points at (through further
// links, up to the system's limit), so that saving replaces the target and the link stays.
std::string linkTarget(const std::string& path)
{
    namespace fs = std::filesystem;
    fs::path at(path);
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(at, error)))
            return at.string();
        const fs::path to = fs::read_symlink(at, error);
        if (error)
            return at.string(); // the rename below says what is wrong with it
        at = to.is_absolute() ? to : at.parent_path() / to;
    }
    errno = ELOOP;
    throw SettingsFileError("Can't write the settings file '" + path + "': " + reason() + ".");
}

// Writes the whole text to a descriptor.
bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces the file at `target` with `text` whole or not at all: the text goes into a new
// file made for it alone in the same folder (never one that was there, nor one a link
// points at), which is flushed to the disk and renamed over the target; then the folder is
// flushed, so that the rename survives a power cut. The new file takes the old one's
// permissions (a new one those that the umask leaves of rw-rw-rw-). An error names the
// file that failed, after `failed` ("Can't write the settings file 'lab.toml'").
void replaceFile(const std::string& target, const std::string& text, const std::string& failed)
{
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::path(target).has_parent_path() ? fs::path(target).parent_path() : fs::path(".");
    // A folder at the path (or a link to one) can't be replaced by a file: said as such, not as
    // the rename of the temporary file that would fail.
    std::error_code error;
    if (fs::is_directory(target, error))
        throw SettingsFileError(failed + ": it is a folder.");
    // The rename needs only the folder's permission: a file the user may not write (read-only,
    // or another user's in a shared folder) is refused as writing into it would be, not
    // replaced behind its permissions.
    errno = 0;
    if (::access(target.c_str(), F_OK) == 0 &&
        ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        throw SettingsFileError(failed + ": " + reason() + ".");
    std::string temporary =
        (folder / ("." + fs::path(target).filename().string() + ".XXXXXX")).string();
    errno = 0;
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        throw SettingsFileError(failed + ": " + reason() + ".");
    const auto fail = [&](const std::string& what) {
        const std::string because = reason();
        ::unlink(temporary.c_str());
        return SettingsFileError(failed + ": " + what + ": " + because + ".");
    };

    struct stat old {};
    mode_t mode = 0;
    if (::stat(target.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    errno = 0;
    const bool written = ::fchmod(fd, mode) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        errno = written ? errno : writeError;
        throw fail("writing the temporary file '" + temporary + "' beside it failed");
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        throw fail("the temporary file '" + temporary + "' can't be moved over '" + target + "'");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::fsync(dir) != 0) {
        const std::string because = reason();
        if (dir >= 0)
            ::close(dir);
        throw SettingsFileError(failed + ": it was written, but the folder '" + folder.string() +
                                "' can't be flushed to the disk: " + because + ".");
    }
    ::close(dir);
}

// Writes `text` into a file that is there and is no regular file (a device, a FIFO), as it is:
// such a file can't be replaced whole, and replacing it would put a regular file in its place.
void writeInto(const std::string& path, const std::string& text, const std::string& failed)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        throw SettingsFileError(failed + ": " + reason() + ".");
    errno = 0;
    const bool written = writeAll(fd, text);
    const int writeError = errno;
    if (::close(fd) != 0 || !written) {
        errno = written ? errno : writeError;
        throw SettingsFileError(failed + ": " + reason() + ".");
    }
}

} // namespace

Setup readSettingsFile(const std::string& path)
{
    std::ifstream in;
    if (const std::string whyNot = openToRead(path, in); !whyNot.empty())
        throw SettingsFileError("Can't read the settings file '" + path + "': " + whyNot + ".");
    // Read up to one byte past the limit: a file named by mistake (a capture, a disk image,
    // /dev/zero) is refused as no settings file instead of filling the memory.
    std::string content(maxSettingsFileBytes + 1, '\0');
    errno = 0;
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    if (in.bad())
        throw SettingsFileError("Can't read the settings file '" + path + "': " + reason() + ".");
    content.resize(static_cast<std::size_t>(in.gcount()));
    if (content.size() > maxSettingsFileBytes)
        throw SettingsFileError("Can't read the settings file '" + path + "': it holds more than " +
                                std::to_string(maxSettingsFileBytes / 1024) +
                                " KiB, which no settings file does; is it the file you meant?");

    toml::table table;
    try {
        table = toml::parse(content, path);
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

std::string settingsFileText(const Resolved& resolved)
{
    const Setup setup = settingsOf(resolved);
    std::string text = "# demoboard settings: one key per setting, named as the command line's "
                       "options.\n";
    for (const KeyInfo& info : keys()) {
        const Value* value = setup.find(info.key);
        if (!value)
            continue;
        // TOML holds UTF-8 text only: a text with other bytes would make a file that doesn't
        // read back. Only an option can carry such a text, since a settings file is UTF-8.
        if (const std::optional<std::size_t> at = notUtf8At(value->text)) {
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(value->text[*at])));
            throw SettingError(SettingError::Kind::Value,
                               "--" + std::string(info.key) +
                                   ": the text can't be saved in a settings file: its byte " +
                                   byte + " (at " + std::to_string(*at + 1) +
                                   ") is not UTF-8 text, which a settings file holds; give the "
                                   "text in UTF-8");
        }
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
    return text;
}

void writeSettingsFile(const std::string& path, const Resolved& resolved)
{
    const std::string text = settingsFileText(resolved);
    const std::string failed = "Can't write the settings file '" + path + "'";
    // A device (/dev/null, /dev/stdout on a terminal) or a FIFO (/dev/stdout into a pipe) takes
    // the text as standard output does; only a regular file, or none, is replaced.
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode) &&
        !S_ISDIR(existing.st_mode)) {
        writeInto(path, text, failed);
        return;
    }
    replaceFile(linkTarget(path), text, failed);
}

} // namespace Settings
