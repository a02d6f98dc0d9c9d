#include "links/PortAddressLink.h"

#include "board/PortLink.h"
#include "links/SystemPortLink.h"

#include <utility>

PortAddressLink::PortAddressLink(std::unique_ptr<PortLink> port)
    : owned_(std::move(port)), port_(*owned_)
{
}

PortAddressLink::PortAddressLink(PortLink& port) : port_(port)
{
}

Wires* PortAddressLink::wiresAt(std::int32_t baseAddress)
{
    return &wires_.try_emplace(baseAddress, port_, baseAddress).first->second;
}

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
        .parse = {},
        .text = {},
        .describe = [](const LinkChoice&) { return std::string("parallel port"); },
        .make =
            [](const LinkChoice&, std::int32_t, LinkSystems& systems) {
                MadeLink made;
                made.link = std::make_unique<PortAddressLink>(
                    systems.parport ? systems.parport() : makeSystemPortLink());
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
        .parse = {},
        .text = {},
        .describe = [](const LinkChoice&) { return std::string("virtual demo board"); },
        .make =
            [](const LinkChoice&, std::int32_t portAddress, LinkSystems& systems) {
                auto board =
                    std::make_unique<VirtualBoard>(portAddress, std::move(systems.boardSleeper));
                MadeLink made;
                made.virtualBoard = board.get();
                made.link = std::make_unique<PortAddressLink>(std::move(board));
                return made;
            },
    };
    return row;
}
