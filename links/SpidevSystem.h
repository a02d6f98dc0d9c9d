#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
