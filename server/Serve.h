#pragma once

#include "settings/Settings.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}
class BoardLink;

// demoboard-cli serve: the boards as a SCPI instrument on the network (server/Server).
namespace Serve {

struct Options {
    std::string listen = "127.0.0.1:5025";
    std::vector<std::string> boards; // NAME=SETTINGS_FILE
    std::vector<std::string> allow;  // ADDRESS/PREFIX
    std::size_t maxClients = 16;
    double idleSeconds = 600;
};

// What the command does, for its row of the command table.
inline constexpr const char* description =
    "serve the boards as a SCPI instrument over TCP (raw socket, one command a line), for "
    "pyvisa and the lab's automation; SCPI has no authentication";

// The command's own options; the settings options are the command line's.
void addOptions(CLI::App& command, Options& options);

// What the command line gives the server: a board's settings from a settings file with the
// options given beside it on top ("" for the options alone), and the link to a board, built
// as every command builds it.
struct Parts {
    std::function<Settings::Resolved(const std::string& settingsFile)> settings;
    std::function<std::shared_ptr<BoardLink>(const Settings::Resolved& setting)> link;
};

// Sets the boards up and serves until SIGINT or SIGTERM; returns the exit status. Settings
// that can't be used raise as every command's do (SettingError, SettingsFileError); a
// --board, --listen or --allow that can't be used is a usage error (2), an address that can't
// be listened on a failure (1).
int run(const Options& options, const Parts& parts, std::ostream& out, std::ostream& err);

} // namespace Serve
