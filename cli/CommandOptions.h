#pragma once

// What the commands' options share that reads no settings: an option's empty value refused,
// the files on standard output and standard input, -v and -q, and the help's footer. Apart from
// the options of the settings and the link (cli/CommandLine.h), so that the objects that define
// options and read no settings (cli/Cli.cpp) include neither the settings nor the links.

#include "cli/Context.h"

#include <ostream>
#include <string>

// CLI11's parser is named only: each file that defines options includes CLI11 itself.
namespace CLI {
class App;
class Option;
} // namespace CLI

namespace Cli {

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
