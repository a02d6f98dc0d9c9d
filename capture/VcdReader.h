#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Reads the serial link back out of a waveform capture: a Value Change Dump with the 1-bit
// wires clk, data and le (as VcdCapture writes them, or any other tool that names its wires
// so, in any scope). The words are those the board's chip would latch: a data bit shifted in
// at each rising clock edge while le is high, the word latched when le falls.
//
// The reader keeps only what it needs, whatever the size of the file: the declared
// identifiers, the word being shifted in (up to maxWordBits), and at most maxTokenLength
// characters of any one token (a $comment's words are skipped, not kept). A message quotes at
// most quoteLength characters of what it found, with the file's line.
namespace VcdReader {

inline constexpr std::size_t maxTokenLength = 1024;
inline constexpr std::size_t quoteLength = 40;
// The most variables a capture may declare: a capture of the serial link has three.
inline constexpr std::size_t maxDeclarations = 100'000;
// The longest word a capture may shift in: a chip takes 21 or 24 bits, a custom word a few
// more; a frame of millions of clocks is no word.
inline constexpr std::size_t maxWordBits = 1 << 20;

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

// How reading a capture ended.
struct CaptureEnd {
    std::size_t words = 0; // the words latched
    // Where and how the file was cut off when it ends in the middle of its value changes (in
    // a token, a value change or a $comment): "send.vcd:12: the file ends inside a $comment
    // (no $end)". The words before the cut have been given. Nothing for a whole file.
    std::optional<std::string> cut;
};

// Reads the capture, giving each word to `onWord` as it is latched, so that nothing of the
// file piles up. Unknown and high-impedance values (x, z) count as low. Raises
// CaptureReadError for a file that can't be read or isn't such a capture, and for one that is
// cut off before its value changes begin.
CaptureEnd readCapture(const std::string& path,
                       const std::function<void(const CapturedWord&)>& onWord);

// The words of a whole capture, in the order they were latched. Raises CaptureReadError, also
// for a capture that is cut off (the message says where).
std::vector<CapturedWord> readCapture(const std::string& path);

} // namespace VcdReader
