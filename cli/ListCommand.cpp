/*
 * Lists the chips and the devices that the options can name, as text or as one JSON object. The
 * command checks its argument, searches for devices if they are wanted, and hands the one search
 * result to the formatters, which do no searching themselves. The chip formatters share one
 * filtered list of rows. The device formatters choose what to show by the kind's text, so those
 * texts must match the ones the search gives.
 */
#include "cli/ListCommand.h"

#include "chips/ChipTable.h"
#include "convert/PortAddress.h"
#include "links/DeviceSearch.h"
#include "settings/SettingError.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <ostream>

namespace Cli {

namespace {

using DeviceSearch::FoundDevice;
using Settings::SettingError;

// The headings of the kinds of device, in the order they are listed.
struct KindHeading {
    const char* kind;
    const char* heading;
};
// The text listing walks this table, so a device whose kind has no row here would be missing from
// the text while still appearing in the JSON.
constexpr KindHeading headings[] = {
    {"parport", "Parallel ports"}, {"gpio", "GPIO chips"},
    {"ftdi", "FTDI adapters"},     {"mpsse", "FTDI adapters with an MPSSE"},
    {"spidev", "SPI devices"},
};

// An FTDI adapter, for the bit-bang link or the MPSSE link.
bool isFtdiAdapter(const FoundDevice& device)
{
    return device.kind == "ftdi" || device.kind == "mpsse";
}

// The options that use a device: "--link gpio:gpiochip0:strobe=N,d0=N,d5=N".
std::string linkOptions(const FoundDevice& device)
{
    std::string text = "--link " + device.link;
    // The option is added just for a device that has a port address: a base of 0x378 adds " --port
    // 0x378".
    if (device.port)
        text += " --port " + formatAddress(device.port->base);
    return text;
}

// What a device is, after its name: "0x378, /dev/parport0".
std::string detailsOf(const FoundDevice& device)
{
    std::vector<std::string> parts;
    if (device.port)
        parts.push_back(formatAddress(device.port->base));
    // An adapter without a serial number gets no part at all, rather than the word "serial" with
    // nothing after it.
    if (isFtdiAdapter(device) && !device.serial.empty())
        parts.push_back("serial " + device.serial);
    if (!device.label.empty())
        parts.push_back(device.kind == "gpio" ? "label " + device.label : device.label);
    if (device.lines)
        parts.push_back(DeviceSearch::lineCountText(*device.lines));
    if (device.bus && device.address)
        parts.push_back("bus " + std::to_string(*device.bus) + " device " +
                        std::to_string(*device.address));
    // An adapter is told apart by its bus and device numbers, so its node is left out here; the
    // JSON still gives it.
    if (!device.node.empty() && !isFtdiAdapter(device))
        parts.push_back(device.node);
    std::string text;
    // The separator goes before each part but the first, so one part alone has no comma and no
    // parts give an empty text.
    for (const std::string& part : parts)
        text += (text.empty() ? "" : ", ") + part;
    return text;
}

// The chips --chip takes: the synthesizers (custom words are the custom command's).
std::vector<const Chips::ChipRow*> synthesizers()
{
    std::vector<const Chips::ChipRow*> rows = Chips::all();
    // This removes pointers from the local list; the chip rows themselves are untouched.
    std::erase_if(rows, [](const Chips::ChipRow* row) { return !row->synthesizer(); });
    return rows;
}

nlohmann::json chipsJson()
{
    nlohmann::json chips = nlohmann::json::array();
    for (const Chips::ChipRow* row : synthesizers())
        chips.push_back(
            {{"name", row->name}, {"text", row->listText}, {"word_bits", row->wordWidth}});
    return chips;
}

std::string chipsText()
{
    // A first pass finds the longest name so that the columns line up: beside a name of 9
    // characters, one of 7 gets two spaces of padding.
    std::size_t width = 0;
    for (const Chips::ChipRow* row : synthesizers())
        width = std::max(width, row->name.size());
    std::string text = "Chips (--chip NAME):\n";
    for (const Chips::ChipRow* row : synthesizers()) {
        std::string name(row->name);
        // The width is at least the length of each name, so this pads and never cuts.
        name.resize(width, ' ');
        text += "  " + name + "  " + std::to_string(row->wordWidth) + "-bit words  " +
                std::string(row->listText) + "\n";
    }
    return text + "Custom words of any length: the custom command.\n";
}

nlohmann::json devicesJson(const DeviceSearch::Found& found)
{
    // Starting from an array makes an empty result print as [] rather than null.
    nlohmann::json devices = nlohmann::json::array();
    for (const FoundDevice& device : found.devices) {
        // These three keys are in every entry; the ones below depend on the kind or on what the
        // search found.
        nlohmann::json entry = {
            {"kind", device.kind}, {"name", device.name}, {"link", device.link}};
        if (device.port) {
            entry["base"] = device.port->base;
            entry["port"] = formatAddress(device.port->base);
        }
        if (!device.node.empty()) {
            entry["node"] = device.node;
            entry["node_exists"] = device.nodeExists;
        }
        if (device.kind == "gpio")
            entry["label"] = device.label;
        if (device.lines)
            entry["lines"] = *device.lines;
        // An adapter's label goes out under the key "product". An empty serial is kept here as an
        // empty string, where the text drops it.
        if (isFtdiAdapter(device)) {
            entry["product"] = device.label;
            entry["serial"] = device.serial;
            entry["bus"] = *device.bus;
            entry["address"] = *device.address;
        }
        if (!device.problem.empty())
            entry["problem"] = device.problem;
        devices.push_back(entry);
    }
    return devices;
}

nlohmann::json notSearchedJson(const DeviceSearch::Found& found)
{
    nlohmann::json list = nlohmann::json::array();
    for (const DeviceSearch::NotSearched& kind : found.notSearched)
        list.push_back({{"kind", kind.kind}, {"reason", kind.reason}});
    return list;
}

std::string devicesText(const DeviceSearch::Found& found)
{
    std::string text;
    for (const KindHeading& heading : headings) {
        // The blank line goes between headings, so the first one, met while the text is still
        // empty, has none before it.
        text += std::string(text.empty() ? "" : "\n") + heading.heading + ":\n";
        const auto notSearched = std::find_if(
            found.notSearched.begin(), found.notSearched.end(),
            [&](const DeviceSearch::NotSearched& n) { return n.kind == heading.kind; });
        // A kind that wasn't searched shows its reason and skips the rest, since "none found"
        // would claim a search that didn't happen.
        if (notSearched != found.notSearched.end()) {
            text += "  not searched: " + notSearched->reason + "\n";
            continue;
        }
        bool any = false;
        for (const FoundDevice& device : found.devices) {
            if (device.kind != heading.kind)
                continue;
            any = true;
            text += "  " + device.name + "  " + detailsOf(device) + "\n      " +
                    linkOptions(device) + "\n";
            if (!device.problem.empty())
                text += "      " + device.problem + "\n";
        }
        if (!any)
            text += "  none found\n";
    }
    // A link such as gpio:gpiochip0:strobe=N,d0=N,d5=N has places to fill in. The note explaining
    // N is added once at the end, however many devices have one.
    if (std::any_of(found.devices.begin(), found.devices.end(),
                    [](const FoundDevice& d) { return d.link.find("=N") != std::string::npos; }))
        text += "\nN: the line or pin wired to each of the connector's pins (strobe, d0, d5).\n";
    return text;
}

class ListCommand final : public Command {
public:
    void define(CLI::App& command, Context& context) override
    {
        command
            .add_option("WHAT", what,
                        "chips (the chips --chip takes, with their word widths) or devices (the "
                        "parallel ports, gpiochips, FTDI adapters and SPI devices found, each "
                        "with the --link that uses it); without it, both")
            ->type_name("");
        command.add_flag("--json", context.json, "print the same as one JSON object");
    }

    int run(Context& context) override
    {
        // Checked before the search and before any output, so a mistyped word fails at once with
        // nothing printed.
        if (!what.empty() && what != "chips" && what != "devices")
            throw SettingError(SettingError::Kind::Usage,
                               "list " + what + ": list chips, devices, or both (list alone)");
        const bool chips = what.empty() || what == "chips";
        const bool devices = what.empty() || what == "devices";
        // Stays empty when just the chips are asked for, in which case nothing below reads it.
        DeviceSearch::Found found;
        if (devices)
            found = DeviceSearch::search({ParportDirectory(context.parts.systemRoot),
                                          context.parts.gpio, context.parts.ftdi,
                                          context.parts.spidev});
        if (context.json) {
            // A part that wasn't asked for has no key: an empty "devices" list would read as a
            // search that found nothing.
            nlohmann::json result = nlohmann::json::object();
            if (chips)
                result["chips"] = chipsJson();
            if (devices) {
                result["devices"] = devicesJson(found);
                result["not_searched"] = notSearchedJson(found);
            }
            context.out << result.dump(2) << std::endl;
            return exitDone;
        }
        if (chips)
            context.out << chipsText();
        if (chips && devices)
            context.out << "\n";
        if (devices)
            context.out << devicesText(found);
        context.out << std::flush;
        return exitDone;
    }

private:
    std::string what;
};

} // namespace

// The class is local to this file, so callers hold the command through its base type.
std::unique_ptr<Command> makeListCommand()
{
    return std::make_unique<ListCommand>();
}

} // namespace Cli
