#pragma once

#include "links/LinkLines.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Which link carries the three wires to the demo board, as the user names it. Each kind of link
// is a row of the link table (links/LinkTable), which reads and writes its text; the built-in
// ones:
//   parport                                       the PC's parallel ports (the default)
//   virtual                                       the virtual demo board
//   gpio:CHIP:strobe=N,d0=N,d5=N                  Linux GPIO lines (CHIP: name, path or label)
//   ftdi[:VID:PID][:SERIAL]:strobe=N,d0=N,d5=N    an FTDI chip in bit-bang mode (N: 0 to 7)
//   spidev:/dev/spidevB.C[:hz=N][:cs=!]           a Linux SPI device (its chip select on d5)
//   mpsse[:VID:PID][:SERIAL][:hz=N][:cs=PIN][:cs=!]  an FTDI chip's MPSSE (chip select on d5)
// The lines are named by the board connector's pins: strobe (pin 1), d0 (pin 2), d5 (pin 7).
// A '!' before a line's number (or before its name) inverts that line. An optional fourth,
// muxout=N, is an input that reads the chip's MUXOUT pin back: a GPIO line, an FTDI pin, or
// on the parallel port one of its status pins (parport:muxout=ack|busy|paper-out|select|error).

// A text that names no link. The message says what is wrong, shows the forms and an example.
class LinkChoiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct LinkChoice {
    std::string kind = "parport"; // the name of the kind's row in the link table
    std::string chip;             // gpio: the gpiochip's name, path or label
    std::optional<UsbId> usbId;   // ftdi: the device's ids; none: FTDI's usual ones in turn
    std::string serial;           // ftdi: the device's serial number; empty: any
    LineMapping lines;            // gpio, ftdi
    std::string device;           // another kind's device (a path, an address); empty: none
    std::uint32_t clockHz = 0;    // a link that clocks the bits itself (spidev): its clock, Hz
    // The input wired to the chip's MUXOUT pin (parport, gpio, ftdi); none: the link reads
    // nothing back. On the parallel port the pin is the connector's (10, 11, 12, 13 or 15).
    std::optional<LinkLine> muxout;
    bool operator==(const LinkChoice&) const = default;
};

// The ids an FTDI link tries in turn when none is given: FT232R, FT232H, FT2232.
const std::vector<UsbId>& defaultFtdiIds();

// Reads a link's text by the row its first part names. Raises LinkChoiceError.
LinkChoice parseLinkChoice(const std::string& text);

// The text that reads back as the same link.
std::string linkChoiceText(const LinkChoice& spec);

// The link in words, for the window and messages: "parallel port", "virtual demo board",
// "GPIO gpiochip0 (strobe 17, d0 27, d5 22)", "FTDI 0403:6001 (strobe 0, d0 1, d5 2)".
std::string describeLink(const LinkChoice& spec);

// "0403:6001": four lower-case hexadecimal digits each.
std::string usbIdText(UsbId id);
