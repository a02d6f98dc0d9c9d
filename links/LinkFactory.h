#pragma once

#include "capture/VcdCapture.h"
#include "links/LinkChoice.h"
#include "links/LinkTable.h"

#include <cstdint>
#include <memory>
#include <string>

// Builds the link by its row of the link table. Touches no hardware: the port, the GPIO lines
// or the FTDI device are taken at the link's first use, and a failure there is a PortError of
// that use. portAddress is the parallel port's base address the front end starts with (its
// port setting): the virtual board sits on that port, so that the words sent there reach it.
// The links on a port take their address from each send. Raises PortError when this build
// can't serve the kind.
MadeLink makeBoardLink(const LinkChoice& spec, std::int32_t portAddress, LinkSystems systems = {});

// The link both front ends send through: the link the settings name, with the waveform
// capture around it when a capture file is given.
struct OpenedLink {
    MadeLink made;                       // the link; its virtual board, if it is one
    std::unique_ptr<VcdCapture> capture; // null without a capture file
    BoardLink* link = nullptr;           // what to send through: the capture, or the link
    const LinkKind* kind = nullptr;      // the link's row
};

// Builds the link (makeBoardLink) and, when capturePath isn't empty, the capture around it,
// which creates the file. Raises PortError as makeBoardLink does, CaptureError when the file
// can't be created.
OpenedLink openBoardLink(const LinkChoice& spec, std::int32_t portAddress,
                         const std::string& capturePath, LinkSystems systems = {});
