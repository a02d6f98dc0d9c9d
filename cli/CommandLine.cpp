#include "cli/CommandLine.h"

#include "chips/FrequencyPlan.h"
#include "cli/DefaultSettings.h"
#include "cli/Interrupt.h"
#include "cli/Report.h"
#include "convert/PortAddress.h"
#include "convert/PortIO.h"
#include "links/LinkTable.h"
#include "links/PortAddressLink.h"
#include "settings/RegisterFile.h"
#include "settings/SettingsFile.h"
#include "sim/RegisterDecode.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace Cli {

using Settings::SettingError;

void writeStandardOutput(std::ostream& out, const std::string& text, const std::string& what)
{
    errno = 0;
    if (!out.write(text.data(), static_cast<std::streamsize>(text.size())).flush())
        throw OutputError("Can't write " + what +
                          " to standard output: " + std::strerror(errno ? errno : EIO) + ".");
}

void checkVerbosity(const Context& context)
{
    if (context.verbose > 0 && context.quiet)
        throw SettingError(SettingError::Kind::Usage,
                           "--verbose and --quiet: one asks for more output, the other for less; "
                           "give one of them");
}

void printWarnings(Context& context, const std::vector<std::string>& notes)
{
    if (context.quiet)
        return;
    for (const std::string& note : notes)
        context.err << "Warning: " << note << "\n";
    context.err << std::flush;
}

void addNotes(std::vector<std::string>& notes, const std::vector<std::string>& more)
{
    for (const std::string& note : more)
        if (std::find(notes.begin(), notes.end(), note) == notes.end())
            notes.push_back(note);
}

// ---- settings from the options and the file ----------------------------------------------

namespace {

// The link the options name: --link, or --virtual for --link virtual (both only when they name
// the same link); nothing when neither is given, so that a settings file's link applies. A
// --link text that names no link is a usage error, as in the window.
std::optional<Settings::Value> givenLink(const SettingOptions& options)
{
    const auto link = options.byKey.find(Settings::Key::link);
    const bool virtualGiven = options.virtualBoard && lastGiven(options.virtualBoard);
    const std::optional<std::string> linkText =
        link == options.byKey.end() ? std::nullopt : lastGiven(link->second);
    if (linkText) {
        const std::string& text = *linkText;
        LinkChoice spec;
        try {
            spec = parseLinkChoice(text);
        } catch (const LinkChoiceError& error) {
            throw SettingError(SettingError::Kind::Usage, "--link: " + std::string(error.what()));
        }
        if (virtualGiven && spec.kind != virtualLinkKind().name)
            throw SettingError(SettingError::Kind::Usage,
                               "--virtual and --link " + text +
                                   " name two different links: give one of them");
        return Settings::Value{text, "--link"};
    }
    if (virtualGiven)
        return Settings::Value{"virtual", "--virtual"};
    return std::nullopt;
}

// A port address given beside a link that has none: GPIO lines and FTDI pins are driven
// whatever the address, so the option would be silently ignored.
void checkPortApplies(const SettingOptions& options, const Settings::Resolved& resolved)
{
    const auto port = options.byKey.find(Settings::Key::port);
    const std::optional<std::string> portText =
        port == options.byKey.end() ? std::nullopt : lastGiven(port->second);
    if (!portText || LinkTable::of(resolved.link).hasPortAddress)
        return;
    throw SettingError(SettingError::Kind::Usage,
                       "--port " + *portText + ": the port address doesn't apply to the link " +
                           describeLink(resolved.link) +
                           ", whose lines are driven whatever the address; leave --port out, "
                           "or give --link parport (or --virtual) for a port at that address");
}

// A pause given beside a link that clocks the bits itself, which would be silently ignored.
void checkPauseApplies(const SettingOptions& options, const Settings::Resolved& resolved)
{
    const auto pause = options.byKey.find(Settings::Key::pauseMs);
    const std::optional<std::string> pauseText =
        pause == options.byKey.end() ? std::nullopt : lastGiven(pause->second);
    if (!pauseText)
        return;
    const std::string refusal = LinkTable::pauseRefusal(resolved.link, "--pause-ms", *pauseText);
    if (!refusal.empty())
        throw SettingError(SettingError::Kind::Usage, refusal);
}

} // namespace

namespace {

// `output`: the output frequency a sweep or a hop starts at, which stands in for the output
// field (the start value of 750 MHz is never sent by them, so it mustn't be what is checked).
Settings::Resolved resolvedFrom(const SettingOptions& options,
                                const std::optional<Settings::Value>& output)
{
    Settings::Setup given;
    for (const auto& [key, option] : options.byKey)
        if (const std::optional<std::string> text = lastGiven(option);
            text && key != Settings::Key::link)
            given.set(key, Settings::Value{*text, "--" + key});
    if (const std::optional<Settings::Value> link = givenLink(options))
        given.set(Settings::Key::link, *link);
    for (const std::string& field : options.fields) {
        const auto equals = field.find('=');
        if (equals == std::string::npos || equals == 0)
            throw SettingError(SettingError::Kind::Usage,
                               "--field " + field +
                                   ": give the field's name, '=' and its value, for example "
                                   "--field \"Muxout control=digital lock detect\"");
        const std::string key = Settings::fieldKey(field.substr(0, equals));
        // The same name twice would take the last silently; two spellings of one name are
        // refused when the chip's fields are read (Settings::resolve), in the same words.
        if (const Settings::Value* earlier = given.find(key))
            throw SettingError(SettingError::Kind::Usage,
                               earlier->origin + " and --field " + field + " set the same field '" +
                                   field.substr(0, equals) + "': give it once");
        given.set(key, Settings::Value{field.substr(equals + 1), "--field " + field});
    }
    if (output)
        given.set(Settings::Key::output, *output);
    Settings::Resolved resolved =
        Settings::resolve(DefaultSettings::under(options.settingsPath).overriddenBy(given));
    checkPortApplies(options, resolved);
    checkPauseApplies(options, resolved);
    return resolved;
}

// The --save file, written once the settings are known to be usable.
void save(const SettingOptions& options, const Settings::Resolved& resolved)
{
    if (options.savePath == "-")
        writeStandardOutput(*options.standardOutput, Settings::settingsFileText(resolved),
                            "the settings");
    else if (!options.savePath.empty())
        Settings::writeSettingsFile(options.savePath, resolved);
}

} // namespace

Settings::Resolved settingsFrom(const SettingOptions& options,
                                const std::optional<Settings::Value>& output)
{
    Settings::Resolved resolved = resolvedFrom(options, output);
    save(options, resolved);
    return resolved;
}

Settings::Resolved chipSettingsFrom(const SettingOptions& options,
                                    const std::optional<Settings::Value>& output,
                                    const std::function<void(const Settings::Resolved&)>& check)
{
    Settings::Resolved resolved = resolvedFrom(options, output);
    // Checked before the save: a command line without a chip would otherwise replace a set-up
    // kept under that name with one that has none.
    if (!resolved.chip)
        throw SettingError(SettingError::Kind::Usage, "no chip is chosen: give --chip (" +
                                                          Chips::synthesizerNameList() +
                                                          ") or a --settings file that names one");
    if (check)
        check(resolved);
    save(options, resolved);
    return resolved;
}

// A whole number of milliseconds (or a count) by the window's integer conversion, at least
// `least`.
int wholeNumber(const std::string& text, const std::string& option, int least)
{
    std::int32_t value = 0;
    try {
        value = PortIO::strToInt(text);
    } catch (const PortIO::ConversionError& error) {
        throw SettingError(SettingError::Kind::Value, option + ": " + error.what());
    }
    if (value < least)
        throw SettingError(SettingError::Kind::Value, option + ": " + text +
                                                          " is too small: give " +
                                                          std::to_string(least) + " or more");
    return value;
}

double referenceOf(const Settings::Resolved& setting)
{
    return setting.chip ? FrequencyPlan::readFrequency(setting.fields.reference)
                        : RegisterDecode::defaultReferenceMHz;
}

// Writes a whole text file, or says why it can't.
void writeTextFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file)
        throw RegisterFile::RegisterFileError("Can't write the file '" + path +
                                              "': " + std::strerror(errno ? errno : EIO) + ".");
}

// Ctrl+C (or SIGTERM, SIGHUP) ended a send between two words.
int interrupted(std::ostream& err, std::size_t sent, std::size_t total)
{
    const int signal = Interrupt::signalNumber();
    err << programName << ": stopped by " << Interrupt::causeName(signal) << " after word " << sent
        << " of " << total << "." << std::endl;
    return Interrupt::exitStatus(signal, exitInterrupted);
}

double secondsOf(const std::vector<std::string>& words, int pauseMs)
{
    double seconds = 0;
    for (const std::string& word : words)
        seconds += Runner::wordSeconds(word, pauseMs);
    return seconds;
}

std::string footer()
{
    return "Exit status: 0 done; 1 the port or a file failed; 2 a usage error (unknown option, "
           "missing value, no chip); 3 a value that does not convert or a setting out of "
           "range; 4 send --lock-detect: not locked within the timeout, or a verify step failed; "
           "130 Ctrl+C cut a send, a "
           "sweep or a counted hop short (between two words); 129, 141, 143 SIGHUP, SIGPIPE (the "
           "reader of standard output gone) or SIGTERM ended one (between two words).\n"
           "Settings are texts as the window's fields take them and go through the window's "
           "conversions and frequency plan, so the same settings give the same words.\n"
           "Under the options and --settings, the settings of $XDG_CONFIG_HOME/demoboard/"
           "default.toml (~/.config/demoboard/default.toml when XDG_CONFIG_HOME is unset) are "
           "read when the file is there; DEMOBOARD_LINK gives the link under --link and "
           "--virtual, over the files' link.";
}

} // namespace Cli
