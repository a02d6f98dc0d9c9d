/*
 * Finds, opens and drives FTDI chips through libftdi1 and libusb, both loaded at the first find or
 * open. find copies what it learns of each device into plain records, and open searches again for
 * the device with the same bus and address, so no library pointer is kept between the two. An
 * opened device owns its libftdi context and shares the table of functions. Its operations return
 * -1 on failure, and errorText then gives the reason from the same context.
 */
#include "board/PortError.h"
#include "links/FtdiSystem.h"
#include "links/hardware/HardwareLinks.h"
#include "links/hardware/SharedLibrary.h"

#include <ftdi.h>
#include <libusb.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// The functions of libftdi1 and of the libusb-1.0 under it that the links call, looked up once
// when the libraries are loaded.
struct LibFtdi {
    // The libusb functions are given device pointers that come from libftdi's search, so usbSoname
    // must name the libusb that libftdi itself uses. If either library or one function is missing,
    // PortError leaves the constructor and no half-filled table remains.
    LibFtdi(const std::string& soname, const std::string& usbSoname)
    {
        const SharedLibrary ftdi(soname, "The FTDI link", "libftdi1-2");
        ftdi.bind(ftdi_new, "ftdi_new");
        ftdi.bind(ftdi_free, "ftdi_free");
        ftdi.bind(ftdi_usb_close, "ftdi_usb_close");
        ftdi.bind(ftdi_set_bitmode, "ftdi_set_bitmode");
        ftdi.bind(ftdi_write_data, "ftdi_write_data");
        ftdi.bind(ftdi_set_baudrate, "ftdi_set_baudrate");
        ftdi.bind(ftdi_read_pins, "ftdi_read_pins");
        ftdi.bind(ftdi_get_error_string, "ftdi_get_error_string");
        ftdi.bind(ftdi_usb_find_all, "ftdi_usb_find_all");
        ftdi.bind(ftdi_list_free, "ftdi_list_free");
        ftdi.bind(ftdi_usb_get_strings, "ftdi_usb_get_strings");
        ftdi.bind(ftdi_set_interface, "ftdi_set_interface");
        ftdi.bind(ftdi_usb_open_dev, "ftdi_usb_open_dev");
        const SharedLibrary usb(usbSoname, "The FTDI link", "libusb-1.0-0");
        usb.bind(libusb_get_device_descriptor, "libusb_get_device_descriptor");
        usb.bind(libusb_get_bus_number, "libusb_get_bus_number");
        usb.bind(libusb_get_device_address, "libusb_get_device_address");
        usb.bind(libusb_ref_device, "libusb_ref_device");
        usb.bind(libusb_unref_device, "libusb_unref_device");
    }

    decltype(&::ftdi_new) ftdi_new = nullptr;
    decltype(&::ftdi_free) ftdi_free = nullptr;
    decltype(&::ftdi_usb_close) ftdi_usb_close = nullptr;
    decltype(&::ftdi_set_bitmode) ftdi_set_bitmode = nullptr;
    decltype(&::ftdi_write_data) ftdi_write_data = nullptr;
    decltype(&::ftdi_set_baudrate) ftdi_set_baudrate = nullptr;
    decltype(&::ftdi_read_pins) ftdi_read_pins = nullptr;
    decltype(&::ftdi_get_error_string) ftdi_get_error_string = nullptr;
    decltype(&::ftdi_usb_find_all) ftdi_usb_find_all = nullptr;
    decltype(&::ftdi_list_free) ftdi_list_free = nullptr;
    decltype(&::ftdi_usb_get_strings) ftdi_usb_get_strings = nullptr;
    decltype(&::ftdi_set_interface) ftdi_set_interface = nullptr;
    decltype(&::ftdi_usb_open_dev) ftdi_usb_open_dev = nullptr;
    decltype(&::libusb_get_device_descriptor) libusb_get_device_descriptor = nullptr;
    decltype(&::libusb_get_bus_number) libusb_get_bus_number = nullptr;
    decltype(&::libusb_get_device_address) libusb_get_device_address = nullptr;
    decltype(&::libusb_ref_device) libusb_ref_device = nullptr;
    decltype(&::libusb_unref_device) libusb_unref_device = nullptr;
};

using Context = std::unique_ptr<ftdi_context, void (*)(ftdi_context*)>;

// The result is empty when ftdi_new fails, so callers check it before use. The deleter is the
// library's own ftdi_free, which a unique_ptr doesn't call on null.
Context newContext(const LibFtdi& library)
{
    return Context(library.ftdi_new(), library.ftdi_free);
}

// Whether this process may write the device file libusb opens for a device.
bool writable(int bus, int address)
{
    // Bus 1 and address 5 give /dev/bus/usb/001/005.
    char path[64];
    std::snprintf(path, sizeof path, "/dev/bus/usb/%03d/%03d", bus, address);
    // Only a refusal for lack of permission counts as not writable. When access fails for another
    // reason, such as a file that is gone, the answer is true, so that the failure isn't blamed on
    // permissions.
    return ::access(path, R_OK | W_OK) == 0 || errno != EACCES;
}

class LibFtdiDevice : public FtdiDevice {
public:
    // The context must already have its device open: mpsseBaseClock reads the chip type that
    // opening sets, and the destructor closes the device.
    LibFtdiDevice(std::shared_ptr<const LibFtdi> library, Context context)
        : lib_(std::move(library)), context_(std::move(context))
    {
    }
    // Runs before the members are destroyed, so the device is closed while its context still
    // exists; the context's deleter then frees it.
    ~LibFtdiDevice() override { lib_->ftdi_usb_close(context_.get()); }
    LibFtdiDevice(const LibFtdiDevice&) = delete;
    LibFtdiDevice& operator=(const LibFtdiDevice&) = delete;

    int setBitbang(std::uint8_t outputMask) override
    {
        // A set bit makes its pin an output and a clear bit an input: 0xFB leaves only bit 2 as an
        // input.
        return lib_->ftdi_set_bitmode(context_.get(), outputMask, BITMODE_BITBANG) < 0 ? -1 : 0;
    }

    // ftdi_write_data returns when the USB transfer has completed: the byte is in the chip,
    // which puts it on the pins at its next bit-bang clock, microseconds later.
    int write(std::uint8_t byte) override
    {
        unsigned char buffer[1] = {byte};
        // The library returns the number of bytes written, so anything but 1 is a failure, 0
        // included.
        return lib_->ftdi_write_data(context_.get(), buffer, 1) == 1 ? 0 : -1;
    }

    int write(const std::vector<std::uint8_t>& bytes) override
    {
        std::vector<unsigned char> buffer(bytes.begin(), bytes.end());
        const int size = static_cast<int>(buffer.size());
        // A partial write is a failure too: 3 bytes gone out of 4 give -1, although those 3 have
        // reached the chip.
        return lib_->ftdi_write_data(context_.get(), buffer.data(), size) == size ? 0 : -1;
    }

    int setBitbangRate(int baudrate) override
    {
        return lib_->ftdi_set_baudrate(context_.get(), baudrate) < 0 ? -1 : 0;
    }

    // The clock in Hz from which the chip's MPSSE derives its rates: 60 MHz for the H types, 12
    // MHz for the 2232C. 0 means that the chip isn't one of these, so a caller must check for it
    // before dividing.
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
        // The reset takes the chip out of whatever mode it was in, such as bit-bang, before MPSSE
        // is turned on. If it fails, MPSSE isn't tried.
        if (lib_->ftdi_set_bitmode(context_.get(), 0, BITMODE_RESET) < 0)
            return -1;
        return lib_->ftdi_set_bitmode(context_.get(), outputMask, BITMODE_MPSSE) < 0 ? -1 : 0;
    }

    // In bit-bang mode the pin read gives the levels of all eight pins, inputs among them.
    int readPins(std::uint8_t& pins) override
    {
        // Read into a local first, so that pins keeps its old value when the read fails.
        unsigned char levels = 0;
        if (lib_->ftdi_read_pins(context_.get(), &levels) < 0)
            return -1;
        pins = levels;
        return 0;
    }

    // The context holds the text of its latest error, so this is to be asked before another call
    // on the device replaces it.
    std::string errorText() override { return lib_->ftdi_get_error_string(context_.get()); }

private:
    std::shared_ptr<const LibFtdi> lib_;
    Context context_;
};

class LibFtdiSystem : public FtdiSystem {
public:
    LibFtdiSystem(std::string soname, std::string usbSoname)
        : soname_(std::move(soname)), usbSoname_(std::move(usbSoname))
    {
    }

    // Returns a record for each device found, including those whose strings can't be read. Raises
    // PortError when the libraries can't be loaded, libftdi can't start or the search fails; an
    // empty result means that the search worked and found nothing.
    std::vector<FtdiDeviceInfo> find(UsbId id) override
    {
        load();
        std::vector<FtdiDeviceInfo> devices;
        Context context = newContext(*lib_);
        if (!context)
            throw PortError("Can't look for FTDI devices: libftdi can't start the USB library "
                            "(libusb). Check that the computer's USB works (\"lsusb\" lists "
                            "what it sees), then try again.");
        ftdi_device_list* list = nullptr;
        // The list may hold some devices when the search fails half-way: freed either way.
        const int count = lib_->ftdi_usb_find_all(context.get(), &list, id.vendor, id.product);
        if (count < 0) {
            lib_->ftdi_list_free(&list);
            throw PortError(std::string("Can't look for FTDI devices: ") +
                            librarySentence(lib_->ftdi_get_error_string(context.get())) +
                            " Check that the computer's USB works (\"lsusb\" lists what it "
                            "sees), then try again.");
        }
        for (ftdi_device_list* entry = list; entry; entry = entry->next) {
            FtdiDeviceInfo device;
            // Zeroed at the start; if the descriptor can't be read, device.id just keeps its
            // default.
            libusb_device_descriptor descriptor{};
            if (lib_->libusb_get_device_descriptor(entry->dev, &descriptor) == 0)
                device.id = {descriptor.idVendor, descriptor.idProduct};
            // Bus and address are what open later uses to find this same device.
            device.bus = lib_->libusb_get_bus_number(entry->dev);
            device.address = lib_->libusb_get_device_address(entry->dev);
            // ftdi_usb_get_strings is told the size of each buffer so that it can't write past the
            // end. The manufacturer is fetched but not kept.
            char manufacturer[128] = "";
            char description[128] = "";
            char serial[128] = "";
            // Reading the strings means opening the device, so it can fail for want of permission
            // even though the device was listed.
            if (lib_->ftdi_usb_get_strings(context.get(), entry->dev, manufacturer,
                                           sizeof manufacturer, description, sizeof description,
                                           serial, sizeof serial) == 0) {
                device.description = description;
                device.serial = serial;
            } else {
                // Permission is looked at first, because its plain wording replaces the library's
                // own text.
                device.unreadableForPermission = !writable(device.bus, device.address);
                device.unreadable = device.unreadableForPermission
                                        ? "permission denied"
                                        : lib_->ftdi_get_error_string(context.get());
            }
            devices.push_back(device);
        }
        lib_->ftdi_list_free(&list);
        return devices;
    }

    // Gives the device with error set to None, or null with both error and text filled in.
    // Libraries that can't be loaded raise PortError instead.
    std::unique_ptr<FtdiDevice> open(const FtdiDeviceInfo& device, OpenError& error,
                                     std::string& text) override
    {
        load();
        Context context = newContext(*lib_);
        if (!context) {
            error = OpenError::Other;
            text = "libftdi can't start";
            return nullptr;
        }
        // Interface A: the ADBUS pins of the two-channel chips. 0, or -1 (unknown interface),
        // -2 (no context) or -3 (a device already open): none of them the user's to mend.
        if (lib_->ftdi_set_interface(context.get(), INTERFACE_A) < 0) {
            error = OpenError::Other;
            text = lib_->ftdi_get_error_string(context.get());
            return nullptr;
        }
        // The device found by its bus and address, opened by ftdi_usb_open_dev, whose results
        // are documented (those of ftdi_usb_open_bus_addr mean other things for the same codes).
        libusb_device* found = nullptr;
        // Stays null if the search fails before finding a device; the list is freed after the
        // search whatever its result.
        ftdi_device_list* list = nullptr;
        if (lib_->ftdi_usb_find_all(context.get(), &list, device.id.vendor, device.id.product) >= 0)
            for (ftdi_device_list* entry = list; entry && !found; entry = entry->next)
                if (lib_->libusb_get_bus_number(entry->dev) == device.bus &&
                    lib_->libusb_get_device_address(entry->dev) == device.address)
                    found = lib_->libusb_ref_device(entry->dev);
        // Freeing the list drops its references to the devices. The one taken by libusb_ref_device
        // keeps the chosen device valid until it has been opened.
        lib_->ftdi_list_free(&list);
        // Also reached when the search itself failed. A device plugged in again since find usually
        // has a new address, so it no longer matches.
        if (!found) {
            error = OpenError::Other;
            text = "it is no longer connected";
            return nullptr;
        }
        const int result = lib_->ftdi_usb_open_dev(context.get(), found);
        // An open handle holds its own reference, so this one can be given back whether or not the
        // opening succeeded.
        lib_->libusb_unref_device(found);
        // The library's result is judged together with this process's right to write the device
        // file.
        error = ftdiOpenError(result, writable(device.bus, device.address));
        // The move hands the open context to the device; otherwise it would be freed on return.
        if (error == OpenError::None)
            return std::make_unique<LibFtdiDevice>(lib_, std::move(context));
        // Copied into text while the context still exists.
        text = lib_->ftdi_get_error_string(context.get());
        return nullptr;
    }

private:
    // The libraries, loaded at the first call. Raises PortError when they can't be.
    void load()
    {
        // lib_ is set only once both libraries have loaded, so a failed attempt is made afresh at
        // the next call.
        if (!lib_)
            lib_ = std::make_shared<const LibFtdi>(soname_, usbSoname_);
    }

    std::string soname_;
    std::string usbSoname_;
    // Shared with the devices, which may outlive this object.
    std::shared_ptr<const LibFtdi> lib_;
};

} // namespace

// Only stores the two names; loading waits for the first find or open.
std::shared_ptr<FtdiSystem> makeLibFtdiSystem(const std::string& soname,
                                              const std::string& usbSoname)
{
    return std::make_shared<LibFtdiSystem>(soname, usbSoname);
}
