/*
 * Drives the GPIO character devices through libgpiod's v1 API, reached by function pointers that
 * are looked up at run time. GpiodSystem loads the table of functions when chipPaths or open first
 * needs it, and each chip it opens shares that table. A chip requests its outputs as one bulk, or
 * a single input line, and only then can set or read them, since the request fills the state those
 * calls use. Failing line requests, writes and reads return what gpioFailure makes of errno, while
 * a library that can't be loaded raises PortError.
 */
#include "links/GpioSystem.h"
#include "links/hardware/HardwareLinks.h"
#include "links/hardware/SharedLibrary.h"

#include <gpiod.h>
#include <grp.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <utility>

namespace {

// The functions of libgpiod (the v1 API) that the link calls, looked up once when the library
// is loaded.
struct Gpiod {
    // Each bind names a member, which hides the global function of the same name inside this
    // struct. A function that is missing raises PortError from the constructor, so a finished
    // Gpiod has all its pointers set. They stay valid after the local SharedLibrary goes, because
    // that class never closes its handle.
    explicit Gpiod(const std::string& soname)
    {
        const SharedLibrary library(soname, "The GPIO link", "libgpiod2");
        library.bind(gpiod_chip_open, "gpiod_chip_open");
        library.bind(gpiod_chip_close, "gpiod_chip_close");
        library.bind(gpiod_chip_name, "gpiod_chip_name");
        library.bind(gpiod_chip_label, "gpiod_chip_label");
        library.bind(gpiod_chip_num_lines, "gpiod_chip_num_lines");
        library.bind(gpiod_chip_get_line, "gpiod_chip_get_line");
        library.bind(gpiod_chip_get_lines, "gpiod_chip_get_lines");
        library.bind(gpiod_line_update, "gpiod_line_update");
        library.bind(gpiod_line_is_used, "gpiod_line_is_used");
        library.bind(gpiod_line_consumer, "gpiod_line_consumer");
        library.bind(gpiod_line_request_bulk_output, "gpiod_line_request_bulk_output");
        library.bind(gpiod_line_set_value_bulk, "gpiod_line_set_value_bulk");
        library.bind(gpiod_line_request_input, "gpiod_line_request_input");
        library.bind(gpiod_line_get_value, "gpiod_line_get_value");
    }

    // decltype takes the type from the header without evaluating the name, so the program needs no
    // link to libgpiod. The leading :: picks the global function and not the member being
    // declared.
    decltype(&::gpiod_chip_open) gpiod_chip_open = nullptr;
    decltype(&::gpiod_chip_close) gpiod_chip_close = nullptr;
    decltype(&::gpiod_chip_name) gpiod_chip_name = nullptr;
    decltype(&::gpiod_chip_label) gpiod_chip_label = nullptr;
    decltype(&::gpiod_chip_num_lines) gpiod_chip_num_lines = nullptr;
    decltype(&::gpiod_chip_get_line) gpiod_chip_get_line = nullptr;
    decltype(&::gpiod_chip_get_lines) gpiod_chip_get_lines = nullptr;
    decltype(&::gpiod_line_update) gpiod_line_update = nullptr;
    decltype(&::gpiod_line_is_used) gpiod_line_is_used = nullptr;
    decltype(&::gpiod_line_consumer) gpiod_line_consumer = nullptr;
    decltype(&::gpiod_line_request_bulk_output) gpiod_line_request_bulk_output = nullptr;
    decltype(&::gpiod_line_set_value_bulk) gpiod_line_set_value_bulk = nullptr;
    decltype(&::gpiod_line_request_input) gpiod_line_request_input = nullptr;
    decltype(&::gpiod_line_get_value) gpiod_line_get_value = nullptr;
};

// A gpiochip opened through libgpiod (the v1 API).
class GpiodChip : public GpioChip {
public:
    // Takes over an open chip, which must not be null: the destructor closes it.
    GpiodChip(std::shared_ptr<const Gpiod> gpiod, gpiod_chip* chip)
        : gpiod_(std::move(gpiod)), chip_(chip)
    {
    }
    // Closing the chip also releases the lines requested through it, so they need no release of
    // their own.
    ~GpiodChip() override { gpiod_->gpiod_chip_close(chip_); }
    GpiodChip(const GpiodChip&) = delete;
    GpiodChip& operator=(const GpiodChip&) = delete;

    std::string name() override { return gpiod_->gpiod_chip_name(chip_); }
    std::string label() override { return gpiod_->gpiod_chip_label(chip_); }
    unsigned lineCount() override { return gpiod_->gpiod_chip_num_lines(chip_); }

    std::optional<std::string> lineConsumer(unsigned offset) override
    {
        // The library keeps a copy of the line's state, so the update fetches the present one from
        // the kernel before it is asked about. A line that can't be fetched or updated gives
        // nullopt, just as an unused one does.
        gpiod_line* line = gpiod_->gpiod_chip_get_line(chip_, offset);
        if (!line || gpiod_->gpiod_line_update(line) < 0 || !gpiod_->gpiod_line_is_used(line))
            return std::nullopt;
        const char* consumer = gpiod_->gpiod_line_consumer(line);
        // A used line whose holder gave no name still yields a string, so that it isn't taken for
        // a free one.
        return consumer ? consumer : "";
    }

    int requestOutputs(const std::vector<unsigned>& offsets, const std::vector<int>& levels,
                       const std::string& consumer) override
    {
        // gpiod_chip_get_lines takes a pointer to offsets that aren't const, hence the copy.
        std::vector<unsigned> wanted = offsets;
        gpiod_line_bulk_init(&bulk_);
        errno = 0;
        if (gpiod_->gpiod_chip_get_lines(chip_, wanted.data(), static_cast<unsigned>(wanted.size()),
                                         &bulk_) < 0)
            return gpioFailure(errno);
        // Cleared again so that a value left by an earlier call isn't reported as the reason for
        // this failure.
        errno = 0;
        if (gpiod_->gpiod_line_request_bulk_output(&bulk_, consumer.c_str(), levels.data()) < 0)
            return gpioFailure(errno);
        return 0;
    }

    // Writes all lines of the last requestOutputs at once, so levels needs one entry for each of
    // them, in the same order.
    int setValues(const std::vector<int>& levels) override
    {
        errno = 0;
        return gpiod_->gpiod_line_set_value_bulk(&bulk_, levels.data()) < 0 ? gpioFailure(errno)
                                                                            : 0;
    }

    int requestInput(unsigned offset, const std::string& consumer) override
    {
        errno = 0;
        input_ = gpiod_->gpiod_chip_get_line(chip_, offset);
        if (!input_)
            return gpioFailure(errno);
        errno = 0;
        if (gpiod_->gpiod_line_request_input(input_, consumer.c_str()) < 0) {
            const int result = gpioFailure(errno);
            // Forgotten after a failed request, so that readInput answers -EINVAL instead of
            // reading a line this chip doesn't hold.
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
        const int value = gpiod_->gpiod_line_get_value(input_);
        return value < 0 ? gpioFailure(errno) : value;
    }

private:
    std::shared_ptr<const Gpiod> gpiod_;
    gpiod_chip* chip_;
    gpiod_line_bulk bulk_{};
    // Owned by the chip, so it is never freed here; null until requestInput has succeeded.
    gpiod_line* input_ = nullptr;
};

class GpiodSystem : public GpioSystem {
public:
    explicit GpiodSystem(std::string soname) : soname_(std::move(soname)) {}

    // The chips' paths need no libgpiod, but a GPIO link can't do without it: a computer
    // without the library hears so as the link looks for its chip.
    std::vector<std::string> chipPaths() override
    {
        library();
        std::vector<std::string> names;
        // Given an error code, the iterator doesn't throw when /dev can't be opened: the loop then
        // runs zero times and the list stays empty.
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator("/dev", error))
            names.push_back(entry.path().filename().string());
        return gpiochipPaths("/dev", names);
    }

    std::unique_ptr<GpioChip> open(const std::string& path, int& error) override
    {
        const std::shared_ptr<const Gpiod>& gpiod = library();
        errno = 0;
        gpiod_chip* chip = gpiod->gpiod_chip_open(path.c_str());
        if (!chip) {
            // A null result comes with a nonzero error even when the library left errno at 0.
            error = errno ? errno : ENODEV;
            return nullptr;
        }
        return std::make_unique<GpiodChip>(gpiod, chip);
    }

    std::string ownerGroup(const std::string& path) override
    {
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0)
            return {};
        const group* owner = ::getgrgid(status.st_gid);
        // A group without an entry in the group database is given by its number: id 986 becomes
        // "986".
        return owner ? owner->gr_name : std::to_string(status.st_gid);
    }

private:
    // libgpiod, loaded at the first call that needs it. Raises PortError when it can't be.
    const std::shared_ptr<const Gpiod>& library()
    {
        // When loading throws, gpiod_ stays empty and the next call tries again.
        if (!gpiod_)
            gpiod_ = std::make_shared<const Gpiod>(soname_);
        return gpiod_;
    }

    std::string soname_;
    std::shared_ptr<const Gpiod> gpiod_;
};

} // namespace

// Loads nothing yet, so a missing library shows at the first chipPaths or open and not here.
std::shared_ptr<GpioSystem> makeGpiodSystem(const std::string& soname)
{
    return std::make_shared<GpiodSystem>(soname);
}
