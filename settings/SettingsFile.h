#pragma once

#include "settings/Settings.h"

#include <cstddef>
#include <stdexcept>
#include <string>

// The settings file: TOML, one key per setting, named as the command line's option
// ("output = \"750\"", "pause-ms = 10"). The window and the command line read the same file.
namespace Settings {

// A settings file that can't be read or written, isn't TOML, holds a key that is no setting,
// or a value of the wrong type. The message names the file, and the line and key where it
// applies, and says what to do.
class SettingsFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The most a settings file holds: a few hundred bytes are written, and a file read is refused
// above this, so that a file named by mistake can't fill the memory.
inline constexpr std::size_t maxSettingsFileBytes = std::size_t{64} * 1024;

// The settings the file gives, each with its origin "FILE:LINE: key 'KEY'" so that a value
// that doesn't convert is reported there. Texts stay texts; a number becomes its decimal text
// and a boolean (fastlock) "on" or "off". Raises SettingsFileError.
Setup readSettingsFile(const std::string& path);

// The settings of a front end: the file's when a path is given, with the settings given beside
// it laid on top (Setup::overriddenBy), resolved. Raises SettingsFileError or SettingError.
Resolved load(const std::string& settingsPath, const Setup& given);

// Writes every setting of the resolved set-up (settingsOf) to the file, replacing it whole:
// the text goes into a temporary file made for it alone in the same folder, flushed to the
// disk and renamed over the file, and the folder is flushed, so an old file is never left half
// overwritten and no file already there (nor one a link points at) is ever written. A
// symbolic link at the path is followed: its target is replaced and the link stays. A file the
// user may not write is refused, as writing into it would be, and not replaced. Raises
// SettingsFileError naming the file that failed (the temporary one, when it was), and
// SettingError (Kind::Value), naming the option, for a text that isn't UTF-8, which a
// settings file can't hold.
void writeSettingsFile(const std::string& path, const Resolved& resolved);
// The text writeSettingsFile writes, for a front end that writes it elsewhere (standard
// output). Raises SettingError for a text that isn't UTF-8, as writeSettingsFile does.
std::string settingsFileText(const Resolved& resolved);

} // namespace Settings
