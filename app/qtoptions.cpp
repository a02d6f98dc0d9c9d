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

bool contains(const auto& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

std::size_t qtOptionLength(const std::vector<std::string>& arguments, std::size_t at)
{
    std::string_view name = arguments.at(at);
    // Qt reads "--platform" as "-platform".
    if (name.starts_with("--"))
        name.remove_prefix(2);
    else if (name.starts_with("-"))
        name.remove_prefix(1);
    else
        return 0;

    if (contains(withValue, name))
        return at + 1 < arguments.size() ? 2 : 1;
    if (contains(flags, name))
        return 1;
    const bool joined =
        std::any_of(withJoinedValue.begin(), withJoinedValue.end(),
                    [name](std::string_view prefix) { return name.starts_with(prefix); });
    return joined ? 1 : 0;
}
