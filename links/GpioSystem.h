#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The few calls of the Linux GPIO character device (libgpiod) that the GPIO link makes, so
// that tests can stand in for the kernel. Calls that can fail return a negative errno value.

// One opened gpiochip. Destroying it closes the chip and releases its requested lines.
class GpioChip {
public:
    virtual ~GpioChip() = default;
    // The kernel's name of the chip ("gpiochip0"), its label and its number of lines.
    virtual std::string name() = 0;
    virtual std::string label() = 0;
    virtual unsigned lineCount() = 0;
    // Who holds a line: nothing when it is free, else its consumer's name (empty when the
    // holder gives none).
    virtual std::optional<std::string> lineConsumer(unsigned offset) = 0;
    // Requests the lines as outputs at these levels (0 or 1) for consumer: 0, or -errno.
    virtual int requestOutputs(const std::vector<unsigned>& offsets, const std::vector<int>& levels,
                               const std::string& consumer) = 0;
    // Sets the requested lines, in the order they were requested: 0, or -errno.
    virtual int setValues(const std::vector<int>& levels) = 0;
    // Requests one line as an input for consumer: 0, or -errno.
    virtual int requestInput(unsigned offset, const std::string& consumer) = 0;
    // The level of the line requested as an input: 0 or 1, or -errno.
    virtual int readInput() = 0;
};

// The number of a gpiochip device file's name ("gpiochip3" gives 3); nothing for a name that
// is no chip's: another name, no digits after "gpiochip", anything after the digits, a
// leading zero, or a number beyond what a chip's number can be.
std::optional<unsigned> gpiochipNumber(std::string_view name);

// The gpiochip device files among the names of a folder's entries (/dev's), as paths in that
// folder in the order of their numbers; every other name is left out.
std::vector<std::string> gpiochipPaths(const std::string& folder,
                                       const std::vector<std::string>& names);

class GpioSystem {
public:
    virtual ~GpioSystem() = default;
    // The gpiochip device files, /dev/gpiochipN, in the order of N.
    virtual std::vector<std::string> chipPaths() = 0;
    // Opens the chip at a path; on failure nothing, and error holds the errno value.
    virtual std::unique_ptr<GpioChip> open(const std::string& path, int& error) = 0;
    // The name of the group that owns a file; empty when it can't be told.
    virtual std::string ownerGroup(const std::string& path) = 0;
};

// The result of a libgpiod call that failed, from the errno it left: -errno, and -EIO where it
// left errno at 0, so that no failure reads as success.
int gpioFailure(int errnoValue);

// The consumer name under which the lines are requested.
inline constexpr const char* gpioConsumer = "demoboard";
