/*
 * Turns each wire call into one register access on the link and keeps no levels of its own.
 */
#include "board/PortWires.h"

#include "board/PortLink.h"
#include "board/WireMap.h"

PortWires::PortWires(PortLink& link, std::int32_t baseAddress)
    : dataPort(baseAddress),
      controlPort(static_cast<std::int32_t>(static_cast<std::uint32_t>(baseAddress) +
                                            static_cast<std::uint32_t>(WireMap::controlOffset))),
      link_(link)
{
}

bool PortWires::readData()
{
    return (link_.readByte(dataPort) & WireMap::dataMask) != 0;
}

void PortWires::setClock(bool high)
{
    link_.writeByte(controlPort, WireMap::controlValue(high));
}

// Both wires share a register, so each call must give both levels: data 1 with framing high writes
// 0x21.
void PortWires::setDataAndFraming(bool data, bool framing)
{
    link_.writeByte(dataPort, WireMap::dataValue(data, framing));
}

void PortWires::pause(int milliseconds)
{
    link_.pause(milliseconds);
}
