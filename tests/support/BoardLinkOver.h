#pragma once

// A board link over a port link that the test keeps and looks at: the parallel port's wires
// at whatever address each send uses, as the program has them.

#include "board/PortLink.h"
#include "links/PortAddressLink.h"

#include <memory>
#include <utility>

inline std::shared_ptr<BoardLink> boardLinkOver(std::shared_ptr<PortLink> port)
{
    struct Holder {
        explicit Holder(std::shared_ptr<PortLink> p) : port(std::move(p)), link(*port) {}
        std::shared_ptr<PortLink> port;
        PortAddressLink link;
    };
    auto holder = std::make_shared<Holder>(std::move(port));
    return {holder, &holder->link};
}
