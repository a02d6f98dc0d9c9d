#include "board/ShiftDriver.h"

#include "board/PortError.h"
#include "board/PortLink.h"
#include "board/PortWires.h"
#include "board/Wires.h"

#include <utility>

namespace {

bool isBit(char c)
{
    return c == '0' || c == '1';
}

// A link with neither wires nor a whole-word side is a fault of the link, not of the user.
const char* const noWiresMessage = "This link has no wires to clock: it sends whole words at once.";

} // namespace

ShiftDriver::ShiftDriver(BoardLink& link, std::int32_t baseAddress, int pause)
    : pauseMilliseconds(pause > 0 ? pause : 0),
      wires_(link.wiresAt(baseAddress)),
      words_(link.wordLink())
{
}

ShiftDriver::ShiftDriver(PortLink& link, std::int32_t baseAddress, int pause)
    : pauseMilliseconds(pause > 0 ? pause : 0),
      portWires_(std::make_unique<PortWires>(link, baseAddress)),
      wires_(portWires_.get())
{
}

ShiftDriver::~ShiftDriver() = default;

void ShiftDriver::shiftLatch(const std::string& word)
{
    if (words_) {
        std::string bits;
        for (char c : word)
            if (isBit(c))
                bits += c;
        words_->sendWord(bits);
        return;
    }
    if (!wires_)
        throw PortError(noWiresMessage);
    Wires& wires = *wires_;
    // With no pauses, the word's settings may go out together (one USB transfer for a word).
    const bool batch = pauseMilliseconds == 0;
    if (batch)
        wires.beginBatch();
    // The data wire's current level, so that raising the framing doesn't move it.
    const bool currentData = wires.readData();
    wires.setClock(false);
    wires.setDataAndFraming(currentData, true);
    bool lastBit = false;
    for (char c : word) {
        // Only '0' and '1' are bits, as in binToInt: any other character is skipped and
        // clocks nothing, so the chip receives exactly the value the word reads as.
        if (!isBit(c))
            continue;
        lastBit = c == '1';
        wires.setDataAndFraming(lastBit, true);
        pulseClock();
    }
    wires.setDataAndFraming(lastBit, false);
    wires.setClock(true);
    if (batch)
        wires.endBatch();
}

void ShiftDriver::pulseClock()
{
    if (!wires_)
        throw PortError(noWiresMessage);
    // A pause of 0 asks the link for nothing, so that a fast board costs no calls.
    if (pauseMilliseconds > 0)
        wires_->pause(pauseMilliseconds);
    wires_->setClock(true);
    wires_->setClock(false);
    if (pauseMilliseconds > 0)
        wires_->pause(pauseMilliseconds);
}

LatchDriver::LatchDriver(BoardLink& link, std::int32_t baseAddress, LogSink log, int pause)
    : ShiftDriver(link, baseAddress, pause), log_(std::move(log))
{
}

LatchDriver::LatchDriver(PortLink& link, std::int32_t baseAddress, LogSink log, int pause)
    : ShiftDriver(link, baseAddress, pause), log_(std::move(log))
{
}

void LatchDriver::sendLatches(const std::string& first, const std::string& second,
                              const std::string& third)
{
    for (const std::string* word : {&first, &second, &third}) {
        if (word->empty())
            continue;
        shiftLatch(*word);
        if (log_)
            log_(*word);
    }
}
