#pragma once

#include "links/ParportDirectory.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FtdiSystem;
class GpioSystem;

// What this computer has for the links to the board: its parallel ports, gpiochips and FTDI
// adapters, each with the link's text that uses it. Both front ends list them (the command
// line's `list devices`).
namespace DeviceSearch {

// One device found, as a link of its kind reaches it.
struct FoundDevice {
    std::string kind; // the link table's name of the kind: "parport", "gpio", "ftdi"
    std::string name; // "parport0", "gpiochip0", "0403:6001"
    // The link's text that uses it, with N for each wire the user chooses; for a parallel port
    // "parport" and the port address beside it.
    std::string link;
    std::optional<std::int32_t> portAddress; // a parallel port's base address
    std::string node;                        // its device file: "/dev/parport0", "/dev/gpiochip0"
    bool nodeExists = true;                  // false: the kernel lists the port, /dev hasn't it
    std::string label;                       // a gpiochip's label; an FTDI adapter's product
    std::optional<unsigned> lines;           // a gpiochip's number of lines
    std::string serial;                      // an FTDI adapter's serial number
    std::optional<int> bus;                  // an FTDI adapter's place on the USB
    std::optional<int> address;
    std::string problem; // why it can't be opened or read, as a sentence; empty when it can
};

// One kind of device that couldn't be searched at all, and why.
struct NotSearched {
    std::string kind;
    std::string reason;
};

struct Found {
    std::vector<FoundDevice> devices; // parallel ports, then gpiochips, then FTDI adapters
    std::vector<NotSearched> notSearched;
};

// Searches under a root laid out as / is (the parallel ports' kernel files and /dev), through
// the GPIO and FTDI seams; a seam not given is a kind this build can't search. Opens each
// gpiochip only to read its label and lines; takes no line and no adapter.
Found search(const std::filesystem::path& root, GpioSystem* gpio, FtdiSystem* ftdi);

} // namespace DeviceSearch
