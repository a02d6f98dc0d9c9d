#pragma once

#include "board/Wires.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// The waveform file can't be created or written. The message names the file and the reason.
class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A board link that passes every call on to another link and records the three wires of the
// serial link (board/Wires), as each setting of the wires leaves them, in a Value Change Dump:
// one scope "board" with the 1-bit wires clk (the clock, control bit 0 on a parallel port),
// data (data bit 0) and le (the framing, data bit 5), times in microseconds since the capture
// was opened. The wires count as low until the first setting that moves them. It records the
// wires of any link, at whatever address: the levels are the wires', not a port's. A word
// handed to a link that sends whole words is recorded as the wires that carry it, a clock
// pulse per bit, at the times the capture reaches them.
class VcdCapture : public BoardLink {
public:
    // Microseconds on any steady scale; the default reads std::chrono::steady_clock.
    using Clock = std::function<std::int64_t()>;
    // Told once when writing the file fails during the capture.
    using FailureListener = std::function<void(const std::string& message)>;

    // Creates (or empties) the file and writes the header and the initial values.
    // Raises CaptureError when the file can't be created or written.
    VcdCapture(BoardLink& inner, const std::string& path, Clock clock = {});
    // The same on a stream the caller keeps open (the command line's standard output), which
    // each setting of the wires is flushed to; `name` names it in the messages ("standard
    // output").
    VcdCapture(BoardLink& inner, std::ostream& stream, const std::string& name, Clock clock = {});
    ~VcdCapture() override;
    VcdCapture(const VcdCapture&) = delete;
    VcdCapture& operator=(const VcdCapture&) = delete;

    // The inner link's wires at the address, recorded: each setting goes to the inner wires
    // first; one they refuse isn't recorded. A setting that moves a wire is recorded at its
    // time, and at least 1 us after the change before, so that edges made back to back stay
    // apart in the file.
    Wires* wiresAt(std::int32_t baseAddress) override;
    // The inner link's whole-word side, each word recorded after the inner link has sent it.
    WordLink* wordLink() override;
    // The inner link's MUXOUT input, read as it is: an input is no wire of the capture.
    std::optional<bool> readMuxout(std::int32_t baseAddress) override
    {
        return inner_.readMuxout(baseAddress);
    }

    // The file's path; the stream's name for a capture on a stream.
    const std::string& path() const { return path_; }
    // Set once writing the file has failed; recording has stopped then, while the link goes
    // on working, so that a full disk doesn't cut a word in half on the board.
    const std::optional<std::string>& failure() const { return failure_; }
    void setFailureListener(FailureListener listener) { failureListener_ = std::move(listener); }

private:
    class Recorded;
    class RecordedWords;
    class WordWires;

    // Records the wires at these levels, the changes at one time.
    void record(bool clock, bool data, bool framing);
    void writeHeader();
    void put(const std::string& text);
    void fail(const std::string& reason);

    BoardLink& inner_;
    std::string path_;
    Clock clock_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    std::ostream* stream_ = nullptr; // in place of the file
    std::string failedWrite_;        // "Can't write the waveform capture file 'x.vcd'"
    std::int64_t start_ = 0;
    std::int64_t lastTime_ = 0;
    bool clk_ = false;
    bool data_ = false;
    bool le_ = false;
    std::optional<std::string> failure_;
    FailureListener failureListener_;
    std::map<Wires*, std::unique_ptr<Recorded>> recorded_; // by the inner wires
    std::unique_ptr<RecordedWords> words_;
};
