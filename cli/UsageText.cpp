#include "cli/UsageText.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <sstream>

namespace Cli::UsageText {

namespace {

// The optimal string alignment distance: insertions, deletions, substitutions and the swap of
// two neighbours, each one edit.
std::size_t editDistance(std::string_view a, std::string_view b)
{
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// Where a help line's description begins: after the option's name and at least two blanks,
// for a line that begins with blanks; 0 for any other line.
std::size_t descriptionColumn(const std::string& line)
{
    if (!line.starts_with("  "))
        return 0;
    const std::size_t name = line.find_first_not_of(' ');
    const std::size_t gap = line.find("  ", name);
    if (gap == std::string::npos)
        return name;
    const std::size_t text = line.find_first_not_of(' ', gap);
    return text == std::string::npos ? name : text;
}

void wrapLine(const std::string& line, std::size_t width, std::string& out)
{
    if (line.size() <= width) {
        out += line;
        return;
    }
    std::size_t indent = descriptionColumn(line);
    // A name that leaves too little room: its continuation lines start further left.
    if (indent + 20 > width)
        indent = std::min<std::size_t>(line.find_first_not_of(' '), 8);
    std::size_t start = 0;
    bool first = true;
    while (start < line.size()) {
        const std::size_t prefix = first ? 0 : indent;
        std::size_t room = width - prefix;
        if (line.size() - start <= room) {
            out += std::string(prefix, ' ') + line.substr(start);
            break;
        }
        // The last blank within the room, past where the text of a first line begins.
        const std::size_t least = first ? std::max<std::size_t>(indent, 1) : 1;
        std::size_t cut = line.rfind(' ', start + room);
        if (cut == std::string::npos || cut < start + least)
            cut = line.find(' ', start + room); // a word longer than the room stays whole
        if (cut == std::string::npos) {
            out += std::string(prefix, ' ') + line.substr(start);
            break;
        }
        out += std::string(prefix, ' ') + line.substr(start, cut - start) + "\n";
        start = line.find_first_not_of(' ', cut);
        if (start == std::string::npos)
            break;
        first = false;
    }
}

} // namespace

std::optional<std::string> nearest(std::string_view given, const std::vector<std::string>& names)
{
    std::optional<std::string> best;
    std::size_t bestDistance = 0;
    for (const std::string& name : names) {
        const std::size_t distance = editDistance(given, name);
        // The dashes of an option are no part of how much of its name is changed.
        const std::size_t letters =
            name.size() - std::min(name.find_first_not_of('-'), name.size());
        if (distance > 2 || distance * 3 > letters)
            continue;
        if (!best || distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

std::size_t helpWidth(const char* columns, std::size_t terminalColumns)
{
    if (columns) {
        std::size_t value = 0;
        const char* end = columns + std::strlen(columns);
        const auto [at, error] = std::from_chars(columns, end, value);
        if (error == std::errc() && at == end && value >= 20)
            return value;
    }
    return terminalColumns >= 20 ? terminalColumns : 80;
}

std::string wrapped(const std::string& help, std::size_t width)
{
    std::string out;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        wrapLine(line, width, out);
        out += "\n";
    }
    if (!help.ends_with("\n") && !out.empty())
        out.pop_back();
    return out;
}

} // namespace Cli::UsageText
