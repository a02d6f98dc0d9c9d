#pragma once

#include <cstdint>

// One thing a recording port link was asked to do, as plain data: what a test compares and
// decodes needs nothing of the link interface (board/PortLink.h), so a change to that doesn't
// compile such a test again.
struct PortEvent {
    enum class Kind { Read, Write, Pause };
    Kind kind;
    std::int32_t address = 0; // Read and Write
    std::uint8_t value = 0;   // the byte read or written
    int milliseconds = 0;     // Pause
    bool operator==(const PortEvent&) const = default;
};
