#include "links/SystemPortLink.h"

#include "board/WireMap.h"

#include <optional>
#include <utility>

namespace {

// The register the address names on the port at base, the control register or, for a read, the
// status register (no wrap-around: the address after the top of the 32-bit range is no port's
// register); nothing for another. The status register is an input: nothing is written there.
std::optional<PortRegister> aboveBase(std::int32_t base, std::int32_t address, bool reading)
{
    const std::optional<WireMap::Register> reg = WireMap::registerAt(base, address);
    if (reading && reg == WireMap::Register::Status)
        return PortRegister::Status;
    if (reg == WireMap::Register::Control)
        return PortRegister::Control;
    return std::nullopt;
}

} // namespace

ResolvingPortLink::ResolvingPortLink(std::vector<std::unique_ptr<PortBackend>> backends)
    : ResolvingPortLink(std::move(backends), DeadlinePacer())
{
}

ResolvingPortLink::ResolvingPortLink(std::vector<std::unique_ptr<PortBackend>> backends,
                                     DeadlinePacer pacer)
    : backends_(std::move(backends)), pacer_(std::move(pacer))
{
}

std::uint8_t ResolvingPortLink::readByte(std::int32_t address)
{
    const Target target = resolve(address, true);
    return target.channel.read(target.reg);
}

void ResolvingPortLink::writeByte(std::int32_t address, std::uint8_t value)
{
    const Target target = resolve(address, false);
    target.channel.write(target.reg, value);
}

void ResolvingPortLink::pause(int milliseconds)
{
    pacer_.pause(milliseconds);
}

ResolvingPortLink::Target ResolvingPortLink::resolve(std::int32_t address, bool reading)
{
    if (auto it = open_.find(address); it != open_.end())
        return {*it->second, PortRegister::Data};
    for (const auto& [base, channel] : open_)
        if (const std::optional<PortRegister> reg = aboveBase(base, address, reading))
            return {*channel, *reg};

    // The ports the backends list, each base once, in the order of the backends.
    std::vector<ParallelPort> known;
    for (const auto& backend : backends_)
        for (const ParallelPort& port : backend->ports()) {
            bool seen = false;
            for (const ParallelPort& other : known)
                seen = seen || other.base == port.base;
            if (!seen)
                known.push_back(port);
        }
    for (const ParallelPort& port : known)
        if (port.base == address)
            return {openPort(port, known), PortRegister::Data};
    for (const ParallelPort& port : known)
        if (const std::optional<PortRegister> reg = aboveBase(port.base, address, reading))
            return {openPort(port, known), *reg};
    throw PortError(noPortMessage(address, known));
}

PortChannel& ResolvingPortLink::openPort(const ParallelPort& port,
                                         const std::vector<ParallelPort>& known)
{
    std::optional<PortUnavailable> firstError;
    for (const auto& backend : backends_) {
        if (!backend->lists(port.base))
            continue;
        try {
            auto channel = backend->open(port);
            PortChannel& opened = *channel;
            open_.emplace(port.base, std::move(channel));
            return opened;
        } catch (const PortUnavailable& error) {
            if (!error.anotherMayServe)
                throw;
            if (!firstError)
                firstError = error;
        }
    }
    // The first backend's reason, held as its own type, so that nothing of it is sliced off.
    if (firstError)
        throw *firstError; // NOLINT(misc-throw-by-value-catch-by-reference)
    // The port left every backend's list since it was looked up.
    throw PortError(noPortMessage(port.base, known));
}

std::unique_ptr<PortLink> makeSystemPortLink()
{
    return makeSystemPortLink(ParportDirectory("/"), makeRealOsPortAccess());
}

std::unique_ptr<PortLink> makeSystemPortLink(const ParportDirectory& directory,
                                             const std::shared_ptr<OsPortAccess>& os)
{
    std::vector<std::unique_ptr<PortBackend>> backends;
    backends.push_back(std::make_unique<PpdevBackend>(directory, os));
    backends.push_back(std::make_unique<DirectIoBackend>(directory, os));
    return std::make_unique<ResolvingPortLink>(std::move(backends));
}
