#pragma once

#include "board/PortError.h"
#include "links/ParportDirectory.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The operating-system calls the port backends make, so that tests can stand in for the
// kernel. Calls that can fail return a negative errno value.
class OsPortAccess {
public:
    virtual ~OsPortAccess() = default;

    // open(path, O_RDWR): a file descriptor, or -errno.
    virtual int open(const std::string& path) = 0;
    // ioctl(fd, request, argument): 0, or -errno.
    virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
    virtual void close(int fd) = 0;
    // Grants this process access to count I/O addresses from first: 0, or -errno.
    virtual int ioperm(unsigned long first, unsigned long count) = 0;
    virtual std::uint8_t inb(std::uint16_t address) = 0;
    virtual void outb(std::uint16_t address, std::uint8_t value) = 0;
};

// The real system calls.
std::shared_ptr<OsPortAccess> makeRealOsPortAccess();

// A port that can't be opened through one backend. `anotherMayServe` is true when the
// reason lies with that way of access alone (a kernel module missing, a permission), so
// that another backend may still reach the port; false when no backend should try (the
// port is busy with another driver).
class PortUnavailable : public PortError {
public:
    PortUnavailable(const std::string& message, bool mayAnotherServe)
        : PortError(message), anotherMayServe(mayAnotherServe)
    {
    }
    bool anotherMayServe;
};

// The registers of a parallel port that the link uses: the wires' two, and the status register
// it reads MUXOUT on.
enum class PortRegister { Data, Status, Control };

// One opened and claimed port. Closing it (destroying it) releases the port.
class PortChannel {
public:
    virtual ~PortChannel() = default;
    virtual std::uint8_t read(PortRegister reg) = 0;
    virtual void write(PortRegister reg, std::uint8_t value) = 0;
};

// A way of reaching parallel ports.
class PortBackend {
public:
    virtual ~PortBackend() = default;
    // The ports this backend can reach.
    virtual std::vector<ParallelPort> ports() const = 0;
    // Whether ports() lists a port with this base address.
    bool lists(std::int32_t base) const;
    // Opens and claims one of them. Raises PortUnavailable with a message that says what
    // went wrong and what to do.
    virtual std::unique_ptr<PortChannel> open(const ParallelPort& port) = 0;
};

// The kernel's ppdev driver: /dev/parportN, for the ports under /proc/sys/dev/parport.
// Claims the port exclusively, so that no other driver (a printer driver) can put bytes on
// the wires in the middle of a word.
class PpdevBackend : public PortBackend {
public:
    PpdevBackend(ParportDirectory directory, std::shared_ptr<OsPortAccess> os);
    std::vector<ParallelPort> ports() const override;
    std::unique_ptr<PortChannel> open(const ParallelPort& port) override;

private:
    ParportDirectory directory_;
    std::shared_ptr<OsPortAccess> os_;
};

// Direct I/O (ioperm, inb, outb): needs CAP_SYS_RAWIO, and reaches only ports that
// /proc/ioports lists, so that an address never leads into another device's registers.
// open() checks that itself, whoever calls it.
class DirectIoBackend : public PortBackend {
public:
    DirectIoBackend(ParportDirectory directory, std::shared_ptr<OsPortAccess> os);
    std::vector<ParallelPort> ports() const override;
    std::unique_ptr<PortChannel> open(const ParallelPort& port) override;

private:
    ParportDirectory directory_;
    std::shared_ptr<OsPortAccess> os_;
};
