#pragma once

#include "board/PortLink.h"
#include "board/WireMap.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

// The waveform file can't be created or written. The message names the file and the reason.
class CaptureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A port link that passes every call on to another link and records the three wires of the
// serial link (board/WireMap), as each write to the data (base) or control (base + 2)
// register leaves them, in a Value Change Dump: one scope "board" with the 1-bit wires clk
// (control bit 0), data (data bit 0) and le (data bit 5), times in microseconds since the
// capture was opened.
// The wires count as low until the first write that moves them.
class VcdCapture : public PortLink {
public:
    // Microseconds on any steady scale; the default reads std::chrono::steady_clock.
    using Clock = std::function<std::int64_t()>;
    // Told once when writing the file fails during the capture.
    using FailureListener = std::function<void(const std::string& message)>;

    // baseAddress is the port recorded until the first read: a word's opening read of the
    // data register moves the capture to that word's port.
    // Creates (or empties) the file and writes the header and the initial values.
    // Raises CaptureError when the file can't be created or written.
    VcdCapture(PortLink& inner, std::int32_t baseAddress, const std::string& path,
               Clock clock = {});
    ~VcdCapture() override;
    VcdCapture(const VcdCapture&) = delete;
    VcdCapture& operator=(const VcdCapture&) = delete;

    std::uint8_t readByte(std::int32_t address) override;
    // Writes through the inner link first; a write it refuses isn't recorded. A write that
    // moves a wire is recorded at its time, and at least 1 us after the change before, so
    // that edges made back to back stay apart in the file.
    void writeByte(std::int32_t address, std::uint8_t value) override;
    void pause(int milliseconds) override;

    const std::string& path() const { return path_; }
    // Set once writing the file has failed; recording has stopped then, while the port goes
    // on working, so that a full disk doesn't cut a word in half on the board.
    const std::optional<std::string>& failure() const { return failure_; }
    void setFailureListener(FailureListener listener) { failureListener_ = std::move(listener); }

private:
    void put(const std::string& text);
    void fail(const std::string& reason);

    PortLink& inner_;
    std::int32_t base_;
    std::string path_;
    Clock clock_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    std::int64_t start_ = 0;
    std::int64_t lastTime_ = 0;
    WireMap::WireLevels levels_;
    std::optional<std::string> failure_;
    FailureListener failureListener_;
};
