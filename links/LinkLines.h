#pragma once

#include <cstdint>

// What a link's text names an adapter's hardware by: its lines and its USB ids
// (links/LinkChoice), in a header of their own for what talks to an adapter without reading
// link texts (the seams of the hardware libraries, their fakes).

// One output line of an adapter: a GPIO line offset or an FTDI bit-bang pin.
struct LinkLine {
    unsigned pin = 0;
    bool inverted = false;
    bool operator==(const LinkLine&) const = default;
};

// The adapter's lines that carry the board connector's pins 1, 2 and 7.
struct LineMapping {
    LinkLine strobe; // connector pin 1, nStrobe
    LinkLine d0;     // connector pin 2, D0: the serial data
    LinkLine d5;     // connector pin 7, D5: the framing
    bool operator==(const LineMapping&) const = default;
};

// A USB vendor and product id.
struct UsbId {
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    bool operator==(const UsbId&) const = default;
};
