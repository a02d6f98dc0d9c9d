#include "links/FtdiLink.h"

#include <utility>

namespace {

std::string deviceTitle(const FtdiDeviceInfo& device)
{
    std::string text = usbIdText(device.id);
    if (!device.description.empty())
        text += " \"" + device.description + "\"";
    if (!device.serial.empty())
        text += " serial " + device.serial;
    return text + " (USB bus " + std::to_string(device.bus) + ", device " +
           std::to_string(device.address) + ")";
}

std::string idsText(const std::vector<UsbId>& ids)
{
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            text += i + 1 == ids.size() ? " or " : ", ";
        text += usbIdText(ids[i]);
    }
    return text;
}

// The library's text as a sentence of the message: libftdi ends some of its texts with a
// question mark of their own ("Perhaps not a BM/2232C type chip?"), which takes no full stop.
std::string asSentence(const std::string& text)
{
    if (!text.empty() && (text.back() == '.' || text.back() == '?' || text.back() == '!'))
        return text;
    return text + ".";
}

const char* const permissionAdvice =
    "Put the example udev rules 60-demoboard.rules (in /usr/share/doc/demoboard/examples/ "
    "once installed, in packaging/ of the source) into /etc/udev/rules.d/: they give FTDI "
    "adapters to the group plugdev. Join that group (see \"Without a parallel port\" in the "
    "README), then log out and in again and plug the adapter in anew.";

} // namespace

FtdiLineDevice::FtdiLineDevice(std::shared_ptr<FtdiSystem> system, const LinkChoice& spec)
    : system_(std::move(system)), spec_(spec)
{
}

std::uint8_t FtdiLineDevice::byteFor(const LineMapping& mapping, const LineLevels& levels)
{
    std::uint8_t byte = 0;
    if (levels.strobe)
        byte |= static_cast<std::uint8_t>(1u << mapping.strobe.pin);
    if (levels.d0)
        byte |= static_cast<std::uint8_t>(1u << mapping.d0.pin);
    if (levels.d5)
        byte |= static_cast<std::uint8_t>(1u << mapping.d5.pin);
    return byte;
}

std::string FtdiLineDevice::notFoundMessage()
{
    const std::vector<UsbId> ids =
        spec_.usbId ? std::vector<UsbId>{*spec_.usbId} : defaultFtdiIds();
    std::string message = "No FTDI device " + idsText(ids);
    if (!spec_.serial.empty())
        message += " with the serial number " + spec_.serial;
    message += " is connected.";

    std::vector<FtdiDeviceInfo> found = system_->find({0, 0});
    if (spec_.usbId)
        for (const FtdiDeviceInfo& device : system_->find(*spec_.usbId)) {
            bool listed = false;
            for (const FtdiDeviceInfo& other : found)
                listed = listed || (other.bus == device.bus && other.address == device.address);
            if (!listed)
                found.push_back(device);
        }
    if (found.empty())
        return message + " No FTDI device is connected at all: plug the adapter in (\"lsusb\" "
                         "lists what the computer sees).";
    std::string list;
    bool denied = false;
    for (const FtdiDeviceInfo& device : found) {
        list += list.empty() ? "" : ", ";
        list += deviceTitle(device);
        if (!device.unreadable.empty())
            list += " whose serial number can't be read: " + device.unreadable;
        denied = denied || device.unreadableForPermission;
    }
    message += " The FTDI devices found: " + list +
               ". Name one by its VID:PID and serial number, as in ftdi:VID:PID:SERIAL:...";
    if (denied)
        message += std::string(" ") + permissionAdvice;
    return message;
}

void FtdiLineDevice::open(const LineLevels& levels)
{
    const std::vector<UsbId> ids =
        spec_.usbId ? std::vector<UsbId>{*spec_.usbId} : defaultFtdiIds();
    const FtdiDeviceInfo* chosen = nullptr;
    std::vector<FtdiDeviceInfo> candidates;
    for (const UsbId& id : ids) {
        candidates = system_->find(id);
        for (const FtdiDeviceInfo& device : candidates)
            if (!chosen && (spec_.serial.empty() || device.serial == spec_.serial))
                chosen = &device;
        if (chosen)
            break;
    }
    if (!chosen)
        throw PortError(notFoundMessage());

    const std::string title = deviceTitle(*chosen);
    FtdiSystem::OpenError error = FtdiSystem::OpenError::None;
    std::string text;
    std::unique_ptr<FtdiDevice> device = system_->open(*chosen, error, text);
    if (!device) {
        switch (error) {
        case FtdiSystem::OpenError::Permission:
            throw PortError("Permission denied opening the FTDI device " + title + ". " +
                            permissionAdvice);
        case FtdiSystem::OpenError::Busy:
            throw PortError("The FTDI device " + title +
                            " is busy: libftdi detaches the kernel's serial driver (ftdi_sio) "
                            "from it by itself, but couldn't here, or another program holds "
                            "it (" +
                            text +
                            "). End the program that uses it (a terminal on /dev/ttyUSB*), or "
                            "unload the driver with \"sudo modprobe -r ftdi_sio\", then try "
                            "again.");
        default:
            throw PortError("Can't open the FTDI device " + title + ": " + asSentence(text));
        }
    }
    const std::uint8_t mask = byteFor(spec_.lines, {true, true, true});
    if (device->setBitbang(mask) < 0)
        throw PortError("Can't switch the FTDI device " + title +
                        " to bit-bang mode: " + asSentence(device->errorText()) +
                        " The link needs a chip with bit-bang mode: an FT232R, FT232H or "
                        "FT2232.");
    opened_ = std::move(device);
    title_ = title;
    try {
        set(levels);
    } catch (const PortError&) {
        close();
        throw;
    }
}

void FtdiLineDevice::set(const LineLevels& levels)
{
    if (opened_->write(byteFor(spec_.lines, levels)) < 0)
        throw PortError("Writing to the FTDI device " + title_ +
                        " failed: " + asSentence(opened_->errorText()) +
                        " The send has stopped: check that the adapter is still plugged in, "
                        "then send again.");
}

void FtdiLineDevice::close()
{
    opened_.reset();
}
