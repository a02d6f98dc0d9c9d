#include "links/LinkFactory.h"

#include "links/FtdiLink.h"
#include "links/GpioLink.h"
#include "links/LineLink.h"
#include "links/SystemPortLink.h"

#include <utility>

BoardLink makeBoardLink(const LinkChoice& spec, std::int32_t portAddress, LinkSystems systems)
{
    BoardLink made;
    switch (spec.kind) {
    case LinkChoice::Kind::Parport:
        made.link = systems.parport ? systems.parport() : makeSystemPortLink();
        break;
    case LinkChoice::Kind::Virtual: {
        auto board = std::make_unique<VirtualBoard>(portAddress, std::move(systems.boardSleeper));
        made.virtualBoard = board.get();
        made.link = std::move(board);
        break;
    }
    case LinkChoice::Kind::Gpio:
        if (!systems.gpio)
            throw PortError("This program was built without GPIO support.");
        made.link = std::make_unique<LineLink>(
            std::make_unique<GpioLineDevice>(systems.gpio, spec.chip, spec.lines), spec.lines);
        break;
    case LinkChoice::Kind::Ftdi:
        if (!systems.ftdi)
            throw PortError("This program was built without FTDI support.");
        made.link = std::make_unique<LineLink>(std::make_unique<FtdiLineDevice>(systems.ftdi, spec),
                                               spec.lines);
        break;
    }
    return made;
}
