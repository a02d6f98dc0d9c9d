#include "links/DeviceSearch.h"

#include "board/PortError.h"
#include "links/FtdiLink.h"
#include "links/GpioLink.h"
#include "links/LinkTable.h"

#include <system_error>

namespace DeviceSearch {

namespace {

// The wires' part of a kind's form (":strobe=N,d0=N,d5=N"), which the user fills in.
std::string wiresOfForm(const std::string& kind)
{
    const LinkKind* row = LinkTable::find(kind);
    if (!row)
        return {};
    const std::size_t colon = row->form.rfind(':');
    return colon == std::string::npos ? std::string() : row->form.substr(colon);
}

void addPorts(const std::filesystem::path& root, Found& found)
{
    const ParportDirectory directory(root);
    std::vector<ParallelPort> ports = directory.kernelPorts();
    if (ports.empty())
        ports = directory.ioportsPorts();
    for (const ParallelPort& port : ports) {
        FoundDevice device;
        device.kind = "parport";
        device.name = port.name;
        device.link = "parport";
        device.portAddress = port.base;
        device.node = "/dev/parport" + std::to_string(port.number);
        std::error_code error;
        device.nodeExists = std::filesystem::exists(directory.deviceNode(port), error);
        if (!device.nodeExists)
            device.problem = "There is no " + device.node +
                             ": load the ppdev module (modprobe ppdev) to use the port without "
                             "root.";
        found.devices.push_back(device);
    }
}

void addGpioChips(GpioSystem& gpio, Found& found)
{
    const std::string wires = wiresOfForm("gpio");
    std::vector<std::string> paths;
    try {
        paths = gpio.chipPaths();
    } catch (const PortError& error) {
        found.notSearched.push_back({"gpio", error.what()});
        return;
    }
    for (const std::string& path : paths) {
        FoundDevice device;
        device.kind = "gpio";
        device.node = path;
        device.name = path.substr(path.rfind('/') + 1);
        int error = 0;
        if (const std::unique_ptr<GpioChip> chip = gpio.open(path, error)) {
            device.name = chip->name();
            device.label = chip->label();
            device.lines = chip->lineCount();
        } else {
            device.problem = "It can't be opened: " + std::generic_category().message(error) + ".";
        }
        device.link = "gpio:" + device.name + wires;
        found.devices.push_back(device);
    }
}

void addFtdiAdapters(FtdiSystem& ftdi, Found& found)
{
    const std::string wires = wiresOfForm("ftdi");
    std::vector<FtdiDeviceInfo> adapters;
    try {
        adapters = ftdi.find(UsbId{0, 0});
    } catch (const PortError& error) {
        found.notSearched.push_back({"ftdi", error.what()});
        return;
    }
    for (const FtdiDeviceInfo& adapter : adapters) {
        FoundDevice device;
        device.kind = "ftdi";
        device.name = usbIdText(adapter.id);
        device.label = adapter.description;
        device.serial = adapter.serial;
        device.bus = adapter.bus;
        device.address = adapter.address;
        if (!adapter.unreadable.empty())
            device.problem =
                "Its serial number can't be read: " + librarySentence(adapter.unreadable);
        device.link =
            "ftdi:" + device.name + (device.serial.empty() ? "" : ":" + device.serial) + wires;
        found.devices.push_back(device);
    }
}

} // namespace

Found search(const std::filesystem::path& root, GpioSystem* gpio, FtdiSystem* ftdi)
{
    Found found;
    addPorts(root, found);
    if (gpio)
        addGpioChips(*gpio, found);
    else
        found.notSearched.push_back({"gpio", "This build has no GPIO link."});
    if (ftdi)
        addFtdiAdapters(*ftdi, found);
    else
        found.notSearched.push_back({"ftdi", "This build has no FTDI link."});
    return found;
}

} // namespace DeviceSearch
