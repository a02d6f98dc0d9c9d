#pragma once

#include "board/PortWires.h"
#include "board/Wires.h"
#include "links/LinkLines.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

struct LinkKind;
class PortLink;

// A port link (the system's parallel ports, the virtual board) as a board link: the wires of a
// send at an address are the port's registers there (board/PortWires), so that a send goes to
// the port at the address the front end holds at that moment (the window's port dialog, the
// port setting). Which port answers there, and the message when none does (noPortAt), are
// the port link's.
class PortAddressLink : public BoardLink {
public:
    // Over a port link it owns.
    explicit PortAddressLink(std::unique_ptr<PortLink> port);
    // Over one that outlives it.
    explicit PortAddressLink(PortLink& port);

    Wires* wiresAt(std::int32_t baseAddress) override;
    // The status pin wired to MUXOUT, through the status register at base + 1; nothing without.
    std::optional<bool> readMuxout(std::int32_t baseAddress) override;

    PortLink& port() { return port_; }
    // Reads MUXOUT on this status pin of the port's connector (10, 11, 12, 13 or 15), inverted
    // or not; a pin of no status input raises std::invalid_argument. Nothing: no MUXOUT input.
    void setMuxout(std::optional<LinkLine> pin);

private:
    std::unique_ptr<PortLink> owned_;
    std::optional<LinkLine> muxout_;
    PortLink& port_;
    std::map<std::int32_t, PortWires> wires_; // by base address, each kept for the link's life
};

// The rows of the links on a port: the parallel ports of the system, and the virtual demo
// board on the port the front end starts with.
const LinkKind& parportLinkKind();
const LinkKind& virtualLinkKind();
