#pragma once

// The options the commands share, as CLI11 defines them: those of the settings (by their keys)
// and of the link, an option's empty value refused, the files on standard output and standard
// input, -v and -q, and the help's footer. Apart from the settings they give (cli/CommandLine.h),
// so that the objects that define options (cli/Cli.cpp, cli/CommandOptions.cpp) include neither
// the settings' values nor the links.

#include "cli/Context.h"

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// CLI11's parser is named only: each file that defines options includes CLI11 itself.
namespace CLI {
class App;
class Option;
} // namespace CLI

namespace Cli {

// The options of the settings that a command takes, by key.
struct SettingOptions {
    std::map<std::string, CLI::Option*, std::less<>> byKey;
    std::vector<std::string> fields;     // --field NAME=VALUE, in the order given
    CLI::Option* virtualBoard = nullptr; // --virtual, the short form of --link virtual
    std::string settingsPath;
    std::string savePath;
    std::ostream* standardOutput = nullptr; // where --save - writes
};

// The settings options named after what they set, with --field and --settings; `only` takes
// just these keys, `omit` leaves out the keys the command sets itself (a sweep sets the output
// frequency, so it takes no dividers either).
void addSettings(CLI::App& command, SettingOptions& options,
                 const std::vector<std::string_view>& only = {},
                 const std::vector<std::string_view>& omit = {});
// --save FILE; '-' is the context's standard output.
void addSave(CLI::App& command, SettingOptions& options, Context& context);

// The link options beside the settings (the link, the port and the pause are settings):
// --virtual for --link virtual, and the capture of the wires.
struct LinkOptions {
    std::string capturePath;
    std::ostream* standardOutput = nullptr; // where --capture - writes
};

// --virtual and --capture; the capture '-' is the context's standard output.
void addLink(CLI::App& command, LinkOptions& options, SettingOptions& settings, Context& context);

// The last value given to the option (a flag's too); nothing when it wasn't given.
std::optional<std::string> lastGiven(const CLI::Option* option);

// Refuses an empty value of an option whose empty text would read as the option not given (a
// file name, a count), as a value left out is: "--save needs a value (FILE)". The parser then
// reports "NAME: missing", which the usage message words.
CLI::Option* needsValue(CLI::Option* option);
// Whether the command's own output goes to standard error because a file option (--save or
// --capture) names '-', standard output, which then carries that file alone. Raises
// SettingError (Kind::Usage) when two file options (--out, --save, --capture) name '-'.
bool fileTakesStandardOutput(const CLI::App& command);
// Raises SettingError (Kind::Usage) when two files the command reads (--settings, --from, its
// FILE arguments) name '-', standard input, which can be read only once.
void checkStandardInput(const CLI::App& command);
// Writes the text whole to standard output, or raises OutputError saying that `what` ("the
// settings") can't be written there, and why.
void writeStandardOutput(std::ostream& out, const std::string& text, const std::string& what);
// -v/--verbose and -q/--quiet of a command that talks to a board.
void addVerbosity(CLI::App& command, Context& context);
// Raises the usage error of --verbose and --quiet given together.
void checkVerbosity(const Context& context);
// The footer of every help text: the exit statuses and how settings are read.
std::string footer();

} // namespace Cli
