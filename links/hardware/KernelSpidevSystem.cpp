/*
 * Reaches SPI devices through the kernel's spidev files. KernelSpidevSystem lists those files and
 * opens one as a KernelSpidevDevice, which owns the descriptor until it is destroyed. Each
 * operation on the device is a single ioctl that returns 0 or a positive errno value.
 */
#include "links/SpidevSystem.h"
#include "links/hardware/HardwareLinks.h"

#include <fcntl.h>
#include <linux/spi/spidev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

// setMode hands the mode bits to the kernel unchanged, so the build must stop if the two sets of
// values ever differ.
static_assert(SpiMode::clockPhase == SPI_CPHA && SpiMode::clockPolarity == SPI_CPOL &&
              SpiMode::chipSelectHigh == SPI_CS_HIGH && SpiMode::lsbFirst == SPI_LSB_FIRST);

namespace {

// To be called straight after the failing call, before errno can change. EIO stands in for an
// errno of 0, which callers would read as success.
int failure()
{
    return errno ? errno : EIO;
}

// A /dev/spidevB.C opened for reading and writing.
class KernelSpidevDevice : public SpidevDevice {
public:
    explicit KernelSpidevDevice(int fd) : fd_(fd) {}
    ~KernelSpidevDevice() override { ::close(fd_); }
    KernelSpidevDevice(const KernelSpidevDevice&) = delete;
    KernelSpidevDevice& operator=(const KernelSpidevDevice&) = delete;

    int setMode(std::uint32_t mode) override
    {
        return ::ioctl(fd_, SPI_IOC_WR_MODE32, &mode) < 0 ? failure() : 0;
    }
    int setBitsPerWord(std::uint8_t bits) override
    {
        return ::ioctl(fd_, SPI_IOC_WR_BITS_PER_WORD, &bits) < 0 ? failure() : 0;
    }
    int setMaxSpeed(std::uint32_t hz) override
    {
        return ::ioctl(fd_, SPI_IOC_WR_MAX_SPEED_HZ, &hz) < 0 ? failure() : 0;
    }
    int maxSpeed(std::uint32_t& hz) override
    {
        return ::ioctl(fd_, SPI_IOC_RD_MAX_SPEED_HZ, &hz) < 0 ? failure() : 0;
    }
    int transfer(const std::vector<std::uint8_t>& bytes, std::uint32_t hz) override
    {
        // The fields not set below stay zero. With no receive buffer, the bytes that the device
        // sends back are dropped.
        spi_ioc_transfer message{};
        message.tx_buf = reinterpret_cast<std::uintptr_t>(bytes.data());
        message.len = static_cast<std::uint32_t>(bytes.size());
        // Speed and word size given here hold for this message alone and take precedence over the
        // device's own settings.
        message.speed_hz = hz;
        message.bits_per_word = 8;
        return ::ioctl(fd_, SPI_IOC_MESSAGE(1), &message) < 0 ? failure() : 0;
    }

private:
    int fd_;
};

class KernelSpidevSystem : public SpidevSystem {
public:
    std::unique_ptr<SpidevDevice> open(const std::string& path, int& error) override
    {
        errno = 0;
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            error = failure();
            return nullptr;
        }
        return std::make_unique<KernelSpidevDevice>(fd);
    }

    std::vector<std::string> devicePaths() override
    {
        std::vector<std::string> paths;
        std::error_code error;
        // rfind from position 0 can match only at the start of the name, so it serves as a prefix
        // test.
        for (const auto& entry : std::filesystem::directory_iterator("/dev", error))
            if (entry.path().filename().string().rfind("spidev", 0) == 0)
                paths.push_back(entry.path().string());
        // The order is that of text, not of numbers: spidev0.10 comes before spidev0.2.
        std::sort(paths.begin(), paths.end());
        return paths;
    }
};

} // namespace

std::shared_ptr<SpidevSystem> makeKernelSpidevSystem()
{
    return std::make_shared<KernelSpidevSystem>();
}
