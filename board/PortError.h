#pragma once

#include <stdexcept>

// A fault of the port itself: no port at the address, no permission, the port busy.
// The message tells the user what went wrong and what to do about it.
class PortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
