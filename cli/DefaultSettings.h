#pragma once

#include "settings/Settings.h"

#include <optional>
#include <string>

// What lies under the command line's options: the user's default settings file, the
// --settings file over it, and DEMOBOARD_LINK over both for the link.
namespace Cli::DefaultSettings {

// $XDG_CONFIG_HOME/demoboard/default.toml, or ~/.config/demoboard/default.toml when
// XDG_CONFIG_HOME is unset or empty; nothing when neither it nor HOME is set.
std::optional<std::string> path();

// The settings under the options: the default file's when it exists, the file at
// `settingsPath` over them when one is given, and DEMOBOARD_LINK's link over both when it is
// set and not empty. Raises Settings::SettingsFileError.
Settings::Setup under(const std::string& settingsPath);

} // namespace Cli::DefaultSettings
