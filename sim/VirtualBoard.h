#pragma once

#include "board/PortLink.h"
#include "convert/LptAddresses.h"
#include "sim/BoardSleeper.h"
#include "sim/KeptWords.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Chips {
struct ChipRow;
}
namespace RegisterDecode {
struct ChipRegisters;
struct Register;
struct Synthesis;
} // namespace RegisterDecode
namespace WireMap {
enum class Register;
}

// The levels of the three wires after one write to the port.
struct WireSample {
    bool clk = false;      // control register bit 0
    bool data = false;     // data register bit 0
    bool le = false;       // data register bit 5, the framing bit
    int pauseBeforeMs = 0; // the pauses asked for between the write before and this one
    bool operator==(const WireSample&) const = default;
};

// A port link that behaves as a demo board on a parallel port: it keeps the data (base) and
// control (base + 2) registers, answers reads with the last byte written, and clocks the
// written levels into a chip the way the board's chip takes them. Each latched word is kept,
// decoded with the tables of the chip the board is told it carries (by the word's length when
// it is told none) and its control bits, and applied to the chip's registers.
class VirtualBoard : public PortLink {
public:
    // Pauses the calling thread; tests pass one that only counts.
    using Sleeper = BoardSleeper;
    // Told of each word right after it has been latched and applied.
    using WordListener = std::function<void(const std::string& word)>;

    static constexpr std::int32_t defaultBaseAddress = lpt1Address;

    // The board sits on the port at baseAddress. Without a sleeper, pauses are the real sleep
    // of the port links (DeadlinePacer), so a send takes as long as on a real board.
    explicit VirtualBoard(std::int32_t baseAddress = defaultBaseAddress, Sleeper sleeper = {});
    ~VirtualBoard() override;

    // Reads of the data and control registers give the last byte written (0 before any);
    // the status register (base + 1) shows the chip's MUXOUT pin on nAck (pin 10, bit 6), its
    // other bits 0. Other addresses raise PortError: there is no port there.
    std::uint8_t readByte(std::int32_t address) override;
    // Writes to the status register are ignored, as a real port does; other addresses
    // outside the port raise PortError.
    void writeByte(std::int32_t address, std::uint8_t value) override;
    void pause(int milliseconds) override;

    std::int32_t baseAddress() const;

    // The board keeps the last this many words; older ones are dropped, so a long run holds its
    // memory flat.
    static constexpr std::size_t keptWords = virtualBoardKeptWords;

    // The words latched, the last keptWords of them, oldest first, as bit strings (most
    // significant bit first).
    const std::vector<std::string>& words() const { return words_; }
    // How many words have been latched in all, the dropped ones included.
    std::size_t wordsReceived() const { return wordsReceived_; }
    // How many times the port's registers were read for the last word: the shift procedure
    // reads the data register once at the start of each word.
    int lastWordReads() const { return lastWordReads_; }
    // A word that begins while the frame of an unfinished one is still open (a port fault
    // ended the send in the middle of a word) follows that word's bits. A real chip keeps only
    // the last bits shifted in before its latch edge: for a word of the board's chip (of any
    // known chip when it is told none) after the new word's start, the board does the same, and tells how many it dropped
    // among the warnings; words of other lengths are kept as they came. The bits the last word
    // dropped so, 0 for none.
    std::size_t lastWordDroppedBits() const { return lastWordDroppedBits_; }
    // The registers the chip holds now.
    const RegisterDecode::ChipRegisters& registers() const;
    // The frequencies and warnings for the chip's registers and a reference oscillator
    // (RegisterDecode's default without one).
    RegisterDecode::Synthesis synthesis() const;
    RegisterDecode::Synthesis synthesis(double referenceMHz) const;

    // The wires around the last word, one sample per write: from the levels the word before
    // left (clock high, frame closed), through the word's writes and its latch, to the clock
    // going high again after it. Empty before the first word.
    const std::vector<WireSample>& lastWaveform() const { return lastWaveform_; }

    // The chip on the board, whose tables read the words from now on; nullptr: the one each
    // word's length suggests. The registers held so far stay.
    void setChip(const Chips::ChipRow* chip) { chip_ = chip; }
    const Chips::ChipRow* chip() const { return chip_; }
    // What the front end knows the words it sends will make differently from what its settings
    // ask (a prescaler the chip doesn't have), shown among the warnings until it says otherwise.
    void setSettingWarning(std::optional<std::string> warning)
    {
        settingWarning_ = std::move(warning);
    }

    // The pin on the board's connector that its MUXOUT wire goes to: nAck.
    static constexpr unsigned muxoutPin = 10;
    // The level of the chip's MUXOUT pin now, as the MUXOUT field of its function register
    // selects: high or low where it says so (DVDD/DGND, active high/low; low while it is
    // three-state or before any function latch, as the board's pull-down holds it); lock detect
    // (digital, or the open-drain one as its pull-up shows it) high when locked(); the divider
    // outputs toggling from one read to the next; the serial data output the last data bit
    // clocked in. Each call is one look at the pin.
    bool muxout();
    // Whether the chip would lock on what it holds: all three registers there, the synthesis
    // (at the reference oscillator of setReferenceMHz) without warnings, and the output within
    // the chip's RF input range.
    bool locked() const;
    // The reference oscillator the board's lock detect takes; RegisterDecode's default before.
    void setReferenceMHz(double referenceMHz) { referenceMHz_ = referenceMHz; }

    // The register a word sets on this board's chip.
    RegisterDecode::Register decode(const std::string& word) const;

    void setWordListener(WordListener listener) { listener_ = std::move(listener); }
    // Told when the last word's waveform is whole: the clock has gone high again after its
    // latch. A send that fails between the latch and then tells nothing.
    void setWaveformListener(std::function<void()> listener)
    {
        waveformListener_ = std::move(listener);
    }

private:
    // The register of the board's port that the address names; PortError when it names none.
    WireMap::Register registerAt(std::int32_t address) const;
    WireSample levels() const;

    // The wire decoder, the real pauses and the chip's registers, behind a pointer so that
    // what only holds or drives a board needs none of their headers.
    struct Decoding;
    std::unique_ptr<Decoding> decoding_;
    const Chips::ChipRow* chip_ = nullptr;
    std::optional<std::string> settingWarning_;
    Sleeper sleeper_;
    WordListener listener_;
    std::function<void()> waveformListener_;
    std::vector<std::string> words_;
    std::size_t wordsReceived_ = 0;
    int readsSinceLatch_ = 0;
    int lastWordReads_ = 0;
    std::size_t restartBits_ = 0;   // the unfinished word's bits when a new word began
    std::size_t restartSample_ = 0; // where in the waveform it began
    std::size_t lastWordDroppedBits_ = 0;
    std::vector<WireSample> sinceLatch_; // the next word's waveform so far
    std::vector<WireSample> lastWaveform_;
    bool lastWaveformOpen_ = false; // writes after the last latch still belong to its waveform
    int pendingPauseMs_ = 0;
    double referenceMHz_;       // RegisterDecode's default until set
    bool dividerLevel_ = false; // a divider output on MUXOUT, as last seen
};
