#include "links/LineLink.h"

#include "convert/PortAddress.h"

#include <utility>

namespace {

LineLevels applyMapping(LineLevels pins, const LineMapping& mapping)
{
    return {pins.strobe != mapping.strobe.inverted, pins.d0 != mapping.d0.inverted,
            pins.d5 != mapping.d5.inverted};
}

} // namespace

LineLink::LineLink(std::unique_ptr<LineDevice> device, LineMapping mapping, DeadlinePacer pacer)
    : device_(std::move(device)), mapping_(mapping), pacer_(std::move(pacer))
{
}

LineLevels LineLink::levels() const
{
    return applyMapping(connectorPins(wires_), mapping_);
}

void LineLink::ensureOpen()
{
    if (open_)
        return;
    data_ = 0;
    wires_ = {};
    device_->open(levels());
    open_ = true;
}

std::uint8_t LineLink::readByte(std::int32_t address)
{
    ensureOpen();
    base_ = address;
    return data_;
}

void LineLink::writeByte(std::int32_t address, std::uint8_t value)
{
    ensureOpen();
    const auto reg = WireMap::registerAt(base_, address);
    if (!reg)
        throw PortError("The board's link has no register at address " + formatAddress(address) +
                        ": its port is at " + formatAddress(base_) + ".");
    if (*reg == WireMap::Register::Status)
        return;
    const WireMap::WireLevels next = WireMap::afterWrite(wires_, *reg, value);
    try {
        device_->set(applyMapping(connectorPins(next), mapping_));
    } catch (const PortError&) {
        open_ = false;
        device_->close();
        throw;
    }
    wires_ = next;
    if (*reg == WireMap::Register::Data)
        data_ = value;
}

void LineLink::pause(int milliseconds)
{
    pacer_.pause(milliseconds);
}
