#pragma once

#include "board/DeadlinePacer.h"
#include "board/PortLink.h"
#include "links/PortBackends.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// A port link over real parallel ports, reached through one or more backends in order of
// preference. The port address may change from one send to the next, so each access is
// resolved as it comes: an access at X goes to the data register of the port whose base is X,
// or else to the control register of the port whose base is X - 2, or for a read to the status
// register of the port whose base is X - 1 (nothing is written to that input). A port is opened and
// claimed at its first access and kept until the link is destroyed; a port that failed to
// open is tried again at the next access.
//
// A port is opened by the first backend that lists it and can serve it. When a backend fails
// for a reason of its own (PortUnavailable::anotherMayServe), the next one is tried; when
// none serves, the error of the first is raised, since its advice is the one to follow.
// Pauses are real sleeps paced by deadlines (DeadlinePacer).
class ResolvingPortLink : public PortLink {
public:
    explicit ResolvingPortLink(std::vector<std::unique_ptr<PortBackend>> backends);
    ResolvingPortLink(std::vector<std::unique_ptr<PortBackend>> backends, DeadlinePacer pacer);

    std::uint8_t readByte(std::int32_t address) override;
    void writeByte(std::int32_t address, std::uint8_t value) override;
    void pause(int milliseconds) override;

private:
    struct Target {
        PortChannel& channel;
        PortRegister reg;
    };
    Target resolve(std::int32_t address, bool reading);
    PortChannel& openPort(const ParallelPort& port, const std::vector<ParallelPort>& known);

    std::vector<std::unique_ptr<PortBackend>> backends_;
    std::map<std::int32_t, std::unique_ptr<PortChannel>> open_; // by base address
    DeadlinePacer pacer_;
};

// The link the program uses: ppdev first, then direct I/O where ppdev can't serve.
std::unique_ptr<PortLink> makeSystemPortLink();
// The same over another directory tree and other system calls (tests).
std::unique_ptr<PortLink> makeSystemPortLink(const ParportDirectory& directory,
                                             const std::shared_ptr<OsPortAccess>& os);
