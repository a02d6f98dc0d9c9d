#pragma once

#include "board/PortLink.h"
#include "support/PortEvent.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A port link for tests: records every read, write and pause in order instead of touching
// hardware or sleeping, answers reads with a settable byte, and can be told to fail.
class RecordingLink : public PortLink {
public:
    // What the link recorded, plain data of its own (support/PortEvent.h).
    using Event = PortEvent;

    std::uint8_t readByte(std::int32_t address) override;
    void writeByte(std::int32_t address, std::uint8_t value) override;
    void pause(int milliseconds) override;

    // The byte that reads return.
    std::uint8_t readValue = 0;
    // Makes the write with this 0-based index (counted over the link's life) raise
    // PortError(message) instead of being recorded.
    void failOnWrite(std::size_t writeIndex, std::string message);
    // Writes asked of the link over its life, a failing one included: the index that
    // failOnWrite counts from.
    std::size_t writesSeen() const { return writes_; }

    const std::vector<Event>& events() const { return events_; }
    void clear() { events_.clear(); }

private:
    std::vector<Event> events_;
    std::size_t writes_ = 0;
    std::optional<std::size_t> failAt_;
    std::string failMessage_;
};
