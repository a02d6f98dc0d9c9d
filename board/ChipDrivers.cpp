#include "board/ChipDrivers.h"

#include "board/PortIO.h"
#include "board/PortLink.h"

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
      controlPort(static_cast<std::int32_t>(static_cast<std::uint32_t>(baseAddress) + 2u)),
      pauseMilliseconds(pause > 0 ? pause : 0),
      link_(link)
{
}

void ShiftDriver::shiftLatch(const std::string& word)
{
    using PortIO::writePortBits;
    // The data bit's current level, so that raising the framing bit doesn't move it.
    const char currentDataBit = PortIO::readPortBits(link_, dataPort).back();
    writePortBits(link_, controlPort, "00000000");
    writePortBits(link_, dataPort, std::string("0010000") + currentDataBit);
    char lastBit = '0';
    for (char c : word) {
        // Only '0' and '1' are bits, as in binToInt: any other character is skipped and
        // clocks nothing, so the chip receives exactly the value the word reads as.
        if (!isBit(c))
            continue;
        writePortBits(link_, dataPort, std::string("0010000") + c);
        pulseClock();
        lastBit = c;
    }
    writePortBits(link_, dataPort, std::string("0000000") + lastBit);
    writePortBits(link_, controlPort, "00000001");
}

void ShiftDriver::pulseClock()
{
    // A pause of 0 asks the link for nothing, so that a fast board costs no calls.
    if (pauseMilliseconds > 0)
        link_.pause(pauseMilliseconds);
    PortIO::writePortBits(link_, controlPort, "00000001");
    PortIO::writePortBits(link_, controlPort, "00000000");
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

void TCUSYNTH::sendCustomRegisters(const std::vector<std::string>& words)
{
    for (const std::string& word : words)
        if (!word.empty())
            shiftLatch(word);
}
