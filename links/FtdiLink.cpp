/*
 * Drives a link's three output lines, and reads an optional muxout pin, through the bit-bang pins
 * of an FTDI chip. parseFtdi turns the link's text into a LinkChoice, and the make entry of
 * ftdiLinkKind hands that to a FtdiLineDevice. Its open picks and claims an adapter with
 * takeFtdiDevice, switches it to bit-bang mode, sets the rate and puts out the first levels. After
 * that set and readInput work on opened_, so open must have succeeded before them. Negative
 * results from the library leave here as PortError, with its words closed by librarySentence.
 */
#include "links/FtdiLink.h"

#include "board/PortError.h"
#include "links/LinkTable.h"
#include "links/LinkText.h"

#include <utility>

namespace {

std::string deviceTitle(const FtdiDeviceInfo& device)
{
    std::string text = usbIdText(device.id);
    if (!device.description.empty())
        text += " \"" + device.description + "\"";
    if (!device.serial.empty())
        text += " serial " + device.serial;
    return text + " (USB bus " + std::to_string(device.bus) + ", device " +
           std::to_string(device.address) + ")";
}

std::string idsText(const std::vector<UsbId>& ids)
{
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The last id is joined with " or ", those before it with commas: A, B and C give "A, B or
        // C", and a single id stands alone.
        if (i > 0)
            text += i + 1 == ids.size() ? " or " : ", ";
        text += usbIdText(ids[i]);
    }
    return text;
}

const char* const permissionAdvice =
    "Put the example udev rules 60-demoboard.rules (in /usr/share/doc/demoboard/examples/ "
    "once installed, in packaging/ of the source) into /etc/udev/rules.d/: they give FTDI "
    "adapters to the group plugdev. Join that group (see \"Without a parallel port\" in the "
    "README), then log out and in again and plug the adapter in anew.";

} // namespace

FtdiSystem::OpenError ftdiOpenError(int result, bool deviceWritable)
{
    switch (result) {
    case 0:
        return FtdiSystem::OpenError::None;
    case -4: // unable to open device
        return deviceWritable ? FtdiSystem::OpenError::Other : FtdiSystem::OpenError::Permission;
    case -3: // unable to config device
    case -5: // unable to claim device
        return FtdiSystem::OpenError::Busy;
    default:
        return FtdiSystem::OpenError::Other;
    }
}

std::string librarySentence(const std::string& text)
{
    // The empty check must come first, since back() on an empty string is undefined; empty text
    // gives a lone ".".
    if (!text.empty() && (text.back() == '.' || text.back() == '!' || text.back() == '?'))
        return text;
    return text + ".";
}

FtdiLineDevice::FtdiLineDevice(std::shared_ptr<FtdiSystem> system, const LinkChoice& spec)
    : system_(std::move(system)), spec_(spec)
{
}

// Each high line sets the bit of its pin. With strobe=0, d0=1, d5=2, strobe and d5 high give 1 | 4
// = 5. Pins must be 0 to 7, the limit parseFtdi passes to readLines: the cast would drop a higher
// bit, and that line would never move.
std::uint8_t FtdiLineDevice::byteFor(const LineMapping& mapping, const LineLevels& levels)
{
    std::uint8_t byte = 0;
    if (levels.strobe)
        byte |= static_cast<std::uint8_t>(1u << mapping.strobe.pin);
    if (levels.d0)
        byte |= static_cast<std::uint8_t>(1u << mapping.d0.pin);
    if (levels.d5)
        byte |= static_cast<std::uint8_t>(1u << mapping.d5.pin);
    return byte;
}

namespace {

std::string notFoundMessage(FtdiSystem& system, const LinkChoice& spec,
                            const std::vector<UsbId>& ids, const std::string& kind)
{
    std::string message = "No FTDI device " + idsText(ids);
    if (!spec.serial.empty())
        message += " with the serial number " + spec.serial;
    message += " is connected.";

    std::vector<FtdiDeviceInfo> found = system.find({0, 0});
    // The search above covers FTDI's own ids, and an adapter may carry others, so the link's ids
    // are searched too. A device can turn up in both searches; bus and address together tell
    // whether it is already listed.
    if (spec.usbId)
        for (const FtdiDeviceInfo& device : system.find(*spec.usbId)) {
            bool listed = false;
            for (const FtdiDeviceInfo& other : found)
                listed = listed || (other.bus == device.bus && other.address == device.address);
            if (!listed)
                found.push_back(device);
        }
    if (found.empty())
        return message + " No FTDI device is connected at all: plug the adapter in (\"lsusb\" "
                         "lists what the computer sees).";
    std::string list;
    bool denied = false;
    for (const FtdiDeviceInfo& device : found) {
        list += list.empty() ? "" : ", ";
        list += deviceTitle(device);
        // An unreadable serial is empty and so can't match the one a link asks for; the reason
        // explains a device that is plugged in but not found.
        if (!device.unreadable.empty())
            list += " whose serial number can't be read: " + device.unreadable;
        denied = denied || device.unreadableForPermission;
    }
    message += " The FTDI devices found: " + list +
               ". Name one by its VID:PID and serial number, as in " + kind + ":VID:PID:SERIAL:...";
    if (denied)
        message += std::string(" ") + permissionAdvice;
    return message;
}

} // namespace

std::unique_ptr<FtdiDevice> takeFtdiDevice(FtdiSystem& system, const LinkChoice& spec,
                                           const std::vector<UsbId>& usualIds, std::string& title)
{
    const std::vector<UsbId> ids = spec.usbId ? std::vector<UsbId>{*spec.usbId} : usualIds;
    const FtdiDeviceInfo* chosen = nullptr;
    // chosen points into this vector, so it is declared outside the loop and must not change once
    // a device is chosen: the break comes before the next find could replace it and leave the
    // pointer dangling.
    std::vector<FtdiDeviceInfo> candidates;
    for (const UsbId& id : ids) {
        candidates = system.find(id);
        // The order of the ids decides first, then the order in which find lists the devices.
        // Without a serial number, the first device of an id matches.
        for (const FtdiDeviceInfo& device : candidates)
            if (!chosen && (spec.serial.empty() || device.serial == spec.serial))
                chosen = &device;
        if (chosen)
            break;
    }
    if (!chosen)
        throw PortError(notFoundMessage(system, spec, ids, spec.kind));

    title = deviceTitle(*chosen);
    FtdiSystem::OpenError error = FtdiSystem::OpenError::None;
    std::string text;
    std::unique_ptr<FtdiDevice> device = system.open(*chosen, error, text);
    if (!device) {
        switch (error) {
        case FtdiSystem::OpenError::Permission:
            throw PortError("Permission denied opening the FTDI device " + title + ". " +
                            permissionAdvice);
        case FtdiSystem::OpenError::Busy:
            throw PortError("The FTDI device " + title +
                            " is busy: libftdi detaches the kernel's serial driver (ftdi_sio) "
                            "from it by itself, but couldn't here, or another program holds "
                            "it (" +
                            text +
                            "). End the program that uses it (a terminal on /dev/ttyUSB*), or "
                            "unload the driver with \"sudo modprobe -r ftdi_sio\", then try "
                            "again.");
        default:
            throw PortError("Can't open the FTDI device " + title + ": " + librarySentence(text));
        }
    }
    return device;
}

// The device stays in a local pointer until mode and rate are set, so a failure before then
// destroys it, which closes it, and leaves opened_ untouched.
void FtdiLineDevice::open(const LineLevels& levels)
{
    std::string title;
    std::unique_ptr<FtdiDevice> device = takeFtdiDevice(*system_, spec_, defaultFtdiIds(), title);
    // All three levels high give exactly the bits of the output pins, so byteFor makes the mask
    // too: pins 0, 1 and 2 give 7. The muxout pin isn't among them and stays an input.
    const std::uint8_t mask = byteFor(spec_.lines, {true, true, true});
    if (device->setBitbang(mask) < 0)
        throw PortError("Can't switch the FTDI device " + title +
                        " to bit-bang mode: " + librarySentence(device->errorText()) +
                        " The link needs a chip with bit-bang mode: an FT232R, FT232H or "
                        "FT2232.");
    if (device->setBitbangRate(fastestBitbangRate) < 0)
        throw PortError("Can't set the bit-bang rate of the FTDI device " + title + ": " +
                        librarySentence(device->errorText()));
    // Both must be in place before the first set, which writes through opened_ and names title_ if
    // that fails.
    opened_ = std::move(device);
    title_ = title;
    try {
        set(levels);
    } catch (const PortError&) {
        close();
        throw;
    }
}

std::string ftdiWriteFailure(const std::string& title, const std::string& libraryText)
{
    return "Writing to the FTDI device " + title + " failed: " + librarySentence(libraryText) +
           " The send has stopped: check that the adapter is still plugged in, then send again.";
}

void FtdiLineDevice::writeFailed()
{
    throw PortError(ftdiWriteFailure(title_, opened_->errorText()));
}

void FtdiLineDevice::set(const LineLevels& levels)
{
    // In a batch nothing reaches the chip yet, so an adapter that has failed shows up in endBatch,
    // not here.
    if (batching_) {
        batch_.push_back(byteFor(spec_.lines, levels));
        return;
    }
    if (opened_->write(byteFor(spec_.lines, levels)) < 0)
        writeFailed();
}

void FtdiLineDevice::close()
{
    // Destroying the device closes it. Bytes held from an unfinished batch are dropped and
    // batching ends, so that the first set after a new open is written at once.
    opened_.reset();
    batching_ = false;
    batch_.clear();
}

void FtdiLineDevice::beginBatch()
{
    batching_ = true;
    batch_.clear();
}

void FtdiLineDevice::endBatch()
{
    // The flag and the held bytes are cleared before the write, so that a failure, which throws,
    // leaves no batch behind. An empty batch, or one whose device was closed meanwhile, writes
    // nothing.
    batching_ = false;
    std::vector<std::uint8_t> bytes;
    bytes.swap(batch_);
    if (opened_ && !bytes.empty() && opened_->write(bytes) < 0)
        writeFailed();
}

std::optional<bool> FtdiLineDevice::readInput()
{
    if (!spec_.muxout)
        return std::nullopt;
    std::uint8_t pins = 0;
    if (opened_->readPins(pins) < 0)
        throw PortError("Reading the muxout pin " + std::to_string(spec_.muxout->pin) +
                        " of the FTDI device " + title_ +
                        " failed: " + librarySentence(opened_->errorText()) +
                        " Check that the adapter is still plugged in.");
    // Picks out the bit of the muxout pin: for pin 3 the mask is 8, so a reading of 0x0A gives
    // true and 0x05 gives false.
    return (pins & (1u << spec_.muxout->pin)) != 0;
}

namespace {

const char* const ftdiForm = "ftdi[:VID:PID][:SERIAL]:strobe=N,d0=N,d5=N";
const char* const ftdiExample = "ftdi:0403:6001:strobe=0,d0=1,d5=2";
// The highest FTDI bit-bang pin: ADBUS7.
constexpr unsigned lastFtdiPin = 7;

std::optional<std::uint16_t> readHexId(std::string text)
{
    // A prefix counts only with something after it: "0x" alone keeps its 'x', which the loop then
    // refuses.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = text.substr(2);
    // Four digits at most keep the value within 16 bits, so the cast at the end loses nothing.
    // "0403" runs through 0, 4, 64 and 1027.
    if (text.empty() || text.size() > 4)
        return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        value = value * 16 + digit;
    }
    return static_cast<std::uint16_t>(value);
}

LinkChoice parseFtdi(const std::string& text)
{
    const std::string how =
        LinkText::writeItAs(ftdiForm, ftdiExample) + " or ftdi:strobe=0,d0=1,d5=2.";
    const std::vector<std::string> parts = LinkText::split(text, ':');
    LinkChoice spec;
    spec.kind = "ftdi";
    // At most five parts: "ftdi", two for the ids, one for the serial number, and the lines. The
    // steps below need at least two, as the adapter's parts lie between the first and the last;
    // with just two, that range is empty and the usual ids apply.
    if (parts.size() < 2 || parts.size() > 5)
        LinkText::refuse(text, parts.size() < 2 ? "the lines are missing" : "it has too many parts",
                         how);
    // Between "ftdi" and the lines.
    readFtdiAdapter(text, {parts.begin() + 1, parts.end() - 1}, spec, how);
    spec.lines = LinkText::readLines(text, parts.back(), lastFtdiPin, how, spec.muxout);
    return spec;
}

} // namespace

void readFtdiAdapter(const std::string& text, const std::vector<std::string>& parts,
                     LinkChoice& spec, const std::string& how)
{
    if (parts.size() > 3)
        LinkText::refuse(text, "it has too many parts", how);
    // The number of parts alone tells them apart: one is a serial number, two are the ids, three
    // are both. So "ftdi:0403:strobe=0,d0=1,d5=2" asks for the serial number 0403, not for a
    // vendor.
    if (parts.size() >= 2) {
        const auto vendor = readHexId(parts[0]);
        const auto product = readHexId(parts[1]);
        if (!vendor || !product)
            LinkText::refuse(text,
                             "'" + parts[0] + ":" + parts[1] +
                                 "' is not a VID:PID: each is up to four hexadecimal digits",
                             how);
        spec.usbId = UsbId{*vendor, *product};
    }
    if (parts.size() == 1 || parts.size() == 3) {
        spec.serial = parts.back();
        if (spec.serial.empty())
            LinkText::refuse(text, "the serial number is empty", how);
    }
}

std::string ftdiAdapterText(const LinkChoice& spec, const char* idsAfter, const char* serialBefore)
{
    std::string text;
    if (spec.usbId)
        text += idsAfter + usbIdText(*spec.usbId);
    if (!spec.serial.empty())
        text += serialBefore + spec.serial;
    return text;
}

const LinkKind& ftdiLinkKind()
{
    static const LinkKind row{
        .name = "ftdi",
        .form = ftdiForm,
        .example = ftdiExample,
        .what = "an FTDI chip's bit-bang pins 0-7",
        .hasPortAddress = false,
        .readsBack = false,
        .sendsWholeWords = false,
        .readsMuxout = true,
        .parse = parseFtdi,
        .text =
            [](const LinkChoice& spec) {
                return "ftdi" + ftdiAdapterText(spec, ":", ":") + ":" +
                       LinkText::linesText(spec.lines, spec.muxout, "=", ",");
            },
        .describe =
            [](const LinkChoice& spec) {
                return "FTDI" + ftdiAdapterText(spec, " ", " serial ") + " (" +
                       LinkText::linesText(spec.lines, spec.muxout, " ", ", ") + ")";
            },
        .make =
            [](const LinkChoice& spec, std::int32_t, LinkSystems& systems) {
                // Checked before a device is made, since its open would call through the null
                // pointer.
                if (!systems.ftdi)
                    throw PortError("This program was built without FTDI support.");
                MadeLink made;
                made.link =
                    std::make_unique<LineLink>(std::make_unique<FtdiLineDevice>(systems.ftdi, spec),
                                               spec.lines, DeadlinePacer(), spec.muxout);
                return made;
            },
    };
    return row;
}
