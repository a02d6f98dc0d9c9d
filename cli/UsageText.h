#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the usage messages and the help of demoboard-cli are made of beside the parser's own
// words: the nearest of the names a mistyped one may have meant, and the help wrapped at the
// terminal's width.
namespace Cli::UsageText {

// The name among `names` nearest to `given` by the edits that turn one into the other (a
// letter added, left out, changed or two swapped): nothing when none is near enough to be a
// slip of the keyboard (more than 2 edits, or more than a third of the name). The first of
// equally near ones.
std::optional<std::string> nearest(std::string_view given, const std::vector<std::string>& names);

// The width of the help: COLUMNS when it is a number from 20 up, else the terminal's width
// (0: not a terminal), else 80.
std::size_t helpWidth(const char* columns, std::size_t terminalColumns);

// The parser's help with each line longer than `width` broken at its blanks; a line's
// continuation is indented to where its text begins after the option's name, so that the
// descriptions stay a column.
std::string wrapped(const std::string& help, std::size_t width);

} // namespace Cli::UsageText
