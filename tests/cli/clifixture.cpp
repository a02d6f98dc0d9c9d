// The command line's test fixture, out of line: compiled once here, not again in every test.

#include "cli/clifixture.h"

#include "chips/Latches.h"
#include "convert/LptAddresses.h"
#include "convert/PortIO.h"
#include "support/RecordingLink.h"
#include "support/fakelinks.h"

#include <sstream>
#include <utility>

// The recording link that CliPort stands for: the pauses move the fake time on.
class TimedLink : public RecordingLink {
public:
    // CliPort passes *this while it is still being constructed, so this constructor only binds the
    // references; the port's callbacks are looked up later, at each read or pause.
    TimedLink(FakeTime& time, CliPort& played) : time_(time), played_(played) {}

    std::uint8_t readByte(std::int32_t address) override;
    void pause(int milliseconds) override;

private:
    FakeTime& time_;
    CliPort& played_;
    std::size_t pauses_ = 0;
};

namespace {

// Hands the program a link that the test keeps.
class ForwardingLink : public PortLink {
public:
    // The run owns the link it is given and destroys it, while the recorded events have to outlive
    // the run: this wrapper goes, the inner link stays with the fixture.
    explicit ForwardingLink(PortLink& inner) : inner_(inner) {}
    std::uint8_t readByte(std::int32_t address) override { return inner_.readByte(address); }
    void writeByte(std::int32_t address, std::uint8_t value) override
    {
        inner_.writeByte(address, value);
    }
    void pause(int milliseconds) override { inner_.pause(milliseconds); }

private:
    PortLink& inner_;
};

} // namespace

Runner::Timing FakeTime::timing()
{
    return {[this] { return now; },
            [this](Runner::Clock::time_point deadline) {
                // duration_cast drops what is below a millisecond: a hold of 2.9 ms is noted as 2.
                holdsMs.push_back(static_cast<long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()));
                now = deadline;
                return true;
            }};
}

std::uint8_t TimedLink::readByte(std::int32_t address)
{
    if (played_.status && address == lpt1Address + 1)
        return played_.status();
    return RecordingLink::readByte(address);
}

void TimedLink::pause(int milliseconds)
{
    RecordingLink::pause(milliseconds);
    // Moved on before the callback runs, so atPause sees the time at which the pause ends.
    time_.now += std::chrono::milliseconds(milliseconds);
    if (played_.atPause)
        played_.atPause(++pauses_);
}

CliPort::CliPort(FakeTime& time) : link_(std::make_unique<TimedLink>(time, *this))
{
}

// Defined here because unique_ptr needs the complete TimedLink to delete it, and the header only
// declares that class.
CliPort::~CliPort() = default;

void CliPort::failOnWrite(std::size_t writeIndex, std::string message)
{
    link_->failOnWrite(writeIndex, std::move(message));
}

std::size_t CliPort::writesSeen() const
{
    return link_->writesSeen();
}

const std::vector<PortEvent>& CliPort::events() const
{
    return link_->events();
}

PortLink& CliPort::link()
{
    return *link_;
}

std::function<bool()> MuxoutPlay::on(FakeTime& time)
{
    return [this, &time] {
        ++reads_;
        // Counted from before this read's own microsecond. With a delay of 5 µs and nothing else
        // moving the time, read 2 ends 1 µs after the start of the count and read 6, ending at 5
        // µs, is the first to return true.
        if (reads_ == 2)
            lockAt_ = time.now + delay;
        time.now += std::chrono::microseconds(1);
        switch (script) {
        case Script::StuckHigh:
            return true;
        case Script::StuckLow:
            return false;
        case Script::LocksAfter:
            // Without the check of reads_ the first read could report a lock, since lockAt_ still
            // holds its zero start value then.
            return reads_ >= 2 && time.now >= lockAt_;
        }
        return false;
    };
}

CliFixture::CliFixture()
    : gpio(std::make_shared<FakeGpioSystem>()),
      ftdi(std::make_shared<FakeFtdiSystem>()),
      spidev(std::make_shared<FakeSpidevSystem>())
{
}

CliFixture::~CliFixture() = default;

CliRun CliFixture::run(const std::vector<std::string>& arguments)
{
    std::ostringstream out, err;
    CliRun result;
    result.status = runOn(arguments, out, err);
    result.out = out.str();
    result.err = err.str();
    return result;
}

int CliFixture::runOn(const std::vector<std::string>& arguments, std::ostream& out,
                      std::ostream& err)
{
    Cli::Parts parts;
    // Called when the program asks for the port, so systemLinkMade tells whether a command wanted
    // it. The flag and the recorded events carry over to later runs on the same fixture.
    parts.systemLink = [this] {
        systemLinkMade = true;
        return std::make_unique<ForwardingLink>(port.link());
    };
    parts.gpio = gpio;
    parts.ftdi = ftdi;
    parts.spidev = spidev;
    parts.systemRoot = systemRoot;
    parts.boardSleeper = [](int) {};
    parts.timing = time.timing();
    parts.errIsTerminal = errIsTerminal;
    return Cli::run(arguments, out, oneStream ? out : err, std::move(parts));
}

std::string bitsOf(std::uint32_t hex, int bits)
{
    // intToBin takes the index of the top bit: 23 for a 24-bit word.
    return PortIO::intToBin(static_cast<std::int32_t>(hex), bits - 1);
}

std::vector<std::string> bitsOfAll(std::initializer_list<std::uint32_t> hex, int bits)
{
    std::vector<std::string> words;
    for (const std::uint32_t value : hex)
        words.push_back(bitsOf(value, bits));
    return words;
}

std::vector<std::string> wordsOf(const Latches& latches)
{
    return {latches.initLatch, latches.referenceLatch, latches.nLatch};
}

std::vector<nlohmann::json> jsonLines(const std::string& out)
{
    std::istringstream lines(out);
    std::vector<nlohmann::json> parsed;
    // parse throws on a line that is no JSON, a blank one included, and so fails the test.
    for (std::string line; std::getline(lines, line);)
        parsed.push_back(nlohmann::json::parse(line));
    return parsed;
}
