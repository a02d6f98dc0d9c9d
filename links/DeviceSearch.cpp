/*
 * Collects the devices that each kind of board link could use, and puts them into words for a
 * chooser. A search starts from an empty result that is handed to one helper per kind; each helper
 * appends the devices it finds, or a note that its kind couldn't be searched. A PortError from the
 * GPIO or FTDI search becomes such a note, so the other kinds are still listed. The offers are
 * made afterwards from the stored fields alone, so those fields must tell an opened device from
 * one that failed.
 */
#include "links/DeviceSearch.h"

#include "board/PortError.h"
#include "links/FtdiLink.h"
#include "links/GpioLink.h"
#include "links/LinkTable.h"
#include "links/MpsseLink.h"
#include "links/SpidevLink.h"

#include <algorithm>
#include <system_error>

namespace DeviceSearch {

namespace {

// The wires' part of a kind's form (":strobe=N,d0=N,d5=N"), which the user fills in.
std::string wiresOfForm(const std::string& kind)
{
    const LinkKind* row = LinkTable::find(kind);
    if (!row)
        return {};
    // The last colon starts the wires, and it stays in the result, so the text can be appended
    // straight after a device's name. An unknown kind or a form without a colon adds nothing.
    const std::size_t colon = row->form.rfind(':');
    return colon == std::string::npos ? std::string() : row->form.substr(colon);
}

// The part of an FTDI link's text that names the adapter: "0403:6001", "0403:6001:A50285BI".
std::string adapterPart(const FoundDevice& adapter)
{
    return adapter.name + (adapter.serial.empty() ? "" : ":" + adapter.serial);
}

void addPorts(const ParportDirectory& directory, Found& found)
{
    std::vector<ParallelPort> ports = directory.kernelPorts();
    // The second list is read only when the first is empty, so the two are never mixed and a port
    // isn't listed from both.
    if (ports.empty())
        ports = directory.ioportsPorts();
    for (const ParallelPort& port : ports) {
        FoundDevice device;
        device.kind = "parport";
        device.name = port.name;
        device.link = "parport";
        device.port = port;
        device.node = "/dev/parport" + std::to_string(port.number);
        std::error_code error;
        // With the error code, a check that fails doesn't throw: it counts as a missing node, and
        // the port is still listed with its problem.
        device.nodeExists = std::filesystem::exists(directory.deviceNode(port), error);
        if (!device.nodeExists)
            device.problem = "There is no " + device.node +
                             ": load the ppdev module (modprobe ppdev) to use the port without "
                             "root.";
        found.devices.push_back(device);
    }
}

void addGpioChips(GpioSystem* gpio, Found& found)
{
    if (!gpio) {
        found.notSearched.push_back({"gpio", "This build has no GPIO link."});
        return;
    }
    // The same wires text ends every chip's link, so it is looked up once.
    const std::string wires = wiresOfForm("gpio");
    std::vector<std::string> paths;
    try {
        paths = gpio->chipPaths();
    } catch (const PortError& error) {
        found.notSearched.push_back({"gpio", error.what(), true});
        return;
    }
    for (const std::string& path : paths) {
        FoundDevice device;
        device.kind = "gpio";
        device.node = path;
        // "/dev/gpiochip0" gives "gpiochip0"; a path without a slash is kept whole, as npos + 1
        // wraps to 0.
        device.name = path.substr(path.rfind('/') + 1);
        int error = 0;
        // The chip is held only for this if and else, so it is released before the next path is
        // opened. On failure the line count stays unset, which is how offerOf knows the chip
        // couldn't be opened.
        if (const std::unique_ptr<GpioChip> chip = gpio->open(path, error)) {
            device.name = chip->name();
            device.label = chip->label();
            device.lines = chip->lineCount();
        } else {
            device.cause = std::generic_category().message(error);
            device.problem = "It can't be opened: " + device.cause + ".";
        }
        // Built after the opening, because the chip's own name may have replaced the one taken
        // from the path.
        device.link = "gpio:" + device.name + wires;
        found.devices.push_back(device);
    }
}

// The FTDI adapters, for the bit-bang link ("ftdi", its text with the wires) or for the
// MPSSE link ("mpsse", its text naming the adapter alone).
void addFtdiAdapters(FtdiSystem* ftdi, Found& found, const std::string& kind = "ftdi")
{
    if (!ftdi) {
        found.notSearched.push_back({kind, "This build has no FTDI link."});
        return;
    }
    const std::string wires = kind == "ftdi" ? wiresOfForm("ftdi") : std::string();
    std::vector<FtdiDeviceInfo> adapters;
    try {
        adapters = ftdi->find(UsbId{0, 0});
    } catch (const PortError& error) {
        found.notSearched.push_back({kind, error.what(), true});
        return;
    }
    for (const FtdiDeviceInfo& adapter : adapters) {
        // The MPSSE link drives only the chips that have an MPSSE (FT232H, FT2232H, FT4232H),
        // not an FT232R's bit-bang pins.
        if (kind == "mpsse" && std::find(defaultMpsseIds().begin(), defaultMpsseIds().end(),
                                         adapter.id) == defaultMpsseIds().end())
            continue;
        FoundDevice device;
        device.kind = kind;
        device.name = usbIdText(adapter.id);
        device.label = adapter.description;
        device.serial = adapter.serial;
        device.bus = adapter.bus;
        device.address = adapter.address;
        // An adapter whose serial number can't be read is still listed; the raw cause is kept
        // beside the sentence because offerOf puts it into its own wording.
        if (!adapter.unreadable.empty()) {
            device.cause = adapter.unreadable;
            device.problem =
                "Its serial number can't be read: " + librarySentence(adapter.unreadable);
        }
        // adapterPart reads the name and the serial, so both must be set by now. For example
        // "mpsse:0403:6014:FT9XQ1", or "ftdi:0403:6001" followed by the wires when there is no
        // serial.
        device.link = kind + ":" + adapterPart(device) + wires;
        found.devices.push_back(device);
    }
}

void addSpidevDevices(SpidevSystem* spidev, Found& found)
{
    if (!spidev) {
        found.notSearched.push_back({"spidev", "This build has no SPI link."});
        return;
    }
    for (const std::string& path : spidev->devicePaths()) {
        FoundDevice device;
        device.kind = "spidev";
        device.name = path.substr(path.rfind('/') + 1);
        device.node = path;
        // The link takes the whole path, not the short name; nothing is opened here, so no problem
        // is recorded.
        device.link = "spidev:" + path;
        found.devices.push_back(device);
    }
}

// What Board Link... says of one device.
Offer offerOf(const FoundDevice& device, const ParportDirectory& directory)
{
    if (device.port)
        return {{},
                describePort(*device.port) + ", " + directory.deviceNode(*device.port).string()};
    if (device.kind == "spidev")
        return {device.node, device.node};
    if (device.kind == "gpio") {
        // A chip that can't be opened is named by its device file.
        if (!device.lines)
            return {device.node, device.node + ": can't be opened (" + device.cause + ")"};
        return {device.name, device.name +
                                 (device.label.empty() ? "" : " \"" + device.label + "\"") + ", " +
                                 lineCountText(*device.lines)};
    }
    // What remains is an FTDI adapter of either kind. A serial number is shown first, then the
    // reason it couldn't be read, and only without both is it said to have none.
    std::string description = device.name;
    if (!device.label.empty())
        description += " " + device.label;
    if (!device.serial.empty())
        description += ", serial " + device.serial;
    else if (!device.cause.empty())
        description += ", serial unreadable: " + device.cause;
    else
        description += ", no serial number";
    return {adapterPart(device), description};
}

} // namespace

Found search(const DeviceSystems& systems)
{
    Found found;
    addPorts(systems.parports, found);
    addGpioChips(systems.gpio.get(), found);
    addFtdiAdapters(systems.ftdi.get(), found);
    // The same adapters are gone through a second time, so one with an MPSSE appears twice, once
    // per kind, each with its own link text.
    addFtdiAdapters(systems.ftdi.get(), found, "mpsse");
    addSpidevDevices(systems.spidev.get(), found);
    return found;
}

Found search(const DeviceSystems& systems, std::string_view kind)
{
    // An unknown kind leaves both lists empty, just as a parallel port search that finds no port
    // does.
    Found found;
    if (kind == "parport")
        addPorts(systems.parports, found);
    else if (kind == "gpio")
        addGpioChips(systems.gpio.get(), found);
    else if (kind == "ftdi" || kind == "mpsse")
        addFtdiAdapters(systems.ftdi.get(), found, std::string(kind));
    else if (kind == "spidev")
        addSpidevDevices(systems.spidev.get(), found);
    return found;
}

std::string lineCountText(unsigned lines)
{
    return std::to_string(lines) + (lines == 1 ? " line" : " lines");
}

std::vector<Offer> offers(const Found& found, const ParportDirectory& directory)
{
    std::vector<Offer> offered;
    offered.reserve(found.devices.size());
    // No device is skipped, so an offer's index is also that of its device in found.devices.
    for (const FoundDevice& device : found.devices)
        offered.push_back(offerOf(device, directory));
    return offered;
}

} // namespace DeviceSearch
