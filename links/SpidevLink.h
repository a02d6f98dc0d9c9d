#pragma once

#include "board/Wires.h"
#include "links/LinkChoice.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct LinkKind;

// The few calls of the kernel's spidev driver (linux/spi/spidev.h) that the SPI link makes, so
// that tests can stand in for the device. Each returns 0, or the errno of the failure.

// The bits of the SPI mode (SPI_IOC_WR_MODE32), as the kernel numbers them.
namespace SpiMode {
inline constexpr std::uint32_t clockPhase = 0x01;     // SPI_CPHA: sample on the trailing edge
inline constexpr std::uint32_t clockPolarity = 0x02;  // SPI_CPOL: the clock idles high
inline constexpr std::uint32_t chipSelectHigh = 0x04; // SPI_CS_HIGH: chip select active high
inline constexpr std::uint32_t lsbFirst = 0x08;       // SPI_LSB_FIRST
} // namespace SpiMode

// One opened /dev/spidevB.C. Destroying it closes it.
class SpidevDevice {
public:
    virtual ~SpidevDevice() = default;
    // SPI_IOC_WR_MODE32.
    virtual int setMode(std::uint32_t mode) = 0;
    // SPI_IOC_WR_BITS_PER_WORD.
    virtual int setBitsPerWord(std::uint8_t bits) = 0;
    // SPI_IOC_WR_MAX_SPEED_HZ.
    virtual int setMaxSpeed(std::uint32_t hz) = 0;
    // SPI_IOC_RD_MAX_SPEED_HZ: the clock the device holds now.
    virtual int maxSpeed(std::uint32_t& hz) = 0;
    // One SPI_IOC_MESSAGE(1): the bytes clocked out most significant bit first at that clock,
    // the chip select active around them.
    virtual int transfer(const std::vector<std::uint8_t>& bytes, std::uint32_t hz) = 0;
};

class SpidevSystem {
public:
    virtual ~SpidevSystem() = default;
    // Opens the device file for reading and writing; on failure nothing, with its errno.
    virtual std::unique_ptr<SpidevDevice> open(const std::string& path, int& error) = 0;
    // The SPI devices there are (/dev/spidev*), sorted.
    virtual std::vector<std::string> devicePaths() = 0;
};

// The SPI mode that gives the chip the board connector's wire protocol: the clock (connector
// pin 1, nStrobe) idles high and the chip takes each bit on its rising edge, so polarity 1 and
// phase 1 (SPI mode 3); the framing (pin 7, LE) is high around the word, so the chip select is
// active high, or low with `framingInverted`. Most significant bit first.
std::uint32_t spidevModeFor(bool framingInverted);

// The bytes of a word of bits ('0' and '1', the first one clocked first): whole bytes, most
// significant bit first, with as many 0 bits ahead of the word's as make its length a multiple
// of 8. The chip shifts those out as the word's own come in, so it holds exactly the word when
// the chip select ends.
std::vector<std::uint8_t> spiBytesOf(const std::string& bits);

// A clock in words: "1 MHz", "400 kHz", "1234567 Hz".
std::string clockText(std::uint32_t hz);

// A link that sends each word as one SPI transfer on a spidev device. The device is opened and
// set up (the mode, 8 bits a word, the clock) at the first word and kept until the link is
// destroyed; after a failed transfer it is closed, and the next word opens it again.
class SpidevLink : public BoardLink, private WordLink {
public:
    SpidevLink(std::shared_ptr<SpidevSystem> system, const LinkChoice& spec);

    Wires* wiresAt(std::int32_t baseAddress) override;
    WordLink* wordLink() override;

private:
    void sendWord(const std::string& bits) override;
    void open();

    std::shared_ptr<SpidevSystem> system_;
    LinkChoice spec_;
    std::unique_ptr<SpidevDevice> device_;
};

// The SPI clock when the link's text gives none.
inline constexpr std::uint32_t defaultSpiClockHz = 1000000;

// The row of the spidev link: spidev:/dev/spidevB.C[:hz=N][:cs=!].
const LinkKind& spidevLinkKind();
