#include "links/GpioLink.h"
#include "links/hardware/HardwareLinks.h"

#include <gpiod.h>
#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

namespace {

// A gpiochip opened through libgpiod (the v1 API).
class GpiodChip : public GpioChip {
public:
    explicit GpiodChip(gpiod_chip* chip) : chip_(chip) {}
    ~GpiodChip() override { gpiod_chip_close(chip_); }
    GpiodChip(const GpiodChip&) = delete;
    GpiodChip& operator=(const GpiodChip&) = delete;

    std::string name() override { return gpiod_chip_name(chip_); }
    std::string label() override { return gpiod_chip_label(chip_); }
    unsigned lineCount() override { return gpiod_chip_num_lines(chip_); }

    std::optional<std::string> lineConsumer(unsigned offset) override
    {
        gpiod_line* line = gpiod_chip_get_line(chip_, offset);
        if (!line || gpiod_line_update(line) < 0 || !gpiod_line_is_used(line))
            return std::nullopt;
        const char* consumer = gpiod_line_consumer(line);
        return consumer ? consumer : "";
    }

    int requestOutputs(const std::vector<unsigned>& offsets, const std::vector<int>& levels,
                       const std::string& consumer) override
    {
        std::vector<unsigned> wanted = offsets;
        gpiod_line_bulk_init(&bulk_);
        errno = 0;
        if (gpiod_chip_get_lines(chip_, wanted.data(), static_cast<unsigned>(wanted.size()),
                                 &bulk_) < 0)
            return gpioFailure(errno);
        errno = 0;
        if (gpiod_line_request_bulk_output(&bulk_, consumer.c_str(), levels.data()) < 0)
            return gpioFailure(errno);
        return 0;
    }

    int setValues(const std::vector<int>& levels) override
    {
        errno = 0;
        return gpiod_line_set_value_bulk(&bulk_, levels.data()) < 0 ? gpioFailure(errno) : 0;
    }

    int requestInput(unsigned offset, const std::string& consumer) override
    {
        errno = 0;
        input_ = gpiod_chip_get_line(chip_, offset);
        if (!input_)
            return gpioFailure(errno);
        errno = 0;
        if (gpiod_line_request_input(input_, consumer.c_str()) < 0) {
            const int result = gpioFailure(errno);
            input_ = nullptr;
            return result;
        }
        return 0;
    }

    int readInput() override
    {
        if (!input_)
            return -EINVAL;
        errno = 0;
        const int value = gpiod_line_get_value(input_);
        return value < 0 ? gpioFailure(errno) : value;
    }

private:
    gpiod_chip* chip_;
    gpiod_line_bulk bulk_{};
    gpiod_line* input_ = nullptr;
};

class GpiodSystem : public GpioSystem {
public:
    std::vector<std::string> chipPaths() override
    {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/dev", error))
            names.push_back(entry.path().filename().string());
        return gpiochipPaths("/dev", names);
    }

    std::unique_ptr<GpioChip> open(const std::string& path, int& error) override
    {
        errno = 0;
        gpiod_chip* chip = gpiod_chip_open(path.c_str());
        if (!chip) {
            error = errno ? errno : ENODEV;
            return nullptr;
        }
        return std::make_unique<GpiodChip>(chip);
    }

    std::string ownerGroup(const std::string& path) override
    {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0)
            return {};
        const group* owner = ::getgrgid(status.st_gid);
        return owner ? owner->gr_name : std::to_string(status.st_gid);
    }
};

} // namespace

std::shared_ptr<GpioSystem> makeGpiodSystem()
{
    return std::make_shared<GpiodSystem>();
}
