/*
 * Sends each word of bits as one SPI transfer, and supplies the table row through which a spidev
 * link is parsed, described and made. parseSpidev turns the link's text into a LinkChoice, and the
 * row's make passes one to a SpidevLink, which touches no device until its first word. sendWord
 * then opens and sets up the device if none is held, packs the bits into bytes and transfers them.
 * Device failures surface as PortError, and a failed transfer drops the device so that the next
 * word starts from open() again.
 */
#include "links/SpidevLink.h"

#include "board/PortError.h"
#include "links/LinkTable.h"
#include "links/LinkText.h"

#include <cerrno>
#include <cstring>
#include <utility>

std::uint32_t spidevModeFor(bool framingInverted)
{
    // Gives 0x03 with inverted framing and 0x07 without, the extra bit being chipSelectHigh.
    return SpiMode::clockPolarity | SpiMode::clockPhase |
           (framingInverted ? 0u : SpiMode::chipSelectHigh);
}

std::vector<std::uint8_t> spiBytesOf(const std::string& bits)
{
    // The outer remainder turns a padding of 8 into 0: 16 bits need none, while 14 bits need 2 and
    // fill two bytes. An empty word gives no bytes.
    const std::size_t padding = (8 - bits.size() % 8) % 8;
    std::vector<std::uint8_t> bytes((bits.size() + padding) / 8, 0);
    for (std::size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') {
            // Shifting each index by the padding puts the zeros in front: "101" has a padding of
            // 5, sets bits 5 and 7 counted from the top, and gives 0x05.
            const std::size_t at = i + padding;
            bytes[at / 8] |= static_cast<std::uint8_t>(0x80u >> (at % 8));
        }
    return bytes;
}

std::string clockText(std::uint32_t hz)
{
    // 0 leaves no remainder either, so it's kept out here and comes out as "0 Hz". Megahertz go
    // first because their multiples are multiples of 1000 too; 1500000 falls through to "1500
    // kHz".
    if (hz != 0 && hz % 1000000 == 0)
        return std::to_string(hz / 1000000) + " MHz";
    if (hz != 0 && hz % 1000 == 0)
        return std::to_string(hz / 1000) + " kHz";
    return std::to_string(hz) + " Hz";
}

namespace {

std::string errorText(int error)
{
    return std::strerror(error);
}

const char* const spiPermissionAdvice =
    "Put the example udev rules 60-demoboard.rules (in /usr/share/doc/demoboard/examples/ once "
    "installed, in packaging/ of the source) into /etc/udev/rules.d/: they give the SPI devices "
    "to the group spi. Join that group (see \"Use without root\" in the README), then log out "
    "and in again.";

} // namespace

SpidevLink::SpidevLink(std::shared_ptr<SpidevSystem> system, const LinkChoice& spec)
    : system_(std::move(system)), spec_(spec)
{
}

Wires* SpidevLink::wiresAt(std::int32_t)
{
    return nullptr;
}

WordLink* SpidevLink::wordLink()
{
    return this;
}

// Works on a local device and stores it in device_ only when each setting has been taken. An
// exception on the way destroys the local one, which closes it, and leaves device_ empty for the
// next try.
void SpidevLink::open()
{
    const std::string& path = spec_.device;
    int error = 0;
    std::unique_ptr<SpidevDevice> device = system_->open(path, error);
    if (!device) {
        if (error == EACCES || error == EPERM)
            throw PortError("Permission denied opening the SPI device " + path + ". " +
                            spiPermissionAdvice);
        if (error != ENOENT && error != ENODEV && error != ENXIO)
            throw PortError("Can't open the SPI device " + path + ": " + errorText(error) + ".");
        const std::vector<std::string> paths = system_->devicePaths();
        std::string message = "There is no SPI device " + path + ". ";
        if (paths.empty())
            throw PortError(message +
                            "This computer has no SPI devices at all (no /dev/spidev*): enable "
                            "the SPI controller (on a Raspberry Pi, dtparam=spi=on in "
                            "config.txt), connect the SPI adapter, or load the spidev driver.");
        std::string list;
        for (const std::string& other : paths)
            list += (list.empty() ? "" : ", ") + other;
        throw PortError(message + "The SPI devices here are " + list + ": name one of them.");
    }
    const std::uint32_t mode = spidevModeFor(spec_.lines.d5.inverted);
    if (const int failed = device->setMode(mode))
        throw PortError(
            "The SPI device " + path + " doesn't take SPI mode 3 with its chip select active " +
            (spec_.lines.d5.inverted ? "low" : "high") + " (" + errorText(failed) + ")" +
            (spec_.lines.d5.inverted
                 ? "."
                 : ": its controller may drive the chip select active low only. Put an inverter "
                   "between the chip select and the board's LE and give cs=! in the link."));
    // Eight bits a word matches the bytes that spiBytesOf builds.
    if (const int failed = device->setBitsPerWord(8))
        throw PortError("The SPI device " + path + " doesn't take 8 bits a word (" +
                        errorText(failed) + ").");
    const std::uint32_t wanted = spec_.clockHz;
    const int refused = device->setMaxSpeed(wanted);
    std::uint32_t held = 0;
    const int unread = device->maxSpeed(held);
    // A device may accept the request and yet hold another clock, so the value is read back: asked
    // for 4000000 and holding 3900000, it's refused with hz=3900000 as the advice. If the
    // read-back itself fails, only the result of setting counts.
    if (refused != 0 || (unread == 0 && held != wanted)) {
        std::string message = "The SPI device " + path + " doesn't take a clock of " +
                              clockText(wanted) +
                              (refused != 0 ? " (" + errorText(refused) + ")" : "");
        if (unread == 0 && held != 0 && held != wanted)
            message += ": the nearest clock it takes is " + clockText(held) +
                       "; give hz=" + std::to_string(held) + " in the link.";
        else
            message += ": give a slower clock with hz= in the link.";
        throw PortError(message);
    }
    device_ = std::move(device);
}

void SpidevLink::sendWord(const std::string& bits)
{
    if (!device_)
        open();
    if (const int failed = device_->transfer(spiBytesOf(bits), spec_.clockHz)) {
        // The word isn't sent again here; the exception tells the caller, and the empty device_
        // makes the next call open and set up the device afresh.
        device_.reset();
        throw PortError("The SPI transfer on " + spec_.device + " failed: " + errorText(failed) +
                        ". The send has stopped: check that the SPI device is still there, then "
                        "send again.");
    }
}

namespace {

const char* const spidevForm = "spidev:/dev/spidevB.C[:hz=N][:cs=!]";
const char* const spidevExample = "spidev:/dev/spidev0.0:hz=4000000";
const LinkText::ClockParts spidevParts{.defaultHz = defaultSpiClockHz};

LinkChoice parseSpidev(const std::string& text)
{
    const std::string how = LinkText::writeItAs(spidevForm, spidevExample) + ".";
    const std::vector<std::string> parts = LinkText::split(text, ':');
    LinkChoice spec;
    spec.kind = "spidev";
    // The first part is the kind, so the device is the second. The code below relies on refuse not
    // returning, since it indexes parts[1].
    if (parts.size() < 2 || parts[1].empty())
        LinkText::refuse(text, "the device is missing", how);
    spec.device = parts[1];
    if (spec.device.front() != '/')
        LinkText::refuse(text,
                         "'" + spec.device +
                             "' is not a device's path: give it whole, "
                             "as in /dev/spidev0.0",
                         how);
    LinkText::readClockParts(text, {parts.begin() + 2, parts.end()}, spec, spidevParts, how);
    return spec;
}

} // namespace

const LinkKind& spidevLinkKind()
{
    static const LinkKind row{
        .name = "spidev",
        .form = spidevForm,
        .example = spidevExample,
        .what = "a Linux SPI device, its clock in Hz",
        .hasPortAddress = false,
        .readsBack = false,
        .sendsWholeWords = true,
        .clocksItself = true,
        .parse = parseSpidev,
        .text =
            [](const LinkChoice& spec) {
                return "spidev:" + spec.device + LinkText::clockPartsText(spec, spidevParts);
            },
        .describe =
            [](const LinkChoice& spec) {
                return "SPI " + spec.device + " at " + clockText(spec.clockHz) +
                       (spec.lines.d5.inverted ? ", chip select active low" : "");
            },
        .make =
            [](const LinkChoice& spec, std::int32_t, LinkSystems& systems) {
                if (!systems.spidev)
                    throw PortError("This program was built without SPI support.");
                MadeLink made;
                // Making the link doesn't open the device, so a wrong path shows up at the first
                // word and not here.
                made.link = std::make_unique<SpidevLink>(systems.spidev, spec);
                return made;
            },
    };
    return row;
}
