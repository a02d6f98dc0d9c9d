#pragma once

#include "board/Wires.h"
#include "links/LinkChoice.h"
#include "sim/BoardSleeper.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class FtdiSystem;
class GpioSystem;
class PortLink;
class SpidevSystem;
class VirtualBoard;

// What the links are built on. The program passes the real libraries; tests pass fakes.
struct LinkSystems {
    // The system's parallel ports; by default makeSystemPortLink.
    std::function<std::unique_ptr<PortLink>()> parport;
    // The GPIO character devices and the FTDI library; without them a link of that kind can't
    // be built (PortError).
    std::shared_ptr<GpioSystem> gpio;
    std::shared_ptr<FtdiSystem> ftdi;
    // The kernel's SPI devices (spidev); without it an SPI link can't be built.
    std::shared_ptr<SpidevSystem> spidev;
    // The virtual board's pauses; by default real ones.
    BoardSleeper boardSleeper;
};

// A link as its row makes it. The virtual board is also needed as a board, for its window.
struct MadeLink {
    std::unique_ptr<BoardLink> link;
    VirtualBoard* virtualBoard = nullptr; // the board behind the link, for a virtual link
};

// One kind of link to the board: everything the program knows of it. The table of these rows
// (LinkTable) is all that the parsing of a link's text, its text and its description, the help
// of both front ends, the settings and the factory know of the kinds.
struct LinkKind {
    std::string name;    // the text's first part: "gpio"
    std::string form;    // the text's form: "gpio:CHIP:strobe=N,d0=N,d5=N"; the name alone
    std::string example; // a text of the form: "gpio:gpiochip0:strobe=17,d0=27,d5=22"
    std::string what;    // what it is, in the help: "Linux GPIO lines"

    // What it can do.
    bool hasPortAddress = false;  // it is a port at an address (the port setting applies)
    bool readsBack = false;       // it can read a line back (the data register)
    bool sendsWholeWords = false; // it sends a whole word at once (MadeLink's wordLink)
    bool clocksItself = false;    // it clocks the bits at its text's hz=: no pause applies
    bool readsMuxout = false;     // it can read the chip's MUXOUT pin (BoardLink::readMuxout)

    // Reads a text whose first part is the name; raises LinkChoiceError. Null for a kind whose
    // text is its name alone.
    std::function<LinkChoice(const std::string& text)> parse;
    // The text that reads back as the same link; null: the name.
    std::function<std::string(const LinkChoice&)> text;
    // The link in words, for the window's "Board link:" and the messages.
    std::function<std::string(const LinkChoice&)> describe;
    // Builds the link, touching no hardware: the hardware is taken at the link's first use.
    // portAddress is the port the front end starts on (a virtual board sits there). Raises
    // PortError when this build can't serve the kind.
    std::function<MadeLink(const LinkChoice&, std::int32_t portAddress, LinkSystems& systems)> make;
};

namespace LinkTable {

// Every row: the built-in ones (parport, virtual, gpio, ftdi) in that order, then those
// registered, in the order they were.
std::vector<const LinkKind*> rows();
// The row of that name; null when there is none.
const LinkKind* find(std::string_view name);
// The row of a link's kind. Raises std::invalid_argument for a kind of no row.
const LinkKind& of(const LinkChoice& choice);

// Whether the row's text may name the input wired to the chip's MUXOUT pin (muxout=): a link
// that reads MUXOUT and whose text is more than its name. The virtual board reads its own.
bool takesMuxout(const LinkKind& row);
// Whether the link as chosen can read the chip's MUXOUT pin: its row reads MUXOUT, and its
// text names the input where the row takes one.
bool readsMuxout(const LinkChoice& choice);

// Adds a row for the registration's lifetime (a test's own kind of link). Raises
// std::invalid_argument when a row of that name is there already.
class Registration {
public:
    explicit Registration(const LinkKind& row);
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

private:
    const LinkKind* row_;
};

// The forms of every row, as a list: "parport, virtual, gpio:... or ftdi:...".
std::string formsList();
// The same with what each is: "parport (the parallel port, the default), virtual (a virtual
// demo board), ..."; the row named `bare` by its form alone.
std::string formsWithWhat(std::string_view bare = {});
// The example of a link's text for the help and the messages: that of the first row whose
// form takes more than its name (gpio's).
const std::string& example();
// The help of a link text: the forms with what each is, how a line is inverted and the
// example, after `examplePrefix` ("--link " in the window), and the MUXOUT input: "parport (the
// parallel port, the default), ...; '!' before N inverts a line, for example gpio:...; muxout=N
// after the lines ...".
std::string help(std::string_view bare = {}, std::string_view examplePrefix = {});

// Why a pause given beside this link doesn't apply (option: "--pause-ms", value its text);
// empty when it applies.
std::string pauseRefusal(const LinkChoice& choice, const std::string& option,
                         const std::string& value);

} // namespace LinkTable
