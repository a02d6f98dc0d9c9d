/*
 * Each call adds one event to a shared list, except a write told to fail, which throws and leaves
 * none.
 */
#include "support/RecordingLink.h"

#include "board/PortError.h"

#include <utility>

std::uint8_t RecordingLink::readByte(std::int32_t address)
{
    events_.push_back({Event::Kind::Read, address, readValue, 0});
    return readValue;
}

void RecordingLink::writeByte(std::int32_t address, std::uint8_t value)
{
    // Counted before the check, so a failing write uses up its index and a retry passes.
    const std::size_t index = writes_++;
    if (failAt_ && *failAt_ == index)
        throw PortError(failMessage_);
    events_.push_back({Event::Kind::Write, address, value, 0});
}

void RecordingLink::pause(int milliseconds)
{
    events_.push_back({Event::Kind::Pause, 0, 0, milliseconds});
}

void RecordingLink::failOnWrite(std::size_t writeIndex, std::string message)
{
    failAt_ = writeIndex;
    failMessage_ = std::move(message);
}
