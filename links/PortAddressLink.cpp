/*
 * Drives the board through the registers of a parallel port, and supplies the table rows of the
 * real port and of the virtual board. Wires for an address and reads of MUXOUT both go through the
 * same port_, which for a virtual link is the VirtualBoard itself. A row's make creates the link
 * and then calls setMuxout; until a pin is set there, readMuxout has no answer. For the real port
 * the pin comes from the link's text, for the virtual one it is fixed.
 */
#include "links/PortAddressLink.h"

#include "board/PortLink.h"
#include "board/WireMap.h"
#include "links/LinkTable.h"
#include "links/LinkText.h"
#include "links/SystemPortLink.h"
#include "sim/VirtualBoard.h"

#include <stdexcept>
#include <utility>

// Takes ownership of the port, which must not be null. port_ is bound to the object owned_ holds,
// so the class must declare owned_ before port_.
PortAddressLink::PortAddressLink(std::unique_ptr<PortLink> port)
    : owned_(std::move(port)), port_(*owned_)
{
}

// Borrows the port: owned_ stays empty, and the caller must keep the port alive as long as the
// link.
PortAddressLink::PortAddressLink(PortLink& port) : port_(port)
{
}

Wires* PortAddressLink::wiresAt(std::int32_t baseAddress)
{
    // Wires are built only at the first request for an address; later requests for it get the same
    // object, which the link owns.
    return &wires_.try_emplace(baseAddress, port_, baseAddress).first->second;
}

void PortAddressLink::setMuxout(std::optional<LinkLine> pin)
{
    // Checked before it is stored, because readMuxout uses the result of statusPinAt without
    // testing it. A refused pin leaves the previous setting, and none turns reading off.
    if (pin && !WireMap::statusPinAt(pin->pin))
        throw std::invalid_argument("Pin " + std::to_string(pin->pin) +
                                    " of the parallel port is no status input.");
    muxout_ = pin;
}

std::optional<bool> PortAddressLink::readMuxout(std::int32_t baseAddress)
{
    if (!muxout_)
        return std::nullopt;
    // Wraps as the control register's address does: such an address names no port.
    const auto statusPort =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(baseAddress) +
                                  static_cast<std::uint32_t>(WireMap::statusOffset));
    const std::uint8_t status = port_.readByte(statusPort);
    // The comparison flips the level when the line is inverted: a high pin reads true as it is and
    // false with '!'.
    return WireMap::statusPinLevel(*WireMap::statusPinAt(muxout_->pin), status) !=
           muxout_->inverted;
}

namespace {

const char* const parportForm = "parport:muxout=PIN";
const char* const parportExample = "parport:muxout=ack";

// "ack, busy, paper-out, select or error".
std::string statusPinNames()
{
    std::string names;
    const std::size_t count = std::size(WireMap::statusPins);
    for (std::size_t i = 0; i < count; ++i)
        names += std::string(i == 0           ? ""
                             : i + 1 == count ? " or "
                                              : ", ") +
                 WireMap::statusPins[i].name;
    return names;
}

// parport, or parport:muxout=PIN with PIN a status pin's name, '!' before it inverting it.
LinkChoice parseParport(const std::string& text)
{
    LinkChoice spec;
    spec.kind = "parport";
    if (text == "parport")
        return spec;
    // "parport:muxout=ack" gives the option "muxout=ack", then the name "muxout" and the value
    // "ack". Without an equals sign the whole option is the name.
    const std::string option = text.substr(text.find(':') + 1);
    const auto equals = option.find('=');
    std::string name = option.substr(0, equals);
    if (name != "muxout" && name != "!muxout")
        LinkText::refuse(text, "parport takes nothing after it",
                         "Write " + LinkTable::formsList() + ", for example " +
                             LinkTable::example() + ".");
    const std::string how = LinkText::writeItAs(parportForm, parportExample) + ".";
    const std::string pins = "the parallel port reads MUXOUT on a status pin: " + statusPinNames();
    std::string value = equals == std::string::npos ? "" : option.substr(equals + 1);
    bool inverted = name[0] == '!';
    // The '!' may stand before the name or before the pin, so "!muxout=ack" and "muxout=!ack" mean
    // the same. Both at once are refused rather than cancelling out.
    if (!value.empty() && value[0] == '!') {
        if (inverted)
            LinkText::refuse(text, "the line muxout has two '!'", how);
        inverted = true;
        value = value.substr(1);
    }
    for (const WireMap::StatusPin& status : WireMap::statusPins)
        if (value == status.name) {
            spec.muxout = LinkLine{status.pin, inverted};
            return spec;
        }
    // These are names of lines the port drives, so they get a message saying why they can't serve
    // as an input instead of being called unknown.
    if (value == "strobe" || value == "d0" || value == "d5")
        LinkText::refuse(text, value + " is an output that carries a wire to the board: " + pins,
                         how);
    // Reached with a missing or unknown pin. refuse doesn't return, so the function needs no
    // return value here.
    LinkText::refuse(text,
                     (value.empty() ? std::string("muxout needs a pin")
                                    : "the parallel port has no status pin '" + value + "'") +
                         ": " + pins,
                     how);
}

std::string parportText(const LinkChoice& spec)
{
    if (!spec.muxout)
        return "parport";
    const WireMap::StatusPin* status = WireMap::statusPinAt(spec.muxout->pin);
    // The '!' is written before the pin wherever it was typed: "parport:!muxout=ack" comes back as
    // "parport:muxout=!ack". The "?" stands in for a pin number that is no status pin, instead of
    // following a null pointer.
    return std::string("parport:muxout=") + (spec.muxout->inverted ? "!" : "") +
           (status ? status->name : "?");
}

} // namespace

const LinkKind& parportLinkKind()
{
    static const LinkKind row{
        .name = "parport",
        .form = "parport",
        .example = "parport",
        .what = "the parallel port, the default",
        .hasPortAddress = true,
        .readsBack = true,
        .sendsWholeWords = false,
        .readsMuxout = true,
        .parse = parseParport,
        .text = parportText,
        .describe =
            [](const LinkChoice& spec) {
                std::string text = "parallel port";
                if (spec.muxout) {
                    const WireMap::StatusPin* status = WireMap::statusPinAt(spec.muxout->pin);
                    text += std::string(" (muxout ") + (spec.muxout->inverted ? "!" : "") +
                            (status ? status->name : "?") + ")";
                }
                return text;
            },
        .make =
            [](const LinkChoice& spec, std::int32_t, LinkSystems& systems) {
                // A port supplied in systems takes precedence, which is how tests put a fake in
                // place of the system's port.
                auto link = std::make_unique<PortAddressLink>(
                    systems.parport ? systems.parport() : makeSystemPortLink());
                // Parsed text yields only status pins or none; a choice filled in another way is
                // checked here, and a bad pin throws before the link is handed out.
                link->setMuxout(spec.muxout);
                MadeLink made;
                made.link = std::move(link);
                return made;
            },
    };
    return row;
}

const LinkKind& virtualLinkKind()
{
    static const LinkKind row{
        .name = "virtual",
        .form = "virtual",
        .example = "virtual",
        .what = "a virtual demo board",
        .hasPortAddress = true,
        .readsBack = true,
        .sendsWholeWords = false,
        .readsMuxout = true,
        .parse = {},
        .text = {},
        .describe = [](const LinkChoice&) { return std::string("virtual demo board"); },
        .make =
            [](const LinkChoice&, std::int32_t portAddress, LinkSystems& systems) {
                // The sleeper is moved out of systems and into the board.
                auto board =
                    std::make_unique<VirtualBoard>(portAddress, std::move(systems.boardSleeper));
                MadeLink made;
                // The pointer is taken before the board is moved into the link. It doesn't own the
                // board, so it is valid only while the link lives.
                made.virtualBoard = board.get();
                // The board's MUXOUT wire is on its nAck pin, always there.
                auto link = std::make_unique<PortAddressLink>(std::move(board));
                // setMuxout applies the same check as for a real port, so muxoutPin has to be one
                // of the status pins.
                link->setMuxout(LinkLine{VirtualBoard::muxoutPin, false});
                made.link = std::move(link);
                return made;
            },
    };
    return row;
}
