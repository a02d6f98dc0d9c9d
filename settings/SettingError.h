#pragma once

#include <stdexcept>
#include <string>

// The error of the settings in a header of its own: what only raises or reports one (a command
// of the command line that reads no settings) needs nothing of the settings themselves, the
// link choice and the link lines under them.
namespace Settings {

// A setting that can't be used. The message names where it came from (the option, or the
// settings file, line and key) and says what is wrong.
class SettingError : public std::runtime_error {
public:
    enum class Kind {
        Usage, // something needed is missing: the command line can't be used as it is
        Value, // a value that doesn't convert, or a setting out of range
    };
    SettingError(Kind errorKind, const std::string& message)
        : std::runtime_error(message), kind(errorKind)
    {
    }
    Kind kind;
};

} // namespace Settings
