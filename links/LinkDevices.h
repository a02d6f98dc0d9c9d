#pragma once

#include "links/ParportDirectory.h"

#include <memory>
#include <string>
#include <vector>

class FtdiSystem;
class GpioSystem;
struct LinkKind;

// What this computer has for the links to the board: the parallel ports the kernel reports,
// the gpiochips and the FTDI adapters.
struct DeviceSystems {
    ParportDirectory parports;
    std::shared_ptr<GpioSystem> gpio; // null: the GPIO lines can't be searched in this build
    std::shared_ptr<FtdiSystem> ftdi; // null: the same for FTDI adapters
};

// One device found for a kind of link.
struct FoundDevice {
    // The part of the link's text that names the device, between the kind's name and the
    // lines: "gpiochip0", "0403:6001:A1B2C3"; empty for a device the text doesn't name (a
    // parallel port, which the port address chooses).
    std::string device;
    // The device in words: "0x378 (parport0)", "gpiochip0 \"pinctrl-bcm2711\", 58 lines".
    std::string description;
};

// What is found for a kind of link: the parallel ports (by the kernel's list, else by
// proc/ioports), the gpiochips with their labels and line counts, the FTDI adapters with
// their ids and serial numbers; nothing for the other kinds. A chip that can't be opened is
// listed with the reason. Raises PortError when the USB can't be searched.
std::vector<FoundDevice> findDevices(const LinkKind& kind, const DeviceSystems& systems);
