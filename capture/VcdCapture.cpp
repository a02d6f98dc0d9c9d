/*
 * Wraps a board link so that its wire settings also land in a waveform file. Recorded forwards a
 * setting and then calls record, while RecordedWords sends a whole word first and replays its bits
 * through a ShiftDriver on WordWires, which only record. Both routes share the capture's three
 * current levels; record turns differences from them into timed changes, and put writes these out.
 * The header must come first, so both constructors write it before any wires can be asked for.
 */
#include "capture/VcdCapture.h"

#include "board/ShiftDriver.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>

namespace {

// The identifier of each wire in the file.
constexpr char clkId = '!';
constexpr char dataId = '"';
constexpr char leId = '#';

std::int64_t steadyMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

// A rising clock, for example, gives "1!" and a line end.
std::string change(bool level, char id)
{
    return std::string(1, level ? '1' : '0') + id + '\n';
}

} // namespace

// The inner wires, each setting recorded after they have taken it.
class VcdCapture::Recorded : public Wires {
public:
    Recorded(VcdCapture& capture, Wires& inner) : capture_(capture), inner_(inner) {}

    bool readData() override { return inner_.readData(); }
    void setClock(bool high) override
    {
        inner_.setClock(high);
        capture_.record(high, capture_.data_, capture_.le_);
    }
    void setDataAndFraming(bool data, bool framing) override
    {
        inner_.setDataAndFraming(data, framing);
        capture_.record(capture_.clk_, data, framing);
    }
    void pause(int milliseconds) override { inner_.pause(milliseconds); }
    // Settings in a batch are recorded as they are made, even if the inner wires hold them until
    // endBatch.
    void beginBatch() override { inner_.beginBatch(); }
    void endBatch() override { inner_.endBatch(); }

private:
    VcdCapture& capture_;
    Wires& inner_;
};

// Wires that only record: what the shift procedure would clock for a word, without pauses.
class VcdCapture::WordWires : public Wires, public BoardLink {
public:
    explicit WordWires(VcdCapture& capture) : capture_(capture) {}

    // Gives the last recorded level, so that raising the framing at the start of a replayed word
    // shows no change of the data wire.
    bool readData() override { return capture_.data_; }
    void setClock(bool high) override { capture_.record(high, capture_.data_, capture_.le_); }
    void setDataAndFraming(bool data, bool framing) override
    {
        capture_.record(capture_.clk_, data, framing);
    }
    void pause(int) override {}
    Wires* wiresAt(std::int32_t) override { return this; }

private:
    VcdCapture& capture_;
};

// The inner link's whole words, each recorded as the wires that carry it once it is sent.
class VcdCapture::RecordedWords : public WordLink {
public:
    RecordedWords(VcdCapture& capture, WordLink& inner) : wires_(capture), inner_(inner) {}

    void sendWord(const std::string& bits) override
    {
        inner_.sendWord(bits);
        // WordWires has no whole-word side, so the driver clocks the bits one by one; it ignores
        // the address 0, and the pause of 0 adds no waiting. From all wires low, "10" records nine
        // changes and leaves the clock high.
        ShiftDriver(static_cast<BoardLink&>(wires_), 0, 0).shiftLatch(bits);
    }

private:
    WordWires wires_;
    WordLink& inner_;
};

VcdCapture::VcdCapture(BoardLink& inner, const std::string& path, Clock clock)
    : inner_(inner),
      path_(path),
      clock_(std::move(clock)),
      file_(nullptr, &std::fclose),
      failedWrite_("Can't write the waveform capture file '" + path + "'")
{
    // Cleared so that a stale error isn't reported; if the failed open sets none, EINVAL stands
    // in.
    errno = 0;
    file_.reset(std::fopen(path_.c_str(), "w"));
    if (!file_)
        throw CaptureError("Can't create the waveform capture file '" + path_ +
                           "': " + std::strerror(errno ? errno : EINVAL) + ".");
    writeHeader();
}

VcdCapture::VcdCapture(BoardLink& inner, std::ostream& stream, const std::string& name, Clock clock)
    : inner_(inner),
      path_(name),
      clock_(std::move(clock)),
      file_(nullptr, &std::fclose),
      stream_(&stream),
      failedWrite_("Can't write the waveform capture to " + name)
{
    writeHeader();
}

void VcdCapture::writeHeader()
{
    if (!clock_)
        clock_ = steadyMicroseconds;
    start_ = clock_();

    put("$version demoboard serial link capture $end\n"
        "$timescale 1 us $end\n"
        "$scope module board $end\n"
        "$var wire 1 ! clk $end\n"
        "$var wire 1 \" data $end\n"
        "$var wire 1 # le $end\n"
        "$upscope $end\n"
        "$enddefinitions $end\n"
        "#0\n"
        "$dumpvars\n" +
        change(false, clkId) + change(false, dataId) + change(false, leId) + "$end\n");
    // No listener can be set during construction, so a failed header is thrown; later failures are
    // only stored and passed to the listener.
    if (failure_)
        throw CaptureError(*failure_);
}

VcdCapture::~VcdCapture() = default;

Wires* VcdCapture::wiresAt(std::int32_t baseAddress)
{
    Wires* inner = inner_.wiresAt(baseAddress);
    if (!inner)
        return nullptr;
    // One recorder per inner wires: asking again returns the same pointer, which stays valid as
    // long as the capture.
    std::unique_ptr<Recorded>& recorded = recorded_[inner];
    if (!recorded)
        recorded = std::make_unique<Recorded>(*this, *inner);
    return recorded.get();
}

WordLink* VcdCapture::wordLink()
{
    WordLink* inner = inner_.wordLink();
    if (!inner)
        return nullptr;
    if (!words_)
        words_ = std::make_unique<RecordedWords>(*this, *inner);
    return words_.get();
}

void VcdCapture::record(bool clock, bool data, bool framing)
{
    if (failure_)
        return;
    std::string changes;
    if (clock != clk_)
        changes += change(clock, clkId);
    if (data != data_)
        changes += change(data, dataId);
    if (framing != le_)
        changes += change(framing, leId);
    clk_ = clock;
    data_ = data;
    le_ = framing;
    if (changes.empty())
        return;

    // Times must rise strictly: after a change at 100, two more at a clock reading of 100 get 101
    // and 102. The first change is at 1 or later, because 0 holds the initial values.
    std::int64_t time = clock_() - start_;
    if (time <= lastTime_)
        time = lastTime_ + 1;
    lastTime_ = time;
    put("#" + std::to_string(time) + "\n" + changes);
}

void VcdCapture::put(const std::string& text)
{
    if (failure_)
        return;
    errno = 0;
    if (stream_) {
        // A stream says only that it failed; errno tells why when the system did.
        if (!stream_->write(text.data(), static_cast<std::streamsize>(text.size())).flush())
            fail(std::strerror(errno ? errno : EIO));
        return;
    }
    // Flushed after each change, so a full disk shows up at once and the file is current if the
    // program stops.
    if (std::fputs(text.c_str(), file_.get()) < 0 || std::fflush(file_.get()) != 0)
        fail(std::strerror(errno ? errno : EIO));
}

void VcdCapture::fail(const std::string& reason)
{
    // Stored before the listener runs, so it can already read failure(). From then on record and
    // put return early, which keeps the listener to one call.
    failure_ = failedWrite_ + ": " + reason + ".";
    if (failureListener_)
        failureListener_(*failure_);
}
