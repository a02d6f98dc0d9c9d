#pragma once

#include "links/FtdiSystem.h"
#include "links/LineLink.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct LinkKind;

// The adapter a link names: the first device with the link's ids (or the usual ones in turn)
// and, when one is given, serial number, opened and claimed; its title for messages in title.
// Raises PortError saying what is wrong and what to do: none connected (with those found), no
// permission, busy, can't be opened. The messages name the link by its kind ("ftdi").
std::unique_ptr<FtdiDevice> takeFtdiDevice(FtdiSystem& system, const LinkChoice& spec,
                                           const std::vector<UsbId>& usualIds, std::string& title);

// "Writing to the FTDI device TITLE failed: ... The send has stopped: ...".
std::string ftdiWriteFailure(const std::string& title, const std::string& libraryText);

// The adapter's parts of a link's text, [VID:PID][:SERIAL] split at ':', into spec. Raises
// LinkChoiceError (with how).
void readFtdiAdapter(const std::string& text, const std::vector<std::string>& parts,
                     LinkChoice& spec, const std::string& how);
// The adapter's parts as text: the ids after idsAfter, the serial after serialBefore; empty for
// neither.
std::string ftdiAdapterText(const LinkChoice& spec, const char* idsAfter, const char* serialBefore);

// Three bit-bang pins (ADBUS0..7) of an FTDI chip: the first device with the link's ids (or
// FTDI's usual ones in turn: FT232R, FT232H, FT2232) and, when one is given, serial number.
// Each set is one byte written to the chip, complete when set returns; in a batch (a word with
// no pauses) the bytes are held and written in one USB transfer at its end, which the chip puts
// on the pins at its fastest bit-bang rate, set as the device is taken. The muxout pin, when the
// link has one, stays an input and is read with the chip's pin read.
class FtdiLineDevice : public LineDevice {
public:
    FtdiLineDevice(std::shared_ptr<FtdiSystem> system, const LinkChoice& spec);

    void open(const LineLevels& levels) override;
    void set(const LineLevels& levels) override;
    void close() override;
    void beginBatch() override;
    void endBatch() override;

    // The rate asked of libftdi for the fastest bit-bang: it multiplies a bit-bang rate by 4,
    // so this is 3 MBd, the top of the FT232R's and FT2232's baud rate generator.
    static constexpr int fastestBitbangRate = 750000;
    // The level of the link's muxout pin, an input of bit-bang mode; nothing without one.
    std::optional<bool> readInput() override;

    // The byte that puts these levels on the mapping's pins (the other pins are inputs).
    static std::uint8_t byteFor(const LineMapping& mapping, const LineLevels& levels);

private:
    void writeFailed();

    std::shared_ptr<FtdiSystem> system_;
    LinkChoice spec_;
    std::unique_ptr<FtdiDevice> opened_;
    std::string title_;
    bool batching_ = false;
    std::vector<std::uint8_t> batch_;
};

// The row of the FTDI link: ftdi[:VID:PID][:SERIAL]:strobe=N,d0=N,d5=N.
const LinkKind& ftdiLinkKind();
