/*
 * Plays the board at the other end of the port: bytes written drive a wire decoder, and each word
 * it completes is decoded and applied to the chip's registers. Reads return the decoder's register
 * bytes, or a status byte whose pin level is worked out from those registers. Alongside, the wire
 * levels after each write are recorded in sinceLatch_, which becomes lastWaveform_ when a word is
 * latched. A pause belongs to the write that follows it, so the order of pauses, reads and writes
 * matters.
 */
#include "sim/VirtualBoard.h"

#include "board/DeadlinePacer.h"
#include "board/PortError.h"
#include "board/WireDecoder.h"
#include "board/WireMap.h"
#include "chips/FieldChoices.h"
#include "convert/PortAddress.h"
#include "sim/RegisterDecode.h"

#include <utility>

struct VirtualBoard::Decoding {
    explicit Decoding(std::int32_t baseAddress) : decoder(baseAddress) {}
    WireDecoder decoder;
    DeadlinePacer pacer;
    RegisterDecode::ChipRegisters registers;
};

VirtualBoard::VirtualBoard(std::int32_t baseAddress, Sleeper sleeper)
    : decoding_(std::make_unique<Decoding>(baseAddress)),
      sleeper_(std::move(sleeper)),
      referenceMHz_(RegisterDecode::defaultReferenceMHz)
{
    // The recording starts with the levels at rest and holds at least one sample from here on;
    // readByte relies on that when it takes size() - 1.
    sinceLatch_.push_back(levels());
}

// Defined here because destroying decoding_ needs the complete Decoding type.
VirtualBoard::~VirtualBoard() = default;

std::int32_t VirtualBoard::baseAddress() const
{
    return decoding_->decoder.baseAddress();
}

const RegisterDecode::ChipRegisters& VirtualBoard::registers() const
{
    return decoding_->registers;
}

// Both readByte and writeByte call this first, so an address off the port throws before anything
// on the board changes.
WireMap::Register VirtualBoard::registerAt(std::int32_t address) const
{
    if (const std::optional<WireMap::Register> reg = WireMap::registerAt(baseAddress(), address))
        return *reg;
    throw PortError(noPortAt(address) + ": the virtual demo board is on the port at " +
                    formatAddress(baseAddress()) + ".");
}

std::uint8_t VirtualBoard::readByte(std::int32_t address)
{
    const WireMap::Register reg = registerAt(address);
    // The status register is the board's input to the PC alone: reading it is no part of a word.
    if (reg == WireMap::Register::Status)
        return WireMap::statusValue(*WireMap::statusPinAt(muxoutPin), muxout());
    ++readsSinceLatch_;
    // The shift procedure's read at the start of a word: is a frame still open with bits in it?
    if (levels().le && !decoding_->decoder.pendingBits().empty()) {
        // Notes how many bits were already shifted in and which sample was the latest, so that
        // writeByte can cut both the word and its waveform there. A later such read replaces the
        // note.
        restartBits_ = decoding_->decoder.pendingBits().size();
        restartSample_ = sinceLatch_.size() - 1;
    }
    switch (reg) {
    case WireMap::Register::Data:
        return decoding_->decoder.dataRegister();
    case WireMap::Register::Control:
        return decoding_->decoder.controlRegister();
    case WireMap::Register::Status:
        break;
    }
    return 0;
}

void VirtualBoard::writeByte(std::int32_t address, std::uint8_t value)
{
    if (registerAt(address) == WireMap::Register::Status)
        return;

    // Taken before the decoder handles the write, which may change the levels; the comparison
    // below finds the frame opening.
    const bool framingBefore = levels().le;
    std::optional<std::string> word = decoding_->decoder.write(address, value);

    WireSample sample = levels();
    // Pauses since the previous write add up: 2 ms and then 3 ms are recorded as 5 before this
    // sample.
    sample.pauseBeforeMs = pendingPauseMs_;
    pendingPauseMs_ = 0;
    // Clock high with the frame closed: the state a word is closed into and the next begins from.
    const bool idle = sample.clk && !sample.le;
    if (sample.le && !framingBefore)
        lastWaveformOpen_ = false; // the next word opens
    // After a word is latched, its waveform still takes samples until the wires come to rest. This
    // has to run before a new word replaces lastWaveform_.
    if (lastWaveformOpen_) {
        lastWaveform_.push_back(sample);
        lastWaveformOpen_ = !idle;
        if (idle && waveformListener_)
            waveformListener_();
    }

    // The next recording opens at the present levels with no pause, since the pause already
    // belongs to the sample above.
    const WireSample start{sample.clk, sample.data, sample.le, 0};
    if (word) {
        sinceLatch_.push_back(sample);
        lastWaveform_ = std::move(sinceLatch_);
        lastWaveformOpen_ = !idle;
        // Also refills the vector after the move above, which left its content unspecified.
        sinceLatch_.assign(1, start);
    } else if (idle) {
        sinceLatch_.assign(1, start);
        return;
    } else {
        sinceLatch_.push_back(sample);
        return;
    }

    lastWordReads_ = std::exchange(readsSinceLatch_, 0);
    lastWordDroppedBits_ = 0;
    // If 5 bits were pending at the read and 24 more followed, the word has 29 and only its last
    // 24 are tried. They replace the word only if they decode as a register; otherwise the whole
    // word is kept.
    if (const std::size_t stale = std::exchange(restartBits_, 0);
        stale > 0 && stale < word->size()) {
        std::string fresh = word->substr(stale);
        if (decode(fresh).chip) {
            lastWordDroppedBits_ = stale;
            *word = std::move(fresh);
            lastWaveform_.erase(lastWaveform_.begin(),
                                lastWaveform_.begin() +
                                    static_cast<std::ptrdiff_t>(restartSample_));
        }
    }
    // The registers are updated before the listener runs, so it can ask the board about the word
    // it is given. Decoding also has to come before the word is moved into words_.
    decoding_->registers.apply(decode(*word));
    // The oldest word makes room for the new one, while wordsReceived_ goes on counting.
    if (words_.size() == keptWords)
        words_.erase(words_.begin());
    words_.push_back(std::move(*word));
    ++wordsReceived_;
    if (listener_)
        listener_(words_.back());
    // Only for a write that latches the word and leaves the wires at rest at once; otherwise the
    // call comes from the block above that extends the waveform.
    if (!lastWaveformOpen_ && waveformListener_)
        waveformListener_();
}

RegisterDecode::Register VirtualBoard::decode(const std::string& word) const
{
    return chip_ ? RegisterDecode::decodeRegister(*chip_, word)
                 : RegisterDecode::decodeRegister(word);
}

void VirtualBoard::pause(int milliseconds)
{
    // Counted for the recording whichever way the time is spent, so a sleeper that returns at once
    // still leaves the pause in the waveform.
    pendingPauseMs_ += milliseconds;
    if (sleeper_)
        sleeper_(milliseconds);
    else
        decoding_->pacer.pause(milliseconds);
}

namespace {

std::optional<std::uint32_t> muxoutValue(const RegisterDecode::ChipRegisters& registers)
{
    if (!registers.function || !registers.chip)
        return std::nullopt;
    return registers.function->value(Chips::muxoutField(*registers.chip));
}

} // namespace

// Needs all three registers, an output within the chip's input range, both ends included, and no
// warning at all. The warnings synthesis() adds for the board itself count too, so a word with
// dropped bits reads as unlocked until the next word.
bool VirtualBoard::locked() const
{
    const RegisterDecode::ChipRegisters& registers = decoding_->registers;
    if (!registers.function || !registers.reference || !registers.nCounter || !registers.chip)
        return false;
    // The this-> is needed because the local variable hides the method's name.
    const RegisterDecode::Synthesis synthesis = this->synthesis(referenceMHz_);
    return synthesis.warnings.empty() && synthesis.outputMHz &&
           *synthesis.outputMHz >= registers.chip->minimumInputMHz &&
           *synthesis.outputMHz <= registers.chip->maximumInputMHz;
}

bool VirtualBoard::muxout()
{
    using Chips::Muxout;
    // Until a function latch arrives there is no value, and the pin is treated as three-state,
    // which reads low.
    switch (static_cast<Muxout>(muxoutValue(decoding_->registers)
                                    .value_or(static_cast<std::uint32_t>(Muxout::ThreeState)))) {
    case Muxout::DigitalLockDetect:
    case Muxout::OpenDrainLockDetect:
        return locked();
    case Muxout::NDivider:
    case Muxout::RDivider:
        // Each read flips the level, so successive status reads see a changing signal. This is why
        // muxout() can't be const.
        dividerLevel_ = !dividerLevel_;
        return dividerLevel_;
    case Muxout::SerialData:
        // The last bit shifted into the open word, or the last bit of the latest word when none is
        // pending.
        if (!decoding_->decoder.pendingBits().empty())
            return decoding_->decoder.pendingBits().back() == '1';
        return !words_.empty() && !words_.back().empty() && words_.back().back() == '1';
    case Muxout::High:
        return true;
    case Muxout::Low:
    case Muxout::ThreeState:
    default:
        return false;
    }
}

RegisterDecode::Synthesis VirtualBoard::synthesis() const
{
    return synthesis(RegisterDecode::defaultReferenceMHz);
}

RegisterDecode::Synthesis VirtualBoard::synthesis(double referenceMHz) const
{
    RegisterDecode::Synthesis synthesis =
        RegisterDecode::synthesize(decoding_->registers, referenceMHz);
    if (settingWarning_)
        synthesis.warnings.push_back(*settingWarning_);
    // words_ can't be empty here: writeByte sets this count only while taking in a word that it
    // then stores.
    if (lastWordDroppedBits_ > 0)
        synthesis.warnings.push_back(
            "The last word began before the one in front of it was finished (a port fault?): "
            "the chip kept only the last " +
            std::to_string(words_.back().size()) + " bits and dropped the " +
            std::to_string(lastWordDroppedBits_) + " bits shifted in before them.");
    return synthesis;
}

WireSample VirtualBoard::levels() const
{
    const WireMap::WireLevels wires = decoding_->decoder.levels();
    return WireSample{wires.clock, wires.data, wires.framing, 0};
}
