/*
 * Opens parallel ports on Linux in two ways, through the kernel's ppdev driver and by direct
 * register I/O, and hands back a channel on one port's registers. Both backends take their port
 * lists from a ParportDirectory and make their system calls through a shared OsPortAccess, which
 * reports failure as a negative errno. Each open() checks, acquires the port, and turns an errno
 * into a PortUnavailable whose flag tells the caller whether to try another backend. A channel is
 * created only once the port has been acquired.
 */
#include "links/PortBackends.h"

#include "board/WireMap.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <system_error>
#include <unistd.h>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define DEMOBOARD_HAVE_PORT_IO 1
#endif

namespace {

std::string errorText(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

std::string portTitle(const ParallelPort& port)
{
    return "the parallel port at " + describePort(port);
}

class RealOsPortAccess : public OsPortAccess {
public:
    int open(const std::string& path) override
    {
        // O_CLOEXEC keeps the descriptor out of programs this process starts; an inherited copy
        // would keep the device file open after the channel closed its own.
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        return fd < 0 ? -errno : fd;
    }
    int ioctl(int fd, unsigned long request, void* argument) override
    {
        return ::ioctl(fd, request, argument) < 0 ? -errno : 0;
    }
    void close(int fd) override { ::close(fd); }
#ifdef DEMOBOARD_HAVE_PORT_IO
    int ioperm(unsigned long first, unsigned long count) override
    {
        return ::ioperm(first, count, 1) < 0 ? -errno : 0;
    }
    std::uint8_t inb(std::uint16_t address) override
    {
        return ::inb(address);
    }
    // The C library's outb takes the value first and the port second, the reverse of this
    // interface, so the arguments swap places here.
    void outb(std::uint16_t address, std::uint8_t value) override
    {
        ::outb(value, address);
    }
#else
    // Without port I/O this refusal makes DirectIoBackend::open throw before it creates a channel,
    // so the inb and outb stubs below aren't reached through that backend.
    int ioperm(unsigned long, unsigned long) override
    {
        return -ENOSYS;
    }
    std::uint8_t inb(std::uint16_t) override
    {
        return 0;
    }
    void outb(std::uint16_t, std::uint8_t) override
    {
    }
#endif
};

// ---- ppdev ----

class PpdevChannel : public PortChannel {
public:
    // Takes over a descriptor on which PPCLAIM has already succeeded; from here on the destructor
    // is what releases and closes it.
    PpdevChannel(std::shared_ptr<OsPortAccess> os, int fd, ParallelPort port, std::string node)
        : os_(std::move(os)), fd_(fd), port_(std::move(port)), node_(std::move(node))
    {
    }
    ~PpdevChannel() override
    {
        // The release goes through the descriptor, so it has to come before the close.
        os_->ioctl(fd_, PPRELEASE, nullptr);
        os_->close(fd_);
    }
    // A copy would release and close the same descriptor a second time, perhaps after the system
    // had given its number to another file.
    PpdevChannel(const PpdevChannel&) = delete;
    PpdevChannel& operator=(const PpdevChannel&) = delete;

    std::uint8_t read(PortRegister reg) override
    {
        unsigned char value = 0;
        const unsigned long request = reg == PortRegister::Data     ? PPRDATA
                                      : reg == PortRegister::Status ? PPRSTATUS
                                                                    : PPRCONTROL;
        call(request, &value, "Reading from");
        return value;
    }
    void write(PortRegister reg, std::uint8_t value) override
    {
        if (reg == PortRegister::Status)
            return; // an input register: the port ignores writes to it
        unsigned char byte = value;
        call(reg == PortRegister::Data ? PPWDATA : PPWCONTROL, &byte, "Writing to");
    }

private:
    // Turns the -errno of a failed request into a PortError; the negation gives errorText the
    // positive number it expects. It isn't a PortUnavailable, because the port is already open and
    // the choice of backend is past.
    void call(unsigned long request, unsigned char* byte, const char* what)
    {
        const int result = os_->ioctl(fd_, request, byte);
        if (result < 0)
            throw PortError(std::string(what) + " " + portTitle(port_) + " through " + node_ +
                            " failed: " + errorText(-result) + ".");
    }

    std::shared_ptr<OsPortAccess> os_;
    int fd_;
    ParallelPort port_;
    std::string node_;
};

std::string moduleMissingMessage(const ParallelPort& port, const std::string& node)
{
    return "Can't open " + portTitle(port) + ": " + node +
           " doesn't exist because the ppdev kernel module isn't loaded. Load it with "
           "\"sudo modprobe ppdev\" and try again.";
}

std::string permissionMessage(const ParallelPort& port, const std::string& node)
{
    return "Permission denied opening " + node + ", " + portTitle(port) +
           ". Add your user to the group lp with \"sudo usermod -aG lp $USER\", then log out "
           "and in again.";
}

// Names the drivers on the port, if any are known, and picks the advice by them. With devices lp
// and ppdev0 the message holds "(lp, ppdev0)" and advises unloading lp, since one name beginning
// with lp is enough; an empty list leaves the brackets out and gets the general advice.
std::string busyMessage(const ParallelPort& port, const std::vector<std::string>& devices)
{
    std::string names;
    bool printer = false;
    for (const std::string& device : devices) {
        names += (names.empty() ? "" : ", ") + device;
        printer = printer || device.compare(0, 2, "lp") == 0;
    }
    std::string message =
        "The parallel port at " + describePort(port) + " is in use by another driver or program";
    if (!names.empty())
        message += " (" + names + ")";
    if (printer)
        return message + ". Unload the printer driver with \"sudo modprobe -r lp\" and try again.";
    return message + ". Close the program or unload the driver that uses the port, then try again.";
}

// ---- direct I/O ----

class DirectChannel : public PortChannel {
public:
    DirectChannel(std::shared_ptr<OsPortAccess> os, std::uint16_t base)
        : os_(std::move(os)), base_(base)
    {
    }
    std::uint8_t read(PortRegister reg) override { return os_->inb(address(reg)); }
    void write(PortRegister reg, std::uint8_t value) override { os_->outb(address(reg), value); }

private:
    std::uint16_t address(PortRegister reg) const
    {
        // open() has checked that the control register lies within the 16-bit I/O space.
        return static_cast<std::uint16_t>(reg == PortRegister::Data ? base_
                                          : reg == PortRegister::Status
                                              ? base_ + WireMap::statusOffset
                                              : base_ + WireMap::controlOffset);
    }
    std::shared_ptr<OsPortAccess> os_;
    std::uint16_t base_;
};

} // namespace

// Walks the result of a new ports() call each time, so the answer can change between two calls;
// ResolvingPortLink::openPort has a message for a port that goes in between.
bool PortBackend::lists(std::int32_t base) const
{
    for (const ParallelPort& port : ports())
        if (port.base == base)
            return true;
    return false;
}

std::shared_ptr<OsPortAccess> makeRealOsPortAccess()
{
    return std::make_shared<RealOsPortAccess>();
}

PpdevBackend::PpdevBackend(ParportDirectory directory, std::shared_ptr<OsPortAccess> os)
    : directory_(std::move(directory)), os_(std::move(os))
{
}

std::vector<ParallelPort> PpdevBackend::ports() const
{
    return directory_.kernelPorts();
}

// The flag on the exception steers ResolvingPortLink::openPort: true lets it go on to the next
// backend, false ends the attempt at once, which is why both busy cases pass false.
std::unique_ptr<PortChannel> PpdevBackend::open(const ParallelPort& port)
{
    const std::filesystem::path nodePath = directory_.deviceNode(port);
    const std::string node = nodePath.string();
    std::error_code error;
    if (!std::filesystem::exists(nodePath, error))
        throw PortUnavailable(moduleMissingMessage(port, node), true);

    const int fd = os_->open(node);
    if (fd < 0) {
        const int reason = -fd;
        if (reason == EACCES || reason == EPERM)
            throw PortUnavailable(permissionMessage(port, node), true);
        // The node can vanish after the check above, or exist with no driver behind it; both get
        // the same advice as a missing node.
        if (reason == ENOENT || reason == ENXIO || reason == ENODEV)
            throw PortUnavailable(moduleMissingMessage(port, node), true);
        if (reason == EBUSY)
            throw PortUnavailable(busyMessage(port, directory_.devicesOn(port)), false);
        throw PortUnavailable("Can't open " + node + " for " + portTitle(port) + ": " +
                                  errorText(reason) + ".",
                              false);
    }

    // Exclusive registration fails at once when another driver is registered on the port,
    // where a shared claim would block the program until that driver lets go.
    int result = os_->ioctl(fd, PPEXCL, nullptr);
    // PPEXCL only sets a flag, which ppdev acts on when PPCLAIM registers the device, so it must
    // come first. If it fails, the claim is skipped and its error is the one reported below.
    if (result == 0)
        result = os_->ioctl(fd, PPCLAIM, nullptr);
    if (result < 0) {
        // No channel owns the descriptor yet, so it's closed by hand on this path. The reason
        // comes from result rather than errno, which the close could overwrite.
        os_->close(fd);
        const int reason = -result;
        // At this stage ENXIO means that ppdev couldn't register on the port, as when another
        // driver holds it, whereas from open() above it counted as a missing driver.
        if (reason == ENXIO || reason == EBUSY)
            throw PortUnavailable(busyMessage(port, directory_.devicesOn(port)), false);
        throw PortUnavailable("Can't claim " + portTitle(port) + " through " + node + ": " +
                                  errorText(reason) + ".",
                              false);
    }
    return std::make_unique<PpdevChannel>(os_, fd, port, node);
}

DirectIoBackend::DirectIoBackend(ParportDirectory directory, std::shared_ptr<OsPortAccess> os)
    : directory_(std::move(directory)), os_(std::move(os))
{
}

std::vector<ParallelPort> DirectIoBackend::ports() const
{
    return directory_.ioportsPorts();
}

std::unique_ptr<PortChannel> DirectIoBackend::open(const ParallelPort& port)
{
    // The one guard between an address and the registers behind it: nothing that isn't a
    // parallel port in the system's own list of I/O ranges is ever opened.
    if (!lists(port.base))
        throw PortUnavailable("Direct access to " + portTitle(port) +
                                  " is refused: the system doesn't list that address as a "
                                  "parallel port.",
                              true);
    // This has to run before the casts below: a base of 0x10378 cut to 16 bits would become
    // 0x0378, a different address. The limit leaves room above the base for the control register,
    // the highest one used.
    if (port.base < 0 || port.base > 0xFFFF - WireMap::controlOffset)
        throw PortUnavailable("Direct access can't reach " + portTitle(port) +
                                  ": I/O addresses end at 0xFFFF.",
                              true);
    // The data, status and control registers.
    const int result = os_->ioperm(static_cast<unsigned long>(port.base),
                                   static_cast<unsigned long>(WireMap::controlOffset) + 1);
    // Both refusals pass true, because they concern this way of access and not the state of the
    // port.
    if (result < 0) {
        const int reason = -result;
        if (reason == EPERM || reason == EACCES)
            throw PortUnavailable("Direct access to " + portTitle(port) +
                                      " isn't permitted: it needs the CAP_SYS_RAWIO capability "
                                      "(run the program as root).",
                                  true);
        throw PortUnavailable("Direct access to " + portTitle(port) +
                                  " isn't available on this machine: " + errorText(reason) + ".",
                              true);
    }
    return std::make_unique<DirectChannel>(os_, static_cast<std::uint16_t>(port.base));
}
