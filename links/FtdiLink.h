#pragma once

#include "links/LineLink.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct LinkKind;

// The few calls of libftdi that the FTDI link makes, so that tests can stand in for the USB.

// One FTDI device on the USB.
struct FtdiDeviceInfo {
    UsbId id;
    int bus = 0;
    int address = 0;
    std::string description; // the product string; empty when unknown
    std::string serial;      // empty when the device has none or it can't be read
    // Why its strings can't be read (libusb can't open it); empty when they were read.
    std::string unreadable;
    bool unreadableForPermission = false;
};

// One opened and claimed FTDI device. Destroying it closes it.
class FtdiDevice {
public:
    virtual ~FtdiDevice() = default;
    // Asynchronous bit-bang mode, the pins of the mask as outputs: 0, or negative.
    virtual int setBitbang(std::uint8_t outputMask) = 0;
    // Writes one byte to the pins and returns once the chip has it: 0, or negative.
    virtual int write(std::uint8_t byte) = 0;
    // Writes the bytes in one USB transfer (one ftdi_write_data), which the chip puts on the
    // pins one after another at its bit-bang rate: 0, or negative.
    virtual int write(const std::vector<std::uint8_t>& bytes) = 0;
    // Sets the bit-bang rate, in libftdi's terms (ftdi_set_baudrate): 0, or negative.
    virtual int setBitbangRate(int baudrate) = 0;
    // The base clock of the chip's MPSSE, Hz: 60 MHz for the FT232H, FT2232H and FT4232H,
    // 12 MHz for the FT2232C/D; 0 for a chip without one (FT232R).
    virtual int mpsseBaseClock() = 0;
    // Resets the chip's mode and enters MPSSE mode, the pins of the mask as outputs: 0, or
    // negative.
    virtual int setMpsse(std::uint8_t outputMask) = 0;
    // The levels of the eight pins now (ftdi_read_pins), each bit a pin: 0, or negative.
    virtual int readPins(std::uint8_t& pins) = 0;
    // The library's words for the last failure.
    virtual std::string errorText() = 0;
};

class FtdiSystem {
public:
    // Why a device can't be opened.
    enum class OpenError { None, Permission, Busy, Other };

    virtual ~FtdiSystem() = default;
    // The devices with these ids (ftdi_usb_find_all); {0, 0}: every one with FTDI's own ids.
    // Raises PortError when the USB can't be searched, so that no failure reads as "none".
    virtual std::vector<FtdiDeviceInfo> find(UsbId id) = 0;
    // Opens and claims a device found so, detaching the kernel's serial driver from it. On
    // failure nothing, with the reason and the library's words in error and text.
    virtual std::unique_ptr<FtdiDevice> open(const FtdiDeviceInfo& device, OpenError& error,
                                             std::string& text) = 0;
};

// How a device failed to open, from the result of libftdi's ftdi_usb_open_dev by the codes it
// documents: -4 (libusb can't open the device) is a want of permission when the device file
// can't be written (deviceWritable false); -3 (the configuration can't be set) and -5 (the
// interface can't be claimed) mean another driver or program holds it; every other failure,
// -8 (an invalid context) among them, is Other. 0 is None.
FtdiSystem::OpenError ftdiOpenError(int result, bool deviceWritable);

// The library's words as the end of a sentence: with a full stop, unless they end in one of
// their own ('.', '!' or '?').
std::string librarySentence(const std::string& text);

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
