/*
 * Recognises Qt's options in the command line before Qt reads it, and judges from them and the
 * environment whether a window could open. The name tables tell whether an option takes the next
 * argument, stands alone or carries its value after "=". qtOptionLength turns a match into a
 * number of arguments, and noDisplayReason steps by that number, so that an option's value isn't
 * read as an option. The environment comes in through a function, so a caller can supply its own.
 */
#include "app/qtoptions.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Qt's options as Qt 6 reads them in QGuiApplication, QApplication and the X11 (xcb)
// platform plugin, without their leading dash.
constexpr std::array<std::string_view, 16> withValue{"platform",
                                                     "platformpluginpath",
                                                     "platformtheme",
                                                     "plugin",
                                                     "qwindowgeometry",
                                                     "geometry",
                                                     "qwindowicon",
                                                     "icon",
                                                     "qwindowtitle",
                                                     "title",
                                                     "session",
                                                     "display",
                                                     "name",
                                                     "visual",
                                                     "style",
                                                     "stylesheet"};
constexpr std::array<std::string_view, 5> flags{"reverse", "testability", "widgetcount", "nograb",
                                                "dograb"};
// Options whose value follows an "=" in the same argument.
constexpr std::array<std::string_view, 3> withJoinedValue{
    "style=", "stylesheet=", "qmljsdebugger="};

// Compares whole names, so "platforms" doesn't match "platform".
bool contains(const auto& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::size_t qtOptionLength(const std::vector<std::string>& arguments, std::size_t at)
{
    // at() throws std::out_of_range for an index past the end. The view points into the argument,
    // so removing the dashes leaves the argument itself as it was.
    std::string_view name = arguments.at(at);
    // Qt reads "--platform" as "-platform".
    if (name.starts_with("--"))
        name.remove_prefix(2);
    else if (name.starts_with("-"))
        name.remove_prefix(1);
    else
        return 0;

    // The next argument counts as the value even when it starts with a dash. As the last argument,
    // the option has nothing to take and counts alone.
    if (contains(withValue, name))
        return at + 1 < arguments.size() ? 2 : 1;
    if (contains(flags, name))
        return 1;
    // "-style=fusion" gets this far because the tables above hold only bare names.
    const bool joined =
        std::any_of(withJoinedValue.begin(), withJoinedValue.end(),
                    [name](std::string_view prefix) { return name.starts_with(prefix); });
    return joined ? 1 : 0;
}

std::string noDisplayReason(const std::vector<std::string>& arguments,
                            const char* (*environment)(const char* name))
{
    // A variable that is unset and one that is set but empty both give "".
    const auto variable = [environment](const char* name) {
        const char* value = environment(name);
        return std::string(value != nullptr ? value : "");
    };
    // The environment's platform is only the starting value: a -platform option replaces it, and
    // the last of several wins.
    std::string platform = variable("QT_QPA_PLATFORM");
    bool displayOption = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::size_t length = qtOptionLength(arguments, at);
        // Length 2 means that a value follows, so reading arguments[at + 1] stays in range. A
        // -platform or -display at the very end has length 1 and is passed over.
        if (length == 2) {
            std::string_view name = arguments[at];
            name.remove_prefix(name.starts_with("--") ? 2 : 1);
            if (name == "platform")
                platform = arguments[at + 1];
            if (name == "display")
                displayOption = true;
        }
        // Steps over the value: in "-title -display" the second word is the title, and
        // displayOption stays false.
        if (length > 0)
            at += length - 1;
    }
    const bool x11 = displayOption || !variable("DISPLAY").empty();
    const bool wayland = !variable("WAYLAND_DISPLAY").empty();
    // "xcb:option=value" and the like name the X11 platform with its options.
    const std::string_view platformName = std::string_view(platform).substr(0, platform.find(':'));
    if (platformName.empty() && !x11 && !wayland)
        return "There is no display to show the window on: neither DISPLAY nor WAYLAND_DISPLAY "
               "is set. Start demoboard in a graphical session, or use demoboard-cli to program "
               "the board without a window.";
    // A Wayland display doesn't help when xcb is asked for by name. Another named platform, such
    // as offscreen, meets neither condition and gives "".
    if (platformName == "xcb" && !x11)
        return "There is no X11 display to show the window on: DISPLAY is not set. Start "
               "demoboard in a graphical session, or use demoboard-cli to program the board "
               "without a window.";
    return "";
}
