#pragma once

#include "convert/PortAddress.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A parallel port as the kernel reports it.
struct ParallelPort {
    std::string name;      // "parport0"
    int number = -1;       // 0 for parport0: the N of /dev/parportN
    std::int32_t base = 0; // the I/O address of its data register
    bool operator==(const ParallelPort&) const = default;
};

// What the kernel tells about the parallel ports, read from a directory tree: "/" on the
// real system, a fake tree in tests.
class ParportDirectory {
public:
    explicit ParportDirectory(std::filesystem::path root = "/");

    // The ports under proc/sys/dev/parport: for each parportN, the first number of its
    // base-addr file (decimal). Sorted by number; unreadable entries are left out.
    std::vector<ParallelPort> kernelPorts() const;
    // The ports that proc/ioports lists: a range of at least three addresses registered
    // under a name beginning with "parport"; a port's base is the start of the lowest such
    // range of its name (the others are its extended registers). Ranges shown as 0 (the
    // addresses hidden from an unprivileged reader) are left out.
    std::vector<ParallelPort> ioportsPorts() const;
    // dev/parportN.
    std::filesystem::path deviceNode(const ParallelPort& port) const;
    // The drivers registered on the port: the names under
    // proc/sys/dev/parport/parportN/devices ("lp0"), sorted.
    std::vector<std::string> devicesOn(const ParallelPort& port) const;

private:
    std::filesystem::path root_;
};

// "0x378 (parport0)".
std::string describePort(const ParallelPort& port);
// "0x378 (parport0), 0x278 (parport1)".
std::string describePorts(const std::vector<ParallelPort>& ports);
// There is no parallel port at the address: names the ones that exist, or says there are none.
std::string noPortMessage(std::int32_t address, const std::vector<ParallelPort>& ports);
