#include "board/ShiftDriver.h"

#include "board/PortLink.h"
#include "board/WireMap.h"

#include <utility>

namespace {

bool isBit(char c)
{
    return c == '0' || c == '1';
}

} // namespace

ShiftDriver::ShiftDriver(PortLink& link, std::int32_t baseAddress, int pause)
    : dataPort(baseAddress),
      // Wraps instead of overflowing; such an address names no port and fails on first use.
      controlPort(static_cast<std::int32_t>(static_cast<std::uint32_t>(baseAddress) +
                                            static_cast<std::uint32_t>(WireMap::controlOffset))),
      pauseMilliseconds(pause > 0 ? pause : 0),
      link_(link)
{
}

void ShiftDriver::shiftLatch(const std::string& word)
{
    using WireMap::controlValue;
    using WireMap::dataValue;
    // The data bit's current level, so that raising the framing bit doesn't move it.
    const bool currentData = (link_.readByte(dataPort) & WireMap::dataMask) != 0;
    link_.writeByte(controlPort, controlValue(false));
    link_.writeByte(dataPort, dataValue(currentData, true));
    bool lastBit = false;
    for (char c : word) {
        // Only '0' and '1' are bits, as in binToInt: any other character is skipped and
        // clocks nothing, so the chip receives exactly the value the word reads as.
        if (!isBit(c))
            continue;
        lastBit = c == '1';
        link_.writeByte(dataPort, dataValue(lastBit, true));
        pulseClock();
    }
    link_.writeByte(dataPort, dataValue(lastBit, false));
    link_.writeByte(controlPort, controlValue(true));
}

void ShiftDriver::pulseClock()
{
    // A pause of 0 asks the link for nothing, so that a fast board costs no calls.
    if (pauseMilliseconds > 0)
        link_.pause(pauseMilliseconds);
    link_.writeByte(controlPort, WireMap::controlValue(true));
    link_.writeByte(controlPort, WireMap::controlValue(false));
    if (pauseMilliseconds > 0)
        link_.pause(pauseMilliseconds);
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
