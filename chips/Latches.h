#pragma once

#include <string>

// The three words of one programming, in the order they are sent.
struct Latches {
    std::string initLatch;
    std::string referenceLatch;
    std::string nLatch;
};
