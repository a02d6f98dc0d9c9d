/*
 * Finds the computer's parallel ports in two kernel listings below root_, the parport directory
 * and the I/O port table, and words them for messages. Each call reads the tree afresh, and a
 * missing or unreadable source gives an empty list rather than an exception. The ports found are
 * what deviceNode, devicesOn and the describing functions work from.
 */
#include "links/ParportDirectory.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The N of "parportN", or -1 when the name isn't of that form.
int portNumber(const std::string& name)
{
    const std::string prefix = "parport";
    // One to four characters may follow the prefix, which keeps the number at 9999 or less and
    // clear of overflow. "parport" alone and "parport12345" both give -1.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.size() > prefix.size() + 4)
        return -1;
    int number = 0;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        number = number * 10 + (name[i] - '0');
    }
    return number;
}

// Reads only the leading decimal number, so "888 1912" gives 888. False when the file can't be
// opened or doesn't start with a number.
bool readFirstNumber(const fs::path& file, long long& value)
{
    std::ifstream in(file);
    return static_cast<bool>(in >> value);
}

// One line of proc/ioports: "  0378-037a : parport0", indented by nesting depth.
bool parseIoportsLine(const std::string& line, unsigned long& start, unsigned long& end,
                      std::string& name)
{
    std::istringstream in(line);
    std::string range;
    std::string colon;
    if (!(in >> range >> colon) || colon != ":")
        return false;
    // Takes the rest of the line, since a name may hold spaces. With nothing after the colon the
    // name stays empty, which portNumber turns down.
    std::getline(in >> std::ws, name);
    const std::size_t dash = range.find('-');
    if (dash == std::string::npos)
        return false;
    try {
        std::size_t used = 0;
        start = std::stoul(range.substr(0, dash), &used, 16);
        // stoul stops quietly at the first character that isn't a hex digit, so each half must
        // have been used up whole: "0378-037a" gives 0x378 and 0x37a, while "03g8-037a" is
        // refused.
        if (used != dash)
            return false;
        end = std::stoul(range.substr(dash + 1), &used, 16);
        if (used != range.size() - dash - 1)
            return false;
    } catch (const std::exception&) {
        // stoul throws for an empty half or a number too large; such a line is simply no match.
        return false;
    }
    return true;
}

} // namespace

ParportDirectory::ParportDirectory(fs::path root) : root_(std::move(root))
{
}

std::vector<ParallelPort> ParportDirectory::kernelPorts() const
{
    std::vector<ParallelPort> ports;
    std::error_code error;
    // With the error code, a directory that can't be opened ends the loop at once instead of
    // throwing.
    for (fs::directory_iterator it(root_ / "proc/sys/dev/parport", error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const int number = portNumber(name);
        long long base = 0;
        // The name is checked first, so base-addr is opened only for entries of the form parportN.
        // The upper limit keeps the cast below in range.
        if (number < 0 || !readFirstNumber(it->path() / "base-addr", base) || base < 0 ||
            base > INT32_MAX)
            continue;
        ports.push_back({name, number, static_cast<std::int32_t>(base)});
    }
    // A directory is listed in no particular order.
    std::sort(ports.begin(), ports.end(),
              [](const ParallelPort& a, const ParallelPort& b) { return a.number < b.number; });
    return ports;
}

std::vector<ParallelPort> ParportDirectory::ioportsPorts() const
{
    // Keyed by port number, so the several ranges of one port merge into one entry and the result
    // comes out sorted by number.
    std::map<int, ParallelPort> byNumber;
    std::ifstream in(root_ / "proc/ioports");
    std::string line;
    while (std::getline(in, line)) {
        unsigned long start = 0;
        unsigned long end = 0;
        std::string name;
        if (!parseIoportsLine(line, start, end, name))
            continue;
        const int number = portNumber(name);
        // The end is inclusive: 0378-037a is exactly three addresses and passes, 0378-0379
        // doesn't.
        if (number < 0 || start == 0 || end < start + 2 || start > INT32_MAX)
            continue;
        const auto base = static_cast<std::int32_t>(start);
        auto found = byNumber.find(number);
        // The lowest start wins whatever the order of the lines: with 0x778 and 0x378 both under
        // parport0, the base is 0x378.
        if (found == byNumber.end())
            byNumber.emplace(number, ParallelPort{name, number, base});
        else if (base < found->second.base)
            found->second.base = base;
    }
    std::vector<ParallelPort> ports;
    ports.reserve(byNumber.size());
    for (auto& entry : byNumber)
        ports.push_back(entry.second);
    return ports;
}

fs::path ParportDirectory::deviceNode(const ParallelPort& port) const
{
    // The parts joined to root_ must be relative: a path starting with "/" would replace root_ and
    // leave the fake tree.
    return root_ / "dev" / ("parport" + std::to_string(port.number));
}

std::vector<std::string> ParportDirectory::devicesOn(const ParallelPort& port) const
{
    std::vector<std::string> names;
    std::error_code error;
    const fs::path devices = root_ / "proc/sys/dev/parport" / port.name / "devices";
    // A missing directory gives an empty list, the same answer as a port with no drivers.
    for (fs::directory_iterator it(devices, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name != "active") // the file naming the device that holds the port now
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string describePort(const ParallelPort& port)
{
    return formatAddress(port.base) + " (" + port.name + ")";
}

std::string describePorts(const std::vector<ParallelPort>& ports)
{
    std::string text;
    for (const ParallelPort& port : ports) {
        if (!text.empty())
            text += ", ";
        text += describePort(port);
    }
    return text;
}

std::string noPortMessage(std::int32_t address, const std::vector<ParallelPort>& ports)
{
    const std::string start = noPortAt(address);
    // Without this case the sentence below would announce a list of ports and then name none.
    if (ports.empty())
        return start +
               ": the system reports no parallel port at all. If this computer has one, load "
               "its driver with \"sudo modprobe parport_pc\" and try again.";
    return start + ". The parallel ports of this computer are at " + describePorts(ports) +
           ": choose one of these as the port address.";
}
