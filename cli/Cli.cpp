#include "cli/Cli.h"

#include "capture/VcdCapture.h"
#include "capture/VcdReader.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "dialogs/versioninfo.h"
#include "settings/RegisterFile.h"
#include "settings/SettingsFile.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <ostream>

namespace Cli {

namespace {

using Settings::SettingError;
using Settings::SettingsFileError;

// The command the arguments name: the first that isn't an option (the program's own options
// take no value); nothing when there is none.
std::string_view chosenCommand(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments)
        if (!argument.starts_with("-"))
            return argument;
    return {};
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
        "--version", std::string(programName) + " " + std::string(versioninfo::programVersion()),
        "print the version and exit");
    app.set_help_all_flag("--help-all", "print the help of every command and exit");
    app.footer(footer());

    // Each command from the table; only the one the arguments name builds its options (all of
    // them for --help-all), so that a run pays for its own command alone.
    Context context{out, err, parts};
    const std::string_view chosen = chosenCommand(arguments);
    const bool all = std::find(arguments.begin(), arguments.end(), "--help-all") != arguments.end();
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

    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        const int code = error.get_exit_code();
        if (code == static_cast<int>(CLI::ExitCodes::Success))
            return app.exit(error, out, err);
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
            if (!left.empty())
                problem =
                    (left.front().starts_with("-") ? "unknown option '" : "unexpected argument '") +
                    left.front() + "'";
        }
        if (command == &app && !arguments.empty() && !arguments.front().starts_with("-"))
            problem =
                "unknown command '" + arguments.front() + "': the commands are " + commandList();
        else if (command == &app && problem == "A subcommand is required")
            problem = "no command given: the commands are " + commandList();
        err << programName << ": " << problem << "\nRun '" << where << " --help' for the options."
            << std::endl;
        return exitUsage;
    }

    try {
        for (const auto& [command, made] : defined)
            if (command->parsed())
                return made->run(context);
    } catch (const SettingError& error) {
        err << programName << ": " << error.what() << std::endl;
        return error.kind == SettingError::Kind::Usage ? exitUsage : exitValue;
    } catch (const SettingsFileError& error) {
        err << programName << ": " << error.what() << std::endl;
        return exitPortOrFile;
    } catch (const VcdReader::CaptureReadError& error) {
        err << programName << ": " << error.what() << std::endl;
        return exitPortOrFile;
    } catch (const RegisterFile::RegisterFileError& error) {
        err << programName << ": " << error.what() << std::endl;
        return exitPortOrFile;
    } catch (const CaptureError& error) {
        err << programName << ": " << error.what() << std::endl;
        return exitPortOrFile;
    } catch (const PortError& error) {
        err << programName << ": " << error.what() << std::endl;
        return exitPortOrFile;
    }
    return exitUsage;
}

} // namespace Cli
