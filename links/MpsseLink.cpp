/*
 * Sends each word to the board as one buffer of MPSSE commands, and supplies the table row that
 * parses, prints, describes and builds such a link. Building a link only stores its settings; the
 * first sendWord calls open, which finds the adapter, works out the divisor, switches the mode and
 * sends the setup commands. device_ is filled only once all of that has succeeded, so a null
 * device_ means that the next word must open first. The chip select's pin and polarity travel in
 * spec_.lines.d5 from the parsed text into every command buffer.
 */
#include "links/MpsseLink.h"

#include "board/PortError.h"
#include "links/LinkTable.h"
#include "links/LinkText.h"
#include "links/SpidevLink.h"

#include <utility>

const std::vector<UsbId>& defaultMpsseIds()
{
    static const std::vector<UsbId> ids = {{0x0403, 0x6014}, {0x0403, 0x6010}, {0x0403, 0x6011}};
    return ids;
}

namespace {

// The mask of an ADBUS pin: 3 gives 0x08. The cast would cut a pin above 7 to 0; the range 3 to 7
// in mpsseParts also keeps the chip select off the clock, data out and data in pins.
std::uint8_t csBit(unsigned pin)
{
    return static_cast<std::uint8_t>(1u << pin);
}

// The pins at rest: the clock high, the data low, the chip select inactive.
std::uint8_t idleValue(unsigned csPin, bool csActiveLow)
{
    // With the chip select on pin 3 this is 0x09 when active low and 0x01 when active high.
    return static_cast<std::uint8_t>(Mpsse::clockPin | (csActiveLow ? csBit(csPin) : 0));
}

// The direction byte, where a set bit is an output: pin 3 gives 0x0B. The other pins, DI among
// them, stay inputs.
std::uint8_t outputs(unsigned csPin)
{
    return static_cast<std::uint8_t>(Mpsse::clockPin | Mpsse::dataPin | csBit(csPin));
}

// The divisor that gives exactly hz from the base clock (SK = base / ((1 + divisor) * 2)), or
// -1; below and above, the nearest whole clocks it gives (0 where there is none).
long divisorFor(std::uint32_t base, std::uint32_t hz, std::uint32_t& below, std::uint32_t& above)
{
    below = above = 0;
    // The clock falls as the divisor grows, so above is overwritten until the last clock over hz,
    // while below keeps the first one under it. From 60 MHz, hz=7000000 ends with above 7500000
    // and below 6000000; hz=6000000 returns divisor 4.
    for (long divisor = 0; divisor <= 0xFFFF; ++divisor) {
        const std::uint64_t twice = 2 * static_cast<std::uint64_t>(divisor + 1);
        // Clocks that aren't a whole number of Hz are passed over, so each one offered in a
        // message can be typed back as hz= and match exactly.
        if (base % twice != 0)
            continue;
        const auto clock = static_cast<std::uint32_t>(base / twice);
        if (clock == hz)
            return divisor;
        if (clock > hz)
            above = clock;
        else if (below == 0)
            below = clock;
    }
    return -1;
}

} // namespace

std::vector<std::uint8_t> mpsseWordCommands(const std::string& bits, unsigned csPin,
                                            bool csActiveLow)
{
    const std::uint8_t idle = idleValue(csPin, csActiveLow);
    const std::uint8_t direction = outputs(csPin);
    // Flipping the chip select's bit in the idle value makes it active for either polarity and
    // leaves the clock high: on pin 3, 0x09 becomes 0x01 when active low, and 0x01 becomes 0x09
    // when active high.
    std::vector<std::uint8_t> commands{Mpsse::setLowByte,
                                       static_cast<std::uint8_t>(idle ^ csBit(csPin)), direction};
    const std::size_t whole = bits.size() / 8;
    const std::size_t rest = bits.size() % 8;
    // Packs count characters from first on, the first into bit 7 because the commands shift the
    // top bit out first: "101" gives 0xA0. A character other than '1' counts as 0.
    const auto byteAt = [&bits](std::size_t first, std::size_t count) {
        std::uint8_t byte = 0;
        for (std::size_t i = 0; i < count; ++i)
            if (bits[first + i] == '1')
                byte |= static_cast<std::uint8_t>(0x80u >> i);
        return byte;
    };
    // The length goes out as the count minus one, low byte first, so no bytes can't be expressed
    // and the command must be left out. A word of 24 bits gives 0x11, 0x02, 0x00 and its three
    // bytes.
    if (whole > 0) {
        commands.push_back(Mpsse::bytesOutFallingMsb);
        commands.push_back(static_cast<std::uint8_t>((whole - 1) & 0xFF));
        commands.push_back(static_cast<std::uint8_t>((whole - 1) >> 8));
        for (std::size_t i = 0; i < whole; ++i)
            commands.push_back(byteAt(8 * i, 8));
    }
    // The last 1 to 7 bits, again with the count minus one: a word of 10 bits ends with 0x13, 0x01
    // and a byte holding its two bits at the top.
    if (rest > 0) {
        commands.push_back(Mpsse::bitsOutFallingMsb);
        commands.push_back(static_cast<std::uint8_t>(rest - 1));
        commands.push_back(byteAt(8 * whole, rest));
    }
    commands.insert(commands.end(), {Mpsse::setLowByte, idle, direction});
    return commands;
}

MpsseLink::MpsseLink(std::shared_ptr<FtdiSystem> system, const LinkChoice& spec)
    : system_(std::move(system)), spec_(spec)
{
}

// There are no single wires to drive here, whatever the address: words go through wordLink.
Wires* MpsseLink::wiresAt(std::int32_t)
{
    return nullptr;
}

WordLink* MpsseLink::wordLink()
{
    // WordLink is a private base, so this is how a caller reaches sendWord. The link keeps
    // ownership of the object.
    return this;
}

void MpsseLink::open()
{
    std::string title;
    // The device stays in a local until setup is complete: a throw below releases it and leaves
    // device_ null, so the next word starts again from discovery.
    std::unique_ptr<FtdiDevice> device = takeFtdiDevice(*system_, spec_, defaultMpsseIds(), title);
    const int base = device->mpsseBaseClock();
    if (base <= 0)
        throw PortError("The FTDI device " + title +
                        " has no MPSSE (an FT232R, or another chip without one): give an "
                        "FT232H, FT2232H or FT4232H, or drive this one in bit-bang mode with "
                        "ftdi:...:strobe=N,d0=N,d5=N.");
    std::uint32_t below = 0;
    std::uint32_t above = 0;
    const long divisor = divisorFor(static_cast<std::uint32_t>(base), spec_.clockHz, below, above);
    if (divisor < 0) {
        std::string nearest;
        if (below != 0)
            nearest = clockText(below) + " (hz=" + std::to_string(below) + ")";
        if (above != 0)
            nearest += (nearest.empty() ? "" : " or ") + clockText(above) +
                       " (hz=" + std::to_string(above) + ")";
        throw PortError("The FTDI device " + title + " can't clock at " + clockText(spec_.clockHz) +
                        ": its MPSSE gives " + clockText(static_cast<std::uint32_t>(base) / 2) +
                        " divided by a whole number up to 65536. The nearest it takes: " + nearest +
                        ".");
    }
    const unsigned csPin = spec_.lines.d5.pin;
    if (device->setMpsse(outputs(csPin)) < 0)
        throw PortError("Can't switch the FTDI device " + title +
                        " to MPSSE mode: " + librarySentence(device->errorText()));
    std::vector<std::uint8_t> setup;
    // The divisor was worked out from 60 MHz, which holds only with the divide by 5 off. Left on,
    // the base would be 12 MHz and hz=6000000 would clock at 1.2 MHz.
    if (base == 60000000)
        setup = {Mpsse::divideBy5Off, Mpsse::adaptiveOff, Mpsse::threePhaseOff};
    // The divisor goes low byte first: 1 MHz from 60 MHz is divisor 29, sent as 0x1D, 0x00. The
    // pins are put at rest last, so the chip select is inactive before the first word.
    setup.insert(setup.end(),
                 {Mpsse::clockDivisor, static_cast<std::uint8_t>(divisor & 0xFF),
                  static_cast<std::uint8_t>(divisor >> 8), Mpsse::loopbackOff, Mpsse::setLowByte,
                  idleValue(csPin, spec_.lines.d5.inverted), outputs(csPin)});
    if (device->write(setup) < 0)
        throw PortError(ftdiWriteFailure(title, device->errorText()));
    device_ = std::move(device);
    title_ = title;
}

void MpsseLink::sendWord(const std::string& bits)
{
    if (!device_)
        open();
    if (device_->write(mpsseWordCommands(bits, spec_.lines.d5.pin, spec_.lines.d5.inverted)) < 0) {
        // The error text comes from the device, so it is read before the reset. The failed word
        // isn't sent again; the caller gets the PortError.
        const std::string message = ftdiWriteFailure(title_, device_->errorText());
        device_.reset();
        throw PortError(message);
    }
}

namespace {

const char* const mpsseForm = "mpsse[:VID:PID][:SERIAL][:hz=N][:cs=PIN][:cs=!]";
const char* const mpsseExample = "mpsse:0403:6014:hz=6000000";
const LinkText::ClockParts mpsseParts{.defaultHz = defaultMpsseClockHz,
                                      .hasPins = true,
                                      .defaultPin = defaultMpsseCsPin,
                                      .firstPin = 3,
                                      .lastPin = 7};

LinkChoice parseMpsse(const std::string& text)
{
    const std::string how = LinkText::writeItAs(mpsseForm, mpsseExample) + ".";
    const std::vector<std::string> parts = LinkText::split(text, ':');
    LinkChoice spec;
    spec.kind = "mpsse";
    std::size_t clockFrom = 1;
    // The adapter's parts end at the first hz= or cs=, and everything from there on is read as
    // clock parts. For "mpsse:0403:6014:hz=6000000" clockFrom stops at 3, leaving "0403" and
    // "6014" for the adapter.
    while (clockFrom < parts.size() && parts[clockFrom].rfind("hz=", 0) != 0 &&
           parts[clockFrom].rfind("cs=", 0) != 0)
        ++clockFrom;
    if (text != "mpsse")
        readFtdiAdapter(text, {parts.begin() + 1, parts.begin() + static_cast<long>(clockFrom)},
                        spec, how);
    // Called for the bare name too, with no parts, since this is what fills in the default clock
    // and chip select.
    LinkText::readClockParts(text, {parts.begin() + static_cast<long>(clockFrom), parts.end()},
                             spec, mpsseParts, how);
    return spec;
}

} // namespace

const LinkKind& mpsseLinkKind()
{
    static const LinkKind row{
        .name = "mpsse",
        .form = mpsseForm,
        .example = mpsseExample,
        .what = "an FT232H, FT2232H or FT4232H's MPSSE, its clock in Hz",
        .hasPortAddress = false,
        .readsBack = false,
        .sendsWholeWords = true,
        .clocksItself = true,
        .parse = parseMpsse,
        .text =
            [](const LinkChoice& spec) {
                // Parts equal to the defaults are left out, so parsing and printing must share
                // mpsseParts for the text to read back as the same link.
                return "mpsse" + ftdiAdapterText(spec, ":", ":") +
                       LinkText::clockPartsText(spec, mpsseParts);
            },
        .describe =
            [](const LinkChoice& spec) {
                return "FTDI MPSSE" + ftdiAdapterText(spec, " ", " serial ") + " at " +
                       clockText(spec.clockHz) + " (chip select on ADBUS" +
                       std::to_string(spec.lines.d5.pin) +
                       (spec.lines.d5.inverted ? ", active low)" : ")");
            },
        .make =
            [](const LinkChoice& spec, std::int32_t, LinkSystems& systems) {
                if (!systems.ftdi)
                    throw PortError("This program was built without FTDI support.");
                MadeLink made;
                made.link = std::make_unique<MpsseLink>(systems.ftdi, spec);
                return made;
            },
    };
    return row;
}
