#include "sim/VirtualBoard.h"

#include "board/PortAddress.h"

VirtualBoard::VirtualBoard(std::int32_t baseAddress, Sleeper sleeper)
    : decoder_(baseAddress), sleeper_(std::move(sleeper))
{
    sinceLatch_.push_back(levels());
}

WireMap::Register VirtualBoard::registerAt(std::int32_t address) const
{
    if (const std::optional<WireMap::Register> reg = WireMap::registerAt(baseAddress(), address))
        return *reg;
    throw PortError(noPortAt(address) + ": the virtual demo board is on the port at " +
                    formatAddress(baseAddress()) + ".");
}

std::uint8_t VirtualBoard::readByte(std::int32_t address)
{
    switch (registerAt(address)) {
    case WireMap::Register::Data:
        return decoder_.dataRegister();
    case WireMap::Register::Control:
        return decoder_.controlRegister();
    case WireMap::Register::Status:
        break;
    }
    return 0;
}

void VirtualBoard::writeByte(std::int32_t address, std::uint8_t value)
{
    if (registerAt(address) == WireMap::Register::Status)
        return;

    const bool framingBefore = levels().le;
    std::optional<std::string> word = decoder_.write(address, value);

    WireSample sample = levels();
    sample.pauseBeforeMs = pendingPauseMs_;
    pendingPauseMs_ = 0;
    // Clock high with the frame closed: the state a word is closed into and the next begins from.
    const bool idle = sample.clk && !sample.le;
    if (sample.le && !framingBefore)
        lastWaveformOpen_ = false; // the next word opens
    if (lastWaveformOpen_) {
        lastWaveform_.push_back(sample);
        lastWaveformOpen_ = !idle;
    }

    const WireSample start{sample.clk, sample.data, sample.le, 0};
    if (word) {
        sinceLatch_.push_back(sample);
        lastWaveform_ = std::move(sinceLatch_);
        lastWaveformOpen_ = !idle;
        sinceLatch_.assign(1, start);
    } else if (idle) {
        sinceLatch_.assign(1, start);
        return;
    } else {
        sinceLatch_.push_back(sample);
        return;
    }

    registers_.apply(RegisterDecode::decodeRegister(*word));
    words_.push_back(std::move(*word));
    if (listener_)
        listener_(words_.back());
}

void VirtualBoard::pause(int milliseconds)
{
    pendingPauseMs_ += milliseconds;
    if (sleeper_)
        sleeper_(milliseconds);
    else
        pacer_.pause(milliseconds);
}

RegisterDecode::Synthesis VirtualBoard::synthesis(double referenceMHz) const
{
    return RegisterDecode::synthesize(registers_, referenceMHz);
}

WireSample VirtualBoard::levels() const
{
    const WireMap::WireLevels wires = decoder_.levels();
    return WireSample{wires.clock, wires.data, wires.framing, 0};
}
