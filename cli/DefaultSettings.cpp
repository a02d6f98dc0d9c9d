/*
 * Builds the settings in layers, each laid over the one before: the default file, the file the
 * caller names, then the link from the environment.
 */
#include "cli/DefaultSettings.h"

#include "settings/SettingsFile.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace Cli::DefaultSettings {

namespace {

// An environment variable that is set and not empty.
std::optional<std::string> variable(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

} // namespace

std::optional<std::string> path()
{
    // An empty XDG_CONFIG_HOME counts as unset, so HOME=/home/a then gives
    // /home/a/.config/demoboard/default.toml.
    if (const std::optional<std::string> config = variable("XDG_CONFIG_HOME"))
        return *config + "/demoboard/default.toml";
    if (const std::optional<std::string> home = variable("HOME"))
        return *home + "/.config/demoboard/default.toml";
    return std::nullopt;
}

Settings::Setup under(const std::string& settingsPath)
{
    Settings::Setup setup;
    if (const std::optional<std::string> file = path()) {
        std::error_code error;
        // With the error_code, a check that fails returns false instead of throwing, so the
        // default file is skipped.
        if (std::filesystem::exists(*file, error))
            setup = Settings::readSettingsFile(*file);
    }
    // A named file is read without an existence check, unlike the optional default.
    if (!settingsPath.empty())
        setup = setup.overriddenBy(Settings::readSettingsFile(settingsPath));
    if (const std::optional<std::string> link = variable("DEMOBOARD_LINK")) {
        Settings::Setup fromEnvironment;
        fromEnvironment.set(Settings::Key::link, Settings::Value{*link, "DEMOBOARD_LINK"});
        setup = setup.overriddenBy(fromEnvironment);
    }
    return setup;
}

} // namespace Cli::DefaultSettings
