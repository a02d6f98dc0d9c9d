#include "capture/VcdCapture.h"

#include <cerrno>
#include <chrono>
#include <cstring>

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

std::string change(bool level, char id)
{
    return std::string(1, level ? '1' : '0') + id + '\n';
}

} // namespace

VcdCapture::VcdCapture(PortLink& inner, std::int32_t baseAddress, const std::string& path,
                       Clock clock)
    : inner_(inner),
      base_(baseAddress),
      path_(path),
      clock_(std::move(clock)),
      file_(nullptr, &std::fclose)
{
    if (!clock_)
        clock_ = steadyMicroseconds;
    errno = 0;
    file_.reset(std::fopen(path_.c_str(), "w"));
    if (!file_)
        throw CaptureError("Can't create the waveform capture file '" + path_ +
                           "': " + std::strerror(errno ? errno : EINVAL) + ".");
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
    if (failure_)
        throw CaptureError(*failure_);
}

VcdCapture::~VcdCapture() = default;

std::uint8_t VcdCapture::readByte(std::int32_t address)
{
    const std::uint8_t value = inner_.readByte(address);
    // Every word begins with a read of the data register, so the capture follows the port
    // the user has chosen, also after a change of the base address.
    base_ = address;
    return value;
}

void VcdCapture::writeByte(std::int32_t address, std::uint8_t value)
{
    inner_.writeByte(address, value);
    const std::optional<WireMap::Register> reg = WireMap::registerAt(base_, address);
    if (failure_ || !reg)
        return;

    const WireMap::WireLevels next = WireMap::afterWrite(levels_, *reg, value);
    std::string changes;
    if (next.clock != levels_.clock)
        changes += change(next.clock, clkId);
    if (next.data != levels_.data)
        changes += change(next.data, dataId);
    if (next.framing != levels_.framing)
        changes += change(next.framing, leId);
    levels_ = next;
    if (changes.empty())
        return;

    std::int64_t time = clock_() - start_;
    if (time <= lastTime_)
        time = lastTime_ + 1;
    lastTime_ = time;
    put("#" + std::to_string(time) + "\n" + changes);
}

void VcdCapture::pause(int milliseconds)
{
    inner_.pause(milliseconds);
}

void VcdCapture::put(const std::string& text)
{
    if (failure_)
        return;
    errno = 0;
    if (std::fputs(text.c_str(), file_.get()) < 0 || std::fflush(file_.get()) != 0)
        fail(std::strerror(errno ? errno : EIO));
}

void VcdCapture::fail(const std::string& reason)
{
    failure_ = "Can't write the waveform capture file '" + path_ + "': " + reason + ".";
    if (failureListener_)
        failureListener_(*failure_);
}
