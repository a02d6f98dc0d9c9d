/*
 * Turns a change of clock, data or framing into a set of all three output levels on a LineDevice.
 * A setter first calls ensureOpen, then put sends the changed wire together with the remembered
 * ones, translated to connector levels and then to the mapping's inversions. A PortError from a
 * set or from the end of a batch closes the device, so the next use opens it again with all wires
 * low.
 */
#include "links/LineLink.h"

#include "board/PortError.h"

#include <utility>

namespace {

LineLevels applyMapping(LineLevels pins, const LineMapping& mapping)
{
    // Comparing with != flips a level where its line is inverted: clock 1 makes strobe low, and an
    // inverted strobe then goes out high.
    return {pins.strobe != mapping.strobe.inverted, pins.d0 != mapping.d0.inverted,
            pins.d5 != mapping.d5.inverted};
}

} // namespace

LineLink::LineLink(std::unique_ptr<LineDevice> device, LineMapping mapping, DeadlinePacer pacer,
                   std::optional<LinkLine> muxout)
    : device_(std::move(device)), mapping_(mapping), pacer_(std::move(pacer)), muxout_(muxout)
{
}

Wires* LineLink::wiresAt(std::int32_t)
{
    return this;
}

void LineLink::ensureOpen()
{
    if (open_)
        return;
    // Cleared first, so that the remembered wires match the levels open drives.
    clock_ = data_ = framing_ = false;
    device_->open(applyMapping(connectorPins(false, false, false), mapping_));
    open_ = true;
}

void LineLink::put(bool clock, bool data, bool framing)
{
    try {
        device_->set(applyMapping(connectorPins(clock, data, framing), mapping_));
    } catch (const PortError&) {
        open_ = false;
        device_->close();
        throw;
    }
    clock_ = clock;
    data_ = data;
    framing_ = framing;
}

std::optional<bool> LineLink::readMuxout(std::int32_t)
{
    if (!muxout_)
        return std::nullopt;
    ensureOpen();
    const std::optional<bool> level = device_->readInput();
    if (!level)
        return std::nullopt;
    return *level != muxout_->inverted;
}

bool LineLink::readData()
{
    ensureOpen();
    return data_;
}

// Each setting takes the lines first, so that after a fault it starts from the first levels.
void LineLink::setClock(bool high)
{
    ensureOpen();
    put(high, data_, framing_);
}

void LineLink::setDataAndFraming(bool data, bool framing)
{
    ensureOpen();
    put(clock_, data, framing);
}

void LineLink::beginBatch()
{
    device_->beginBatch();
}

void LineLink::endBatch()
{
    // A fault during the batch has already closed the device and ended the batch, so nothing is
    // left to send.
    if (!open_)
        return;
    try {
        device_->endBatch();
    } catch (const PortError&) {
        open_ = false;
        device_->close();
        throw;
    }
}

void LineLink::pause(int milliseconds)
{
    pacer_.pause(milliseconds);
}
