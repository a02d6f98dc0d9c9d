#pragma once

#include "links/LinkLines.h"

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
