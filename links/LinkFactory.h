#pragma once

#include "board/PortLink.h"
#include "links/LinkChoice.h"
#include "sim/VirtualBoard.h"

#include <cstdint>
#include <functional>
#include <memory>

class FtdiSystem;
class GpioSystem;

// What the links are built on. The program passes the real libraries; tests pass fakes.
struct LinkSystems {
    // The system's parallel ports; by default makeSystemPortLink.
    std::function<std::unique_ptr<PortLink>()> parport;
    // The GPIO character devices and the FTDI library; without them a link of that kind can't
    // be built (PortError).
    std::shared_ptr<GpioSystem> gpio;
    std::shared_ptr<FtdiSystem> ftdi;
    // The virtual board's pauses; by default real ones.
    VirtualBoard::Sleeper boardSleeper;
};

// A link as a spec names it. The virtual board is a port link of its own; the program also
// needs it as a board, for its window.
struct BoardLink {
    std::unique_ptr<PortLink> link;
    VirtualBoard* virtualBoard = nullptr; // the link itself, for a virtual link; else null
};

// Builds the link. Touches no hardware: the port, the GPIO lines or the FTDI device are taken at
// the link's first access, and a failure there is a PortError of that access. portAddress is
// the parallel port's base address the front end starts with (its port setting): the virtual
// board sits on that port, so that the words sent there reach it. The parallel port link and
// the line links take their addresses from each access.
BoardLink makeBoardLink(const LinkChoice& spec, std::int32_t portAddress, LinkSystems systems = {});
