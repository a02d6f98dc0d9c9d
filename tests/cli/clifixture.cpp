// The command line's test fixture, out of line: compiled once here, not again in every test.

#include "cli/clifixture.h"

Runner::Timing FakeTime::timing()
{
    return {[this] { return now; },
            [this](Runner::Clock::time_point deadline) {
                holdsMs.push_back(static_cast<long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()));
                now = deadline;
                return true;
            }};
}

std::uint8_t TimedLink::readByte(std::int32_t address)
{
    if (status && address == lpt1Address + 1)
        return status();
    return RecordingLink::readByte(address);
}

void TimedLink::pause(int milliseconds)
{
    RecordingLink::pause(milliseconds);
    time_.now += std::chrono::milliseconds(milliseconds);
    if (atPause)
        atPause(++pauses_);
}

std::function<bool()> MuxoutPlay::on(FakeTime& time)
{
    return [this, &time] {
        ++reads_;
        if (reads_ == 2)
            lockAt_ = time.now + delay;
        time.now += std::chrono::microseconds(1);
        switch (script) {
        case Script::StuckHigh:
            return true;
        case Script::StuckLow:
            return false;
        case Script::LocksAfter:
            return reads_ >= 2 && time.now >= lockAt_;
        }
        return false;
    };
}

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
    parts.systemLink = [this] {
        systemLinkMade = true;
        return std::make_unique<ForwardingLink>(port);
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
    for (std::string line; std::getline(lines, line);)
        parsed.push_back(nlohmann::json::parse(line));
    return parsed;
}
