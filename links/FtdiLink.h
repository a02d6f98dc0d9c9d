#pragma once

#include "links/LineLink.h"
#include "links/LinkTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// Three bit-bang pins (ADBUS0..7) of an FTDI chip: the first device with the link's ids (or
// FTDI's usual ones in turn: FT232R, FT232H, FT2232) and, when one is given, serial number.
// Each set is one byte written to the chip, complete when set returns; the muxout pin, when the
// link has one, stays an input and is read with the chip's pin read.
class FtdiLineDevice : public LineDevice {
public:
    FtdiLineDevice(std::shared_ptr<FtdiSystem> system, const LinkChoice& spec);

    void open(const LineLevels& levels) override;
    void set(const LineLevels& levels) override;
    void close() override;
    // The level of the link's muxout pin, an input of bit-bang mode; nothing without one.
    std::optional<bool> readInput() override;

    // The byte that puts these levels on the mapping's pins (the other pins are inputs).
    static std::uint8_t byteFor(const LineMapping& mapping, const LineLevels& levels);

private:
    std::string notFoundMessage();

    std::shared_ptr<FtdiSystem> system_;
    LinkChoice spec_;
    std::unique_ptr<FtdiDevice> opened_;
    std::string title_;
};

// The row of the FTDI link: ftdi[:VID:PID][:SERIAL]:strobe=N,d0=N,d5=N.
const LinkKind& ftdiLinkKind();
