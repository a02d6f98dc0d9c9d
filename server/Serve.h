#pragma once

#include "server/ServeOptions.h"
#include "settings/Settings.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

class BoardLink;

// demoboard-cli serve: the boards as a SCPI instrument on the network (server/Server). Its
// options are server/ServeOptions.h; here is its run, on the settings and the links.
namespace Serve {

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
