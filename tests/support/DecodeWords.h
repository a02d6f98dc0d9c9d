#pragma once

#include "support/PortEvent.h"

#include <cstdint>
#include <string>
#include <vector>

// The words that the writes of a recording clocked into a board at that base address, read
// by the wire decoder as the board's chip takes them.
std::vector<std::string> decodeWords(const std::vector<PortEvent>& events,
                                     std::int32_t baseAddress);
