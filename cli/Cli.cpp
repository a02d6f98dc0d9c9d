#include "cli/Cli.h"

#include "cli/CommandErrors.h"
#include "cli/CommandOptions.h"
#include "cli/Commands.h"
#include "cli/Context.h"
#include "cli/UsageText.h"
#include "dialogs/versioninfo.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>

namespace Cli {

namespace {

// The command the arguments name: the first that isn't an option (the program's own options
// take no value); nothing when there is none.
std::string_view chosenCommand(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
        if (!argument.starts_with("-"))
            return argument;
    return {};
}

// The names of a command's options ("--output", "-h"), for the nearest to a mistyped one.
std::vector<std::string> optionNames(const CLI::App& command)
{
    std::vector<std::string> names;
    for (const CLI::Option* option : command.get_options()) {
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
        for (const std::string& name : option->get_snames())
            names.push_back("-" + name);
    }
    return names;
}

// ": did you mean --output?" after the name of what isn't there; nothing when no name is near.
std::string didYouMean(std::string_view given, const std::vector<std::string>& names)
{
    const std::optional<std::string> near = UsageText::nearest(given, names);
    return near ? ": did you mean " + *near + "?" : std::string();
}

// "--output needs a value in MHz", for an option given without its value or with an empty one
// that needsValue refuses; nothing for any other mismatch of the parser's.
std::optional<std::string> missingValue(const CLI::App& command, const std::string& problem)
{
    const std::size_t colon = problem.find(':');
    if (colon == std::string::npos || !problem.ends_with(" missing"))
        return std::nullopt;
    const std::string name = problem.substr(0, colon);
    const CLI::Option* option = command.get_option_no_throw(name);
    if (!option)
        return std::nullopt;
    const std::string value = option->get_type_name();
    // A unit says what the number counts; any other value name says what is taken.
    const bool unit = value == "MHz" || value == "kHz" || value == "ms";
    return name + " needs a value" +
           (value.empty() ? ""
            : unit        ? " in " + value
                          : " (" + value + ")");
}

// The status of a run whose standard output has taken what it printed: what standard output
// refused (a full disk, a terminal gone) is no success. A failure of a file (the capture on
// standard output among them) has said so already, and so has a run that a closed standard
// output stopped (SIGPIPE).
int checkedOutput(std::ostream& out, std::ostream& err, int status)
{
    if (!out.flush() && status != exitPortOrFile && status < 128) {
        err << programName << ": Can't write to standard output: what was printed is incomplete."
            << std::endl;
        if (status == exitDone)
            status = exitPortOrFile;
    }
    return status;
}

// "--output is given 2 times: give it once" for an option given more often than it is taken,
// and "3 FILE arguments given: diff takes at most 2" for arguments beyond the most a command
// takes; nothing for any other mismatch of the parser's ("NAME: At Most 1 required but
// received 2").
std::optional<std::string> givenTooOften(const CLI::App& command, const std::string& problem)
{
    static constexpr std::string_view most = ": At Most ";
    static constexpr std::string_view received = " required but received ";
    const std::size_t at = problem.find(most);
    const std::size_t but = problem.find(received);
    if (at == std::string::npos || but == std::string::npos || but < at)
        return std::nullopt;
    const std::string name = problem.substr(0, at);
    const std::string taken = problem.substr(at + most.size(), but - at - most.size());
    const std::string given = problem.substr(but + received.size());
    const CLI::Option* option = command.get_option_no_throw(name);
    if (!option)
        return std::nullopt;
    if (!option->nonpositional())
        return given + " " + name + " arguments given: " + command.get_name() + " takes at most " +
               taken;
    return name + " is given " + given + " times: give it " +
           (taken == "1" ? std::string("once") : "at most " + taken + " times");
}

} // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
        Parts parts)
{
    CLI::App app{"Programs a PLL frequency-synthesizer chip (ADF4110 family, TRF3270, LMX2326, "
                 "or custom words) on a demo board through the parallel port, GPIO lines or an "
                 "FTDI adapter (--link), shows the register words of a setting without "
                 "hardware, and decodes waveform captures.",
                 programName};
    app.require_subcommand(1);
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.get_formatter()->column_width(26);
    app.set_help_flag("-h,--help", "print this help and exit");
    app.set_version_flag(
        "-V,--version", std::string(programName) + " " + std::string(versioninfo::programVersion()),
        "print the version and exit");
    app.set_help_all_flag("--help-all", "print the help of every command and exit");
    app.footer(footer());

    // Each command from the table; only the one the arguments name builds its options (all of
    // them for --help-all), so that a run pays for its own command alone.
    Context context{{}, out, err, parts};
    const std::string_view chosen = chosenCommand(arguments);
    const bool all = parts.inspect ||
                     std::find(arguments.begin(), arguments.end(), "--help-all") != arguments.end();
    std::vector<std::pair<CLI::App*, std::unique_ptr<Command>>> defined;
    for (const CommandRow& row : commands()) {
        CLI::App* command = app.add_subcommand(std::string(row.name), std::string(row.description));
        command->footer(footer());
        if (all || row.name == chosen) {
            std::unique_ptr<Command> made = row.make();
            made->define(*command, context);
            defined.emplace_back(command, std::move(made));
        }
    }

    if (parts.inspect) {
        parts.inspect(app);
        return exitDone;
    }

    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        const int code = error.get_exit_code();
        if (code == static_cast<int>(CLI::ExitCodes::Success)) {
            std::ostringstream text;
            const int status = app.exit(error, text, err);
            out << UsageText::wrapped(
                text.str(), UsageText::helpWidth(std::getenv("COLUMNS"), parts.terminalColumns));
            return checkedOutput(out, err, status);
        }
        std::string where = programName;
        const CLI::App* command = &app;
        for (const CLI::App* selected : app.get_subcommands()) {
            where += " " + selected->get_name();
            command = selected;
        }
        std::string problem = error.what();
        // The parser names what is left over in an order of its own: name the first.
        if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
            const std::vector<std::string> left = command->remaining();
            if (!left.empty()) {
                const std::string& first = left.front();
                problem = first.starts_with("-") ? "unknown option '" + first + "'" +
                                                       didYouMean(first.substr(0, first.find('=')),
                                                                  optionNames(*command))
                                                 : "unexpected argument '" + first + "'";
            }
        } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) ||
                   dynamic_cast<const CLI::ValidationError*>(&error)) {
            if (const std::optional<std::string> missing = missingValue(*command, problem))
                problem = *missing;
            else if (const std::optional<std::string> often = givenTooOften(*command, problem))
                problem = *often;
        }
        if (command == &app && !arguments.empty() && !arguments.front().starts_with("-")) {
            std::vector<std::string> names;
            for (const CommandRow& row : commands())
                names.emplace_back(row.name);
            const std::optional<std::string> near = UsageText::nearest(arguments.front(), names);
            problem =
                "unknown command '" + arguments.front() + "'" +
                (near ? ": did you mean " + *near + "? The commands are " : ": the commands are ") +
                commandList();
        } else if (command == &app && problem == "A subcommand is required") {
            // An option of no command, before any command: the program's own mistyped.
            const std::vector<std::string> own = optionNames(app);
            const auto unknown = std::find_if(
                arguments.begin(), arguments.end(), [&own](const std::string& argument) {
                    return argument.starts_with("-") &&
                           std::find(own.begin(), own.end(), argument) == own.end();
                });
            problem = unknown == arguments.end()
                          ? "no command given: the commands are " + commandList()
                          : "unknown option '" + *unknown + "'" +
                                didYouMean(unknown->substr(0, unknown->find('=')), own);
        }
        err << programName << ": " << problem << "\nRun '" << where << " --help' for the options."
            << std::endl;
        return exitUsage;
    }

    const RunStatus ran = runReportingErrors(err, [&] {
        checkVerbosity(context);
        for (const auto& [command, made] : defined)
            if (command->parsed()) {
                checkStandardInput(*command);
                // Beside a file on standard output, the command's own output goes to standard
                // error, so that the file stays whole.
                Context own{context, fileTakesStandardOutput(*command) ? err : out, err, parts};
                return made->run(own);
            }
        return exitUsage;
    });
    if (ran.failed)
        return ran.status;
    return checkedOutput(out, err, ran.status);
}

} // namespace Cli
