#pragma once

#include "links/ParportDirectory.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class FtdiSystem;
class GpioSystem;
class SpidevSystem;

// Where the devices for the links to the board are looked for: the kernel's files of the
// parallel ports, the gpiochips, the FTDI adapters and the SPI devices.
struct DeviceSystems {
    ParportDirectory parports;
    std::shared_ptr<GpioSystem> gpio;               // null: this build has no GPIO link
    std::shared_ptr<FtdiSystem> ftdi;               // null: this build has no FTDI link
    std::shared_ptr<SpidevSystem> spidev = nullptr; // null: this build has no SPI link
};

// What this computer has for the links to the board: its parallel ports, gpiochips and FTDI
// adapters, each with the link's text that uses it. Both front ends list them: the command
// line's `list devices` and the window's Settings ▸ Board Link... (its list is `offers`).
namespace DeviceSearch {

// One device found, as a link of its kind reaches it.
struct FoundDevice {
    std::string kind; // the link table's name of the kind: "parport", "gpio", "ftdi", "mpsse"
    std::string name; // "parport0", "gpiochip0", "0403:6001"
    // The link's text that uses it, with N for each wire the user chooses; for a parallel port
    // "parport" and the port address beside it.
    std::string link;
    std::optional<ParallelPort> port; // a parallel port as the kernel reports it
    std::string node;                 // its device file: "/dev/parport0", "/dev/gpiochip0"
    bool nodeExists = true;           // false: the kernel lists the port, /dev hasn't it
    std::string label;                // a gpiochip's label; an FTDI adapter's product
    std::optional<unsigned> lines;    // a gpiochip's number of lines, once it was opened
    std::string serial;               // an FTDI adapter's serial number
    std::optional<int> bus;           // an FTDI adapter's place on the USB
    std::optional<int> address;
    std::string problem; // why it can't be opened or read, as a sentence; empty when it can
    // What the system or the library said of the problem: "Permission denied" for a gpiochip
    // that can't be opened, the library's words for a serial number that can't be read.
    std::string cause;
    bool operator==(const FoundDevice&) const = default;
};

// One kind of device that couldn't be searched at all, and why.
struct NotSearched {
    std::string kind;
    std::string reason;
    bool failed = false; // the search itself failed; false: this build has no link of the kind
};

struct Found {
    std::vector<FoundDevice> devices; // in the order of search's kinds
    std::vector<NotSearched> notSearched;
};

// Searches for the parallel ports (the kernel's list, else proc/ioports), the gpiochips, the
// FTDI adapters (for the bit-bang link, then again for the MPSSE link: those with an MPSSE)
// and the SPI devices; a seam not given is a kind this build can't search. Opens each gpiochip
// only to read its label and lines; takes no line and no adapter.
Found search(const DeviceSystems& systems);
// The same for the one kind of link named ("parport", "gpio", "ftdi", "mpsse", whose devices
// are the FTDI adapters too, and "spidev", the SPI devices); nothing for another.
Found search(const DeviceSystems& systems, std::string_view kind);

// "58 lines", "1 line".
std::string lineCountText(unsigned lines);

// A device as Board Link... offers it.
struct Offer {
    // The part of the link's text that names the device, between the kind's name and the
    // lines: "gpiochip0", "0403:6001:A1B2C3"; empty for a device the text doesn't name (a
    // parallel port, which the port address chooses).
    std::string device;
    // The device in words: "0x378 (parport0), /dev/parport0",
    // "gpiochip0 \"pinctrl-bcm2711\", 58 lines", "0403:6014 C232HM, serial FT9XQ1".
    std::string description;
};

// The devices found, in their order, as Board Link... lists them; a parallel port's device
// file is named where the directory has it.
std::vector<Offer> offers(const Found& found, const ParportDirectory& directory);

} // namespace DeviceSearch
