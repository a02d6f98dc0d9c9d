#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Reads the serial link back out of a waveform capture: a Value Change Dump with the 1-bit
// wires clk, data and le (as VcdCapture writes them, or any other tool that names its wires
// so, in any scope). The words are those the board's chip would latch: a data bit shifted in
// at each rising clock edge while le is high, the word latched when le falls.
namespace VcdReader {

// A file that can't be read, or isn't such a capture. The message names the file and the line
// where reading stopped.
class CaptureReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct CapturedWord {
    std::string bits;         // most significant bit first, as shifted in
    double latchedAtUs = 0.0; // when le fell, in microseconds from the start of the dump
};

// The words of the capture, in the order they were latched. Unknown and high-impedance values
// (x, z) count as low. Raises CaptureReadError.
std::vector<CapturedWord> readCapture(const std::string& path);

} // namespace VcdReader
