#include "board/PortError.h"
#include "links/FtdiLink.h"
#include "links/hardware/HardwareLinks.h"

#include <ftdi.h>
#include <libusb.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

using Context = std::unique_ptr<ftdi_context, void (*)(ftdi_context*)>;

Context newContext()
{
    return Context(ftdi_new(), &ftdi_free);
}

// Whether this process may write the device file libusb opens for a device.
bool writable(int bus, int address)
{
    char path[64];
    std::snprintf(path, sizeof path, "/dev/bus/usb/%03d/%03d", bus, address);
    return ::access(path, R_OK | W_OK) == 0 || errno != EACCES;
}

class LibFtdiDevice : public FtdiDevice {
public:
    explicit LibFtdiDevice(Context context) : context_(std::move(context)) {}
    ~LibFtdiDevice() override { ftdi_usb_close(context_.get()); }
    LibFtdiDevice(const LibFtdiDevice&) = delete;
    LibFtdiDevice& operator=(const LibFtdiDevice&) = delete;

    int setBitbang(std::uint8_t outputMask) override
    {
        return ftdi_set_bitmode(context_.get(), outputMask, BITMODE_BITBANG) < 0 ? -1 : 0;
    }

    // ftdi_write_data returns when the USB transfer has completed: the byte is in the chip,
    // which puts it on the pins at its next bit-bang clock, microseconds later.
    int write(std::uint8_t byte) override
    {
        unsigned char buffer[1] = {byte};
        return ftdi_write_data(context_.get(), buffer, 1) == 1 ? 0 : -1;
    }

    int write(const std::vector<std::uint8_t>& bytes) override
    {
        std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
        const int size = static_cast<int>(buffer.size());
        return ftdi_write_data(context_.get(), buffer.data(), size) == size ? 0 : -1;
    }

    int setBitbangRate(int baudrate) override
    {
        return ftdi_set_baudrate(context_.get(), baudrate) < 0 ? -1 : 0;
    }

    int mpsseBaseClock() override
    {
        switch (context_->type) {
        case TYPE_2232H:
        case TYPE_4232H:
        case TYPE_232H:
            return 60000000;
        case TYPE_2232C:
            return 12000000;
        default:
            return 0;
        }
    }

    int setMpsse(std::uint8_t outputMask) override
    {
        if (ftdi_set_bitmode(context_.get(), 0, BITMODE_RESET) < 0)
            return -1;
        return ftdi_set_bitmode(context_.get(), outputMask, BITMODE_MPSSE) < 0 ? -1 : 0;
    }

    // In bit-bang mode the pin read gives the levels of all eight pins, inputs among them.
    int readPins(std::uint8_t& pins) override
    {
        unsigned char levels = 0;
        if (ftdi_read_pins(context_.get(), &levels) < 0)
            return -1;
        pins = levels;
        return 0;
    }

    std::string errorText() override { return ftdi_get_error_string(context_.get()); }

private:
    Context context_;
};

class LibFtdiSystem : public FtdiSystem {
public:
    std::vector<FtdiDeviceInfo> find(UsbId id) override
    {
        std::vector<FtdiDeviceInfo> devices;
        Context context = newContext();
        if (!context)
            throw PortError("Can't look for FTDI devices: libftdi can't start the USB library "
                            "(libusb). Check that the computer's USB works (\"lsusb\" lists "
                            "what it sees), then try again.");
        ftdi_device_list* list = nullptr;
        // The list may hold some devices when the search fails half-way: freed either way.
        const int count = ftdi_usb_find_all(context.get(), &list, id.vendor, id.product);
        if (count < 0) {
            ftdi_list_free(&list);
            throw PortError(std::string("Can't look for FTDI devices: ") +
                            librarySentence(ftdi_get_error_string(context.get())) +
                            " Check that the computer's USB works (\"lsusb\" lists what it "
                            "sees), then try again.");
        }
        for (ftdi_device_list* entry = list; entry; entry = entry->next) {
            FtdiDeviceInfo device;
            libusb_device_descriptor descriptor{};
            if (libusb_get_device_descriptor(entry->dev, &descriptor) == 0)
                device.id = {descriptor.idVendor, descriptor.idProduct};
            device.bus = libusb_get_bus_number(entry->dev);
            device.address = libusb_get_device_address(entry->dev);
            char manufacturer[128] = "";
            char description[128] = "";
            char serial[128] = "";
            if (ftdi_usb_get_strings(context.get(), entry->dev, manufacturer, sizeof manufacturer,
                                     description, sizeof description, serial, sizeof serial) == 0) {
                device.description = description;
                device.serial = serial;
            } else {
                device.unreadableForPermission = !writable(device.bus, device.address);
                device.unreadable = device.unreadableForPermission
                                        ? "permission denied"
                                        : ftdi_get_error_string(context.get());
            }
            devices.push_back(device);
        }
        ftdi_list_free(&list);
        return devices;
    }

    std::unique_ptr<FtdiDevice> open(const FtdiDeviceInfo& device, OpenError& error,
                                     std::string& text) override
    {
        Context context = newContext();
        if (!context) {
            error = OpenError::Other;
            text = "libftdi can't start";
            return nullptr;
        }
        // Interface A: the ADBUS pins of the two-channel chips. 0, or -1 (unknown interface),
        // -2 (no context) or -3 (a device already open): none of them the user's to mend.
        if (ftdi_set_interface(context.get(), INTERFACE_A) < 0) {
            error = OpenError::Other;
            text = ftdi_get_error_string(context.get());
            return nullptr;
        }
        // The device found by its bus and address, opened by ftdi_usb_open_dev, whose results
        // are documented (those of ftdi_usb_open_bus_addr mean other things for the same codes).
        libusb_device* found = nullptr;
        ftdi_device_list* list = nullptr;
        if (ftdi_usb_find_all(context.get(), &list, device.id.vendor, device.id.product) >= 0)
            for (ftdi_device_list* entry = list; entry && !found; entry = entry->next)
                if (libusb_get_bus_number(entry->dev) == device.bus &&
                    libusb_get_device_address(entry->dev) == device.address)
                    found = libusb_ref_device(entry->dev);
        ftdi_list_free(&list);
        if (!found) {
            error = OpenError::Other;
            text = "it is no longer connected";
            return nullptr;
        }
        const int result = ftdi_usb_open_dev(context.get(), found);
        libusb_unref_device(found);
        error = ftdiOpenError(result, writable(device.bus, device.address));
        if (error == OpenError::None)
            return std::make_unique<LibFtdiDevice>(std::move(context));
        text = ftdi_get_error_string(context.get());
        return nullptr;
    }
};

} // namespace

std::shared_ptr<FtdiSystem> makeLibFtdiSystem()
{
    return std::make_shared<LibFtdiSystem>();
}
