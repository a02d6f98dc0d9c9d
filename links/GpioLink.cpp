/*
 * Drives three Linux GPIO lines as a link's outputs and, when the link has one, reads a fourth as
 * its muxout input. parseGpio turns the link's text into a LinkChoice, and the make entry of
 * gpioLinkKind builds a GpioLineDevice from it. Its open finds the chip with lookUp, checks the
 * line numbers, then requests the outputs and after them the input; set and readInput need the
 * chip this leaves in opened_. Opening a chip reports a positive errno, while calls on an open
 * chip return it negated, and both end as a PortError that tells the user what to do.
 */
#include "links/GpioLink.h"

#include "board/PortError.h"
#include "links/LinkTable.h"
#include "links/LinkText.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <utility>

namespace {

std::string errorText(int errorNumber)
{
    return std::generic_category().message(errorNumber);
}

std::string title(GpioChip& chip)
{
    const std::string label = chip.label();
    return label.empty() ? chip.name() : chip.name() + " [" + label + "]";
}

std::string baseName(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool isPermission(int error)
{
    return error == EACCES || error == EPERM;
}

std::string permissionAdvice(GpioSystem& system, const std::string& path)
{
    const std::string group = system.ownerGroup(path);
    // Joining root is no advice to give, and an empty name leaves no group to join, so both lead
    // to the udev rules instead.
    if (group.empty() || group == "root")
        return "Only root may open it as it is: put the example udev rules 60-demoboard.rules (in "
               "/usr/share/doc/demoboard/examples/ once installed, in packaging/ of the source) "
               "into /etc/udev/rules.d/: they give the GPIO chips to the group gpio. Join that "
               "group (see \"Without a parallel port\" in the README), then log out and in again.";
    return "It belongs to the group " + group + ": add your user to it with \"sudo usermod -aG " +
           group + " $USER\", then log out and in again.";
}

std::string permissionMessage(GpioSystem& system, const std::string& path)
{
    return "Permission denied opening " + path + ". " + permissionAdvice(system, path);
}

struct LineRole {
    const char* name;
    LinkLine line;
};

// The three outputs, then the MUXOUT input when there is one.
std::vector<LineRole> roles(const LineMapping& mapping, const std::optional<LinkLine>& muxout)
{
    // The order matters: values lists its levels the same way, and open takes the first three as
    // the outputs, so a change here must be made there too.
    std::vector<LineRole> all = {
        {"strobe", mapping.strobe}, {"d0", mapping.d0}, {"d5", mapping.d5}};
    if (muxout)
        all.push_back({"muxout", *muxout});
    return all;
}

std::vector<int> values(const LineLevels& levels)
{
    return {levels.strobe ? 1 : 0, levels.d0 ? 1 : 0, levels.d5 ? 1 : 0};
}

// Raises the PortError that says who holds the role's line, when someone does.
void throwIfHeld(GpioChip& chip, const LineRole& role)
{
    // No value means that nobody holds the line and the caller goes on; an empty string means a
    // holder that gives no name.
    const std::optional<std::string> consumer = chip.lineConsumer(role.line.pin);
    if (!consumer)
        return;
    std::string holder = consumer->empty() ? "a kernel driver or another program (it gives no name)"
                                           : "\"" + *consumer + "\"";
    if (*consumer == gpioConsumer)
        holder += ", another demoboard program";
    throw PortError("Line " + std::to_string(role.line.pin) + " (" + role.name + ") of " +
                    title(chip) + " is in use by " + holder +
                    ". Free it (end that program, or unload the driver that holds it) or choose "
                    "another line.");
}

} // namespace

int gpioFailure(int errnoValue)
{
    // An errno of 0 would come out as 0, which open reads as success, so it turns into -EIO. EBUSY
    // becomes -EBUSY, the form open tests for.
    return errnoValue != 0 ? -errnoValue : -EIO;
}

// "gpiochip10" gives 10; "gpiochip" alone, "gpiochip01" and "gpiochip1a" give nothing.
std::optional<unsigned> gpiochipNumber(std::string_view name)
{
    constexpr std::string_view prefix = "gpiochip";
    if (!name.starts_with(prefix) || name.size() == prefix.size())
        return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    // The kernel writes its numbers without leading zeros.
    if (digits.size() > 1 && digits.front() == '0')
        return std::nullopt;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // from_chars takes no sign and no blank, and tells a number too large without throwing.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

std::vector<std::string> gpiochipPaths(const std::string& folder,
                                       const std::vector<std::string>& names)
{
    std::vector<std::pair<unsigned, std::string>> found;
    for (const std::string& name : names)
        if (const std::optional<unsigned> number = gpiochipNumber(name))
            found.emplace_back(*number, folder + "/" + name);
    // Pairs compare by number first, so gpiochip2 comes before gpiochip10; sorted as text, the
    // names would come the other way round.
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    paths.reserve(found.size());
    for (auto& [number, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

GpioLineDevice::GpioLineDevice(std::shared_ptr<GpioSystem> system, std::string chip,
                               LineMapping mapping, std::optional<LinkLine> muxout)
    : system_(std::move(system)), chip_(std::move(chip)), mapping_(mapping), muxout_(muxout)
{
}

// Tries the text as a path, a number or a device name first, and as a label only when it fits none
// of these: "3" means /dev/gpiochip3, even if some chip has the label "3". A chip that is opened
// on the way but isn't the one wanted is destroyed before the next is opened.
std::unique_ptr<GpioChip> GpioLineDevice::lookUp()
{
    const std::vector<std::string> paths = system_->chipPaths();
    std::string path;
    if (chip_.find('/') != std::string::npos)
        path = chip_;
    else if (!chip_.empty() && chip_.find_first_not_of("0123456789") == std::string::npos)
        path = "/dev/gpiochip" + chip_;
    else
        for (const std::string& candidate : paths)
            if (baseName(candidate) == chip_)
                path = candidate;

    // Each chip there is, as the message lists it, and the first that can't be opened for want
    // of permission.
    std::string list;
    std::string deniedPath;
    if (!path.empty()) {
        int error = 0;
        if (auto chip = system_->open(path, error))
            return chip;
        if (isPermission(error))
            throw PortError(permissionMessage(*system_, path));
        // These errors mean that there is no such chip at the path, so the search goes on to list
        // those that exist. Any other error is reported as it is, since the list wouldn't help.
        if (error != ENOENT && error != ENODEV && error != ENOTTY && error != ENXIO)
            throw PortError("Can't open the GPIO chip " + path + ": " + errorText(error) + ".");
    }
    for (const std::string& candidate : paths) {
        int error = 0;
        auto chip = system_->open(candidate, error);
        // Labels are compared only when no path was worked out; otherwise the loop just gathers
        // the list for the message. Of several chips with the same label, the first in the order
        // of chipPaths is taken.
        if (chip && path.empty() && chip->label() == chip_)
            return chip;
        list += list.empty() ? "" : ", ";
        if (chip) {
            list += title(*chip) + " with " + std::to_string(chip->lineCount()) + " lines";
        } else {
            list += baseName(candidate) + " (can't be opened: " + errorText(error) + ")";
            if (isPermission(error) && deniedPath.empty())
                deniedPath = candidate;
        }
    }
    std::string message = "There is no GPIO chip \"" + chip_ + "\". ";
    if (paths.empty())
        throw PortError(message + "This computer has no GPIO chips at all (no /dev/gpiochip*): "
                                  "connect the GPIO adapter, or load the driver of its GPIO "
                                  "controller.");
    message += "The chips here are " + list + ": name one by its name, number, path or label.";
    if (path.empty() && !deniedPath.empty()) // a label, maybe of a chip that can't be read
        message += " It may be one of those that can't be opened. " +
                   permissionAdvice(*system_, deniedPath);
    throw PortError(message);
}

void GpioLineDevice::open(const LineLevels& levels)
{
    // The chip stays local until every line is taken, so a failure on the way destroys it and
    // leaves opened_ unchanged.
    std::unique_ptr<GpioChip> chip = lookUp();
    const unsigned count = chip->lineCount();
    std::vector<unsigned> offsets;
    for (const LineRole& role : roles(mapping_, muxout_)) {
        // Offsets run from 0 to count - 1: with 54 lines, 53 passes and 54 is refused. The message
        // avoids count - 1 for a chip without lines, where the unsigned value would wrap round.
        if (role.line.pin >= count)
            throw PortError(title(*chip) + " has " + std::to_string(count) + " lines, 0 to " +
                            std::to_string(count == 0 ? 0 : count - 1) + ": there is no line " +
                            std::to_string(role.line.pin) + " for " + role.name +
                            ". Choose lines of that chip (gpioinfo " + chip->name() +
                            " lists them).");
        // The muxout is the fourth role: its number is checked like the others, but it must not be
        // requested as an output.
        if (offsets.size() < 3)
            offsets.push_back(role.line.pin);
    }
    // The first levels go along with the request, so open needs no set afterwards.
    const int result = chip->requestOutputs(offsets, values(levels), gpioConsumer);
    // The error doesn't tell which line is taken, so the outputs are asked about in turn, and
    // throwIfHeld raises the message for the first one held. If none shows a holder by then, the
    // general message follows.
    if (result == -EBUSY) {
        const std::vector<LineRole> all = roles(mapping_, muxout_);
        for (std::size_t output = 0; output < offsets.size(); ++output)
            throwIfHeld(*chip, all[output]);
        throw PortError("One of the lines of " + title(*chip) +
                        " is in use by another program or driver. Free it or choose other "
                        "lines.");
    }
    // Success passes this test too: -result is then 0 or less, which is neither EACCES nor EPERM.
    if (isPermission(-result))
        throw PortError("Permission denied taking lines of " + title(*chip) + " as outputs. " +
                        permissionAdvice(*system_, "/dev/" + chip->name()));
    if (result < 0)
        throw PortError("Can't take lines " + std::to_string(offsets[0]) + ", " +
                        std::to_string(offsets[1]) + " and " + std::to_string(offsets[2]) + " of " +
                        title(*chip) + " as outputs: " + errorText(-result) + ".");
    if (muxout_) {
        const LineRole muxout{"muxout", *muxout_};
        const int input = chip->requestInput(muxout.line.pin, gpioConsumer);
        // When no holder is found this returns, and the busy error ends in the general message
        // below.
        if (input == -EBUSY)
            throwIfHeld(*chip, muxout);
        if (isPermission(-input))
            throw PortError("Permission denied taking line " + std::to_string(muxout.line.pin) +
                            " of " + title(*chip) + " as an input. " +
                            permissionAdvice(*system_, "/dev/" + chip->name()));
        if (input < 0)
            throw PortError("Can't take line " + std::to_string(muxout.line.pin) + " of " +
                            title(*chip) + " as the MUXOUT input: " + errorText(-input) + ".");
    }
    opened_ = std::move(chip);
}

void GpioLineDevice::set(const LineLevels& levels)
{
    // The three values must come in the order of the offsets that open requested, as they carry no
    // line numbers of their own.
    const int result = opened_->setValues(values(levels));
    if (result < 0)
        throw PortError("Setting the lines of " + title(*opened_) +
                        " failed: " + errorText(-result) +
                        ". The send has stopped: check that the GPIO adapter is still "
                        "connected, then send again.");
}

void GpioLineDevice::close()
{
    opened_.reset();
}

std::optional<bool> GpioLineDevice::readInput()
{
    if (!muxout_)
        return std::nullopt;
    // One result carries three outcomes: negative is a failure, 0 is low, and anything above is
    // high.
    const int result = opened_->readInput();
    if (result < 0)
        throw PortError("Reading line " + std::to_string(muxout_->pin) + " (muxout) of " +
                        title(*opened_) + " failed: " + errorText(-result) +
                        ". Check that the GPIO adapter is still connected.");
    return result != 0;
}

namespace {

const char* const gpioForm = "gpio:CHIP:strobe=N,d0=N,d5=N";
const char* const gpioExample = "gpio:gpiochip0:strobe=17,d0=27,d5=22";
// GPIO line offsets are checked against the chip when it is opened; this only keeps the
// number in range.
constexpr unsigned lastGpioOffset = 65535;

LinkChoice parseGpio(const std::string& text)
{
    const std::string how = LinkText::writeItAs(gpioForm, gpioExample) + ".";
    const std::vector<std::string> parts = LinkText::split(text, ':');
    LinkChoice spec;
    spec.kind = "gpio";
    // "gpio:a:b:strobe=17,d0=27,d5=22" splits into four parts and gives the chip "a:b": the loop
    // puts back the ':' between its pieces.
    if (parts.size() < 3)
        LinkText::refuse(text, "it needs the chip and the lines", how);
    // A chip's label may hold a ':' of its own; the lines come last.
    for (std::size_t i = 1; i + 1 < parts.size(); ++i)
        spec.chip += (i > 1 ? ":" : "") + parts[i];
    // "gpio::strobe=17,d0=27,d5=22" has enough parts, but the one for the chip is empty, so it
    // gets past the count and is refused here.
    if (spec.chip.empty())
        LinkText::refuse(text, "the chip is missing", how);
    spec.lines = LinkText::readLines(text, parts.back(), lastGpioOffset, how, spec.muxout);
    return spec;
}

} // namespace

const LinkKind& gpioLinkKind()
{
    static const LinkKind row{
        .name = "gpio",
        .form = gpioForm,
        .example = gpioExample,
        .what = "Linux GPIO lines",
        .hasPortAddress = false,
        .readsBack = false,
        .sendsWholeWords = false,
        .readsMuxout = true,
        .parse = parseGpio,
        .text =
            [](const LinkChoice& spec) {
                return "gpio:" + spec.chip + ":" +
                       LinkText::linesText(spec.lines, spec.muxout, "=", ",");
            },
        .describe =
            [](const LinkChoice& spec) {
                return "GPIO " + spec.chip + " (" +
                       LinkText::linesText(spec.lines, spec.muxout, " ", ", ") + ")";
            },
        .make =
            [](const LinkChoice& spec, std::int32_t, LinkSystems& systems) {
                // Checked before a device is made, since its open would call through the null
                // pointer in lookUp.
                if (!systems.gpio)
                    throw PortError("This program was built without GPIO support.");
                MadeLink made;
                made.link = std::make_unique<LineLink>(
                    std::make_unique<GpioLineDevice>(systems.gpio, spec.chip, spec.lines,
                                                     spec.muxout),
                    spec.lines, DeadlinePacer(), spec.muxout);
                return made;
            },
    };
    return row;
}
