/*
 * Searches the computer for devices that suit one kind of link and pairs the text that names each
 * in a link with a description for people. findDevices chooses the search by the kind's name. A
 * kind without a search, or one whose GPIO or FTDI system is null, gives an empty list, not an
 * error.
 */
#include "links/LinkDevices.h"

#include "links/FtdiLink.h"
#include "links/GpioLink.h"
#include "links/LinkTable.h"

#include <system_error>

namespace {

std::vector<FoundDevice> parallelPorts(const ParportDirectory& directory)
{
    std::vector<ParallelPort> ports = directory.kernelPorts();
    // The second source is asked only when the first has nothing, so that a port known to both
    // isn't listed twice.
    if (ports.empty())
        ports = directory.ioportsPorts();
    std::vector<FoundDevice> found;
    found.reserve(ports.size());
    for (const ParallelPort& port : ports)
        found.push_back({{}, describePort(port) + ", " + directory.deviceNode(port).string()});
    return found;
}

std::vector<FoundDevice> gpioChips(GpioSystem& system)
{
    std::vector<FoundDevice> found;
    for (const std::string& path : system.chipPaths()) {
        int error = 0;
        // The chip is held for one round of the loop and closed at its end.
        const std::unique_ptr<GpioChip> chip = system.open(path, error);
        if (!chip) {
            // The name comes from an opened chip, so this entry goes by its path. The search then
            // continues with the other chips.
            found.push_back({path, path + ": can't be opened (" +
                                       std::generic_category().message(error) + ")"});
            continue;
        }
        const std::string name = chip->name();
        const std::string label = chip->label();
        const unsigned lines = chip->lineCount();
        found.push_back({name, name + (label.empty() ? "" : " \"" + label + "\"") + ", " +
                                   std::to_string(lines) + (lines == 1 ? " line" : " lines")});
    }
    return found;
}

std::vector<FoundDevice> ftdiAdapters(FtdiSystem& system)
{
    std::vector<FoundDevice> found;
    for (const FtdiDeviceInfo& info : system.find({0, 0})) {
        std::string device = usbIdText(info.id);
        std::string description = device;
        if (!info.description.empty())
            description += " " + info.description;
        if (!info.serial.empty()) {
            // The serial number joins the device text only when there is one to read. Otherwise
            // the ids stand alone, and two such adapters of the same model get the same text.
            device += ":" + info.serial;
            description += ", serial " + info.serial;
        } else if (!info.unreadable.empty()) {
            description += ", serial unreadable: " + info.unreadable;
        } else {
            description += ", no serial number";
        }
        found.push_back({device, description});
    }
    return found;
}

} // namespace

std::vector<FoundDevice> findDevices(const LinkKind& kind, const DeviceSystems& systems)
{
    if (kind.name == "parport")
        return parallelPorts(systems.parports);
    if (kind.name == "gpio" && systems.gpio)
        return gpioChips(*systems.gpio);
    if (kind.name == "ftdi" && systems.ftdi)
        return ftdiAdapters(*systems.ftdi);
    return {};
}
