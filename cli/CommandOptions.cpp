/*
 * Defines the command-line options that several commands share, and the checks that need a parsed
 * command line. The add functions run while a command is being defined: they bind CLI11 options to
 * fields of SettingOptions, LinkOptions and Context, or keep pointers to the options, so those
 * objects have to outlive the parse. The checks of standard output and standard input read the
 * parsed counts and results, so they mean something only after parsing. Both gather the options
 * that name '-' and raise a usage error from the first two found.
 */
#include "cli/CommandOptions.h"

#include "settings/SettingError.h"
#include "settings/SettingKeys.h"

#include <CLI/CLI.hpp>

#include <algorithm>

namespace Cli {

using Settings::SettingError;

// The settings options named after what they set; `omit` leaves out the keys the command sets
// itself (a sweep sets the output frequency, so it takes no dividers either).
void addSettings(CLI::App& command, SettingOptions& options,
                 const std::vector<std::string_view>& only,
                 const std::vector<std::string_view>& omit)
{
    // One option is made for each row of the key table, so a key added there reaches every command
    // that doesn't filter it out. An empty `only` lets all keys through, and an empty `omit` drops
    // none.
    for (const Settings::KeyInfo& info : Settings::keys()) {
        const auto listed = [&info](const std::vector<std::string_view>& keys) {
            return std::find(keys.begin(), keys.end(), info.key) != keys.end();
        };
        if ((!only.empty() && !listed(only)) || listed(omit))
            continue;
        // The option is bound to no variable: its value stays in CLI11's own results, and the
        // pointer kept in byKey is the way to it after the parse.
        CLI::Option* option =
            command.add_option("--" + std::string(info.key))
                ->description(std::string(info.help))
                ->type_name(std::string(info.valueName))
                ->group(info.key == Settings::Key::link || info.key == Settings::Key::port ||
                                info.key == Settings::Key::pauseMs
                            ? "The board"
                            : "The chip's settings (the window's start values by default)");
        options.byKey.emplace(std::string(info.key), option);
    }
    // A command that asks for just a few keys gets no --field; one that merely omits keys still
    // does.
    if (only.empty())
        command
            .add_option("--field", options.fields,
                        "set a register field by its datasheet name (case and spaces don't "
                        "matter) to a number or one of its meanings, for example --field "
                        "\"Muxout control=digital lock detect\"; repeatable")
            ->type_name("NAME=VALUE")
            ->group("The chip's settings (the window's start values by default)");
    needsValue(
        command
            .add_option(
                "--settings", options.settingsPath,
                "read the settings from a settings file ('-': standard input); options given "
                "beside it override its values")
            ->type_name("FILE")
            ->group("Settings files"));
}

CLI::Option* needsValue(CLI::Option* option)
{
    // A CLI11 validator says that a value is good by returning an empty text and refuses it by
    // returning a message, so the empty value has to give the non-empty answer here.
    return option->check(CLI::Validator(
        [](const std::string& value) { return value.empty() ? std::string("missing") : ""; }, ""));
}

void addSave(CLI::App& command, SettingOptions& options, Context& context)
{
    options.standardOutput = &context.out;
    needsValue(
        command
            .add_option("--save", options.savePath,
                        "write every setting of the command (chip, each field, port, pause) to a "
                        "settings file ('-': standard output, which then carries it alone: the "
                        "command's own "
                        "output goes to standard error, and no other file may be '-')")
            ->type_name("FILE")
            ->group("Settings files"));
}

void addLink(CLI::App& command, LinkOptions& options, SettingOptions& settings, Context& context)
{
    options.standardOutput = &context.out;
    // The flag has no variable either. Its pointer goes into the settings, not the link options,
    // because it stands for a value of the link setting.
    settings.virtualBoard =
        command.add_flag("--virtual")
            ->description("send to a virtual demo board at the port's address instead of the "
                          "parallel port, and print what its chip received (the same as "
                          "--link virtual)")
            ->group("The board");
    needsValue(
        command
            .add_option(
                "--capture", options.capturePath,
                "record the clock, data and latch-enable wires as a Value Change Dump ('-': "
                "standard output, which then carries it alone: the command's own output goes "
                "to standard error, and no other file may be '-')")
            ->type_name("FILE.vcd")
            ->group("The board"));
}

// Standard output carries one text: a file option that names '-' takes it whole, so the
// command's own output (its report, text or JSON) goes to standard error beside --save - or
// --capture -; words' --out is that output itself.
bool fileTakesStandardOutput(const CLI::App& command)
{
    std::vector<std::string> named;
    for (const char* name : {"--out", "--save", "--capture"}) {
        // A command without the option gives null here, so one check serves commands with
        // different options. The last value given decides.
        const CLI::Option* option = command.get_option_no_throw(name);
        if (option && option->count() > 0 && option->results().back() == "-")
            named.emplace_back(name);
    }
    if (named.size() > 1)
        throw SettingError(SettingError::Kind::Usage,
                           named[0] + " - and " + named[1] +
                               " -: standard output can carry only one of them; give the other "
                               "a file name");
    // `--save -` gives true and moves the command's own output away; `--out -` alone gives false,
    // because that is the command's own output.
    return !named.empty() && named.front() != "--out";
}

// The second reader of standard input would find it read to its end: an empty file, and a
// send of no words that looks like a success.
void checkStandardInput(const CLI::App& command)
{
    std::vector<std::string> named;
    for (const CLI::Option* option : command.get_options()) {
        // The type name tells a register file's --from from sweep's --from, whose type is MHz.
        // --save has the type FILE too but is written, so the long names are checked as well.
        const bool file = option->nonpositional()
                              ? option->get_type_name() == "FILE" &&
                                    (option->check_lname("settings") || option->check_lname("from"))
                              : option->get_name(true).starts_with("FILE");
        if (!file)
            continue;
        // Each value counts, not just the last: `diff - -` gives two entries from one argument and
        // is refused.
        for (const std::string& given : option->results())
            if (given == "-")
                named.push_back(option->nonpositional() ? "--" + option->get_lnames().front() + " -"
                                                        : "the file '-'");
    }
    if (named.size() > 1)
        throw SettingError(SettingError::Kind::Usage,
                           named[0] + " and " + named[1] +
                               ": standard input can be read only once; give the other a file "
                               "name");
}

void addVerbosity(CLI::App& command, Context& context)
{
    command.add_flag("-v,--verbose", context.verbose,
                     "print each word on standard error as it is sent, with its time since the "
                     "start; -vv each change of the wires too");
    command.add_flag("-q,--quiet", context.quiet,
                     "print no progress, no word lines and no warnings: only errors and the "
                     "results asked for");
}

std::optional<std::string> lastGiven(const CLI::Option* option)
{
    // The count is checked first because back() of an empty list is undefined.
    if (option->count() == 0)
        return std::nullopt;
    return option->results().back();
}

} // namespace Cli
