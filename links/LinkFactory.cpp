/*
 * Makes a link through its table row and, when a capture path is given, wraps a waveform capture
 * around it. The plain link pointer leads to the outermost object, while made and capture keep the
 * ownership.
 */
#include "links/LinkFactory.h"

#include <utility>

MadeLink makeBoardLink(const LinkChoice& spec, std::int32_t portAddress, LinkSystems systems)
{
    return LinkTable::of(spec).make(spec, portAddress, systems);
}

OpenedLink openBoardLink(const LinkChoice& spec, std::int32_t portAddress,
                         const std::string& capturePath, LinkSystems systems)
{
    OpenedLink opened;
    opened.kind = &LinkTable::of(spec);
    opened.made = makeBoardLink(spec, portAddress, std::move(systems));
    opened.link = opened.made.link.get();
    if (!capturePath.empty()) {
        opened.capture = std::make_unique<VcdCapture>(*opened.link, capturePath);
        opened.link = opened.capture.get();
    }
    return opened;
}
