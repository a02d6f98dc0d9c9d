// The window tests' recording port, out of line: compiled once here, not again in every test.

#include "app/windowfixture.h"

#include "links/PortAddressLink.h"
#include "support/RecordingLink.h"

#include <utility>

namespace {

// A recording link that can look at the window when the next byte is written.
class ProbeLink : public RecordingLink {
public:
    explicit ProbeLink(WindowPort& played) : played_(played) {}

    void writeByte(std::int32_t address, std::uint8_t value) override
    {
        if (auto probe = std::exchange(played_.atNextWrite, nullptr))
            probe();
        RecordingLink::writeByte(address, value);
    }

private:
    WindowPort& played_;
};

} // namespace

struct WindowPort::Links {
    explicit Links(WindowPort& played) : link(played) {}
    ProbeLink link;
    PortAddressLink board{link};
};

WindowPort::WindowPort() : links_(std::make_unique<Links>(*this))
{
}

WindowPort::~WindowPort() = default;

void WindowPort::failOnWrite(std::size_t writeIndex, std::string message)
{
    links_->link.failOnWrite(writeIndex, std::move(message));
}

std::size_t WindowPort::writesSeen() const
{
    return links_->link.writesSeen();
}

const std::vector<PortEvent>& WindowPort::events() const
{
    return links_->link.events();
}

void WindowPort::clear()
{
    links_->link.clear();
}

BoardLink& WindowPort::board()
{
    return links_->board;
}
