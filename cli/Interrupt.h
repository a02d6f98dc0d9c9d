#pragma once

// Ctrl+C for the long runs (sweep, hop): while a guard lives, SIGINT only raises a flag, which
// the runs look at between two words, so a word on the wires is always finished.
namespace Interrupt {

class Guard {
public:
    Guard();  // installs the handler and lowers the flag
    ~Guard(); // puts the previous handler back
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
};

// Whether SIGINT has come since the guard was made.
bool requested();

} // namespace Interrupt
