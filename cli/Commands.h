#pragma once

#include "cli/Context.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>

// The commands of demoboard-cli, one row each: its name, what it does, and the command itself,
// which adds its options and runs. The command list of the help, of the messages and of the
// completion comes from the table.
namespace Cli {

class Command {
public:
    virtual ~Command() = default;
    // Adds the command's options to its part of the command line.
    virtual void define(CLI::App& command, Context& context) = 0;
    // Runs the command once its options are read; the exit status. Raises the errors of the
    // settings, the files and the link, which Cli::run reports.
    virtual int run(Context& context) = 0;
};

struct CommandRow {
    std::string_view name;
    std::string_view description;
    std::unique_ptr<Command> (*make)();
};

// Every command, in the order of the help.
std::span<const CommandRow> commands();
// "words, send, custom, sweep, hop, decode and diff".
std::string commandList();

} // namespace Cli
