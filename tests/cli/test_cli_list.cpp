// demoboard-cli list: the chips of the chip table, and the devices of a fake computer (a kernel
// port list and /dev laid out in a folder, the GPIO and FTDI fakes), each with the --link that
// uses it, as text and as JSON; the search takes nothing it finds.

#include "cli/clifixture.h"

#include "chips/ChipTable.h"
#include "links/LinkChoice.h"
#include "support/FakeSystemTree.h"
#include "support/fakelinks.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// A computer with two ports (one without its /dev node), two gpiochips (one that can't be
// opened) and an FTDI adapter.
struct Computer {
    // Declared before cli, so it is built first and destroyed last: the tree object outlives the
    // fixture that is given its path.
    FakeSystemTree root;
    CliFixture cli;

    Computer()
    {
        // The kernel writes port addresses in decimal, the base first: 888 is 0x378, and the
        // second number, 1912, is 0x778. The tests expect only the first of the two in the
        // listing.
        root.addPort(0, "888\t1912\n"); // 0x378
        root.addNode(0);
        root.addPort(1, "632\t1656\n"); // 0x278, no /dev/parport1
        cli.systemRoot = root.path();
        cli.gpio->addChip("pinctrl-bcm2711", 58);
        // A chip that refuses to open must still be listed, with its link. Its label then comes
        // out empty, its line count is left out, and EACCES becomes the "Permission denied" of the
        // problem text.
        cli.gpio->addChip("raspberrypi-exp-gpio", 8).openError = EACCES;
        cli.ftdi->addDevice({0x0403, 0x6001}, "A50285BI");
        // This product id has an MPSSE and 6001 has none, so this one adapter is expected twice,
        // once as ftdi and once as mpsse, with the same bus and address.
        cli.ftdi->addDevice({0x0403, 0x6014}, "FT9XQ1");
        cli.spidev->addDevice("/dev/spidev0.0");
    }
};

// A link's text as the user completes it: each wire's N a line number.
std::string completed(std::string link)
{
    // Must match the placeholder text of the listed links letter for letter. If the listing names
    // its wires otherwise, nothing is replaced and the link goes to the parser with its N's still
    // in it.
    const std::string wires = "strobe=N,d0=N,d5=N";
    // Links without wires to fill in, such as parport or mpsse:0403:6014:FT9XQ1, come back
    // unchanged. The three wires get three different numbers.
    if (const std::size_t at = link.find(wires); at != std::string::npos)
        link.replace(at, wires.size(), "strobe=0,d0=1,d5=2");
    return link;
}

TEST(CliList, DevicesAsJsonEachWithTheLinkThatUsesIt)
{
    Computer computer;
    const CliRun run = computer.cli.run({"list", "devices", "--json"});
    ASSERT_EQ(run.status, Cli::exitDone) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json listed = nlohmann::json::parse(run.out);
    EXPECT_FALSE(listed.contains("chips"));
    // The key must be there even when every kind was searched: listed is const, and operator[] on
    // a const object doesn't add a missing key but requires it to exist.
    EXPECT_EQ(listed["not_searched"], nlohmann::json::array());
    // The whole array is compared, so the order of the devices counts, while the order of keys
    // within one doesn't. A key too many or too few also fails: "problem" may stand only on
    // parport1 and gpiochip1, and "lines" is absent from the chip that couldn't be opened.
    const nlohmann::json expected = nlohmann::json::parse(R"([
      {"kind": "parport", "name": "parport0", "link": "parport", "base": 888, "port": "0x378",
       "node": "/dev/parport0", "node_exists": true},
      {"kind": "parport", "name": "parport1", "link": "parport", "base": 632, "port": "0x278",
       "node": "/dev/parport1", "node_exists": false,
       "problem": "There is no /dev/parport1: load the ppdev module (modprobe ppdev) to use the port without root."},
      {"kind": "gpio", "name": "gpiochip0", "link": "gpio:gpiochip0:strobe=N,d0=N,d5=N",
       "node": "/dev/gpiochip0", "node_exists": true, "label": "pinctrl-bcm2711", "lines": 58},
      {"kind": "gpio", "name": "gpiochip1", "link": "gpio:gpiochip1:strobe=N,d0=N,d5=N",
       "node": "/dev/gpiochip1", "node_exists": true, "label": "",
       "problem": "It can't be opened: Permission denied."},
      {"kind": "ftdi", "name": "0403:6001", "link": "ftdi:0403:6001:A50285BI:strobe=N,d0=N,d5=N",
       "product": "FT232R USB UART", "serial": "A50285BI", "bus": 1, "address": 4},
      {"kind": "ftdi", "name": "0403:6014", "link": "ftdi:0403:6014:FT9XQ1:strobe=N,d0=N,d5=N",
       "product": "FT232R USB UART", "serial": "FT9XQ1", "bus": 1, "address": 5},
      {"kind": "mpsse", "name": "0403:6014", "link": "mpsse:0403:6014:FT9XQ1",
       "product": "FT232R USB UART", "serial": "FT9XQ1", "bus": 1, "address": 5},
      {"kind": "spidev", "name": "spidev0.0", "link": "spidev:/dev/spidev0.0",
       "node": "/dev/spidev0.0", "node_exists": true}
    ])");
    EXPECT_EQ(listed["devices"], expected) << listed["devices"].dump(2);

    // Each link's text, its wires filled in, is one the link table reads as that device.
    for (const nlohmann::json& device : listed["devices"]) {
        // Takes the listing's own text through the parser that reads --link, so a change to either
        // side's syntax shows up here. For example gpio:gpiochip0:strobe=N,d0=N,d5=N is parsed
        // with strobe=0,d0=1,d5=2 and must give the kind gpio.
        const LinkChoice choice = parseLinkChoice(completed(device["link"]));
        EXPECT_EQ(choice.kind, device["kind"]) << device["link"];
    }

    // Listing takes nothing: no line requested, no adapter opened.
    EXPECT_TRUE(computer.cli.gpio->chips.front().requestedOffsets.empty());
    EXPECT_FALSE(computer.cli.gpio->chips.front().held);
    EXPECT_EQ(computer.cli.ftdi->devices.front().opens, 0);
    EXPECT_FALSE(computer.cli.systemLinkMade);
}

TEST(CliList, DevicesAsTextWithTheirOptions)
{
    Computer computer;
    const CliRun run = computer.cli.run({"list", "devices"});
    ASSERT_EQ(run.status, Cli::exitDone) << run.err;
    // Compared in full, blank lines and closing note included. Both ports have the link "parport",
    // so the text adds --port to tell them apart, where the JSON has a separate "port" key.
    EXPECT_EQ(run.out, "Parallel ports:\n"
                       "  parport0  0x378, /dev/parport0\n"
                       "      --link parport --port 0x378\n"
                       "  parport1  0x278, /dev/parport1\n"
                       "      --link parport --port 0x278\n"
                       "      There is no /dev/parport1: load the ppdev module (modprobe ppdev) "
                       "to use the port without root.\n"
                       "\n"
                       "GPIO chips:\n"
                       "  gpiochip0  label pinctrl-bcm2711, 58 lines, /dev/gpiochip0\n"
                       "      --link gpio:gpiochip0:strobe=N,d0=N,d5=N\n"
                       "  gpiochip1  /dev/gpiochip1\n"
                       "      --link gpio:gpiochip1:strobe=N,d0=N,d5=N\n"
                       "      It can't be opened: Permission denied.\n"
                       "\n"
                       "FTDI adapters:\n"
                       "  0403:6001  serial A50285BI, FT232R USB UART, bus 1 device 4\n"
                       "      --link ftdi:0403:6001:A50285BI:strobe=N,d0=N,d5=N\n"
                       "  0403:6014  serial FT9XQ1, FT232R USB UART, bus 1 device 5\n"
                       "      --link ftdi:0403:6014:FT9XQ1:strobe=N,d0=N,d5=N\n"
                       "\n"
                       "FTDI adapters with an MPSSE:\n"
                       "  0403:6014  serial FT9XQ1, FT232R USB UART, bus 1 device 5\n"
                       "      --link mpsse:0403:6014:FT9XQ1\n"
                       "\n"
                       "SPI devices:\n"
                       "  spidev0.0  /dev/spidev0.0\n"
                       "      --link spidev:/dev/spidev0.0\n"
                       "\n"
                       "N: the line or pin wired to each of the connector's pins (strobe, d0, "
                       "d5).\n");
}

// A computer with nothing, and a build without the GPIO and FTDI links.
TEST(CliList, NothingFoundAndKindsNotSearched)
{
    CliFixture empty;
    CliRun run = empty.run({"list", "devices"});
    ASSERT_EQ(run.status, Cli::exitDone) << run.err;
    // Each heading stays, with "none found" under it. The note explaining N is gone, since no link
    // with wires was printed.
    EXPECT_EQ(run.out, "Parallel ports:\n  none found\n\nGPIO chips:\n  none found\n\n"
                       "FTDI adapters:\n  none found\n\nFTDI adapters with an MPSSE:\n"
                       "  none found\n\nSPI devices:\n  none found\n");

    // Run without the fixture, so that the parts keep their defaults apart from the root. The root
    // names a folder that doesn't exist, which keeps the real computer's ports out of the result
    // and must count as no ports, not as an error.
    Cli::Parts parts;
    parts.systemRoot = "/nonexistent-demoboard-system-root";
    std::ostringstream out, err;
    ASSERT_EQ(Cli::run({"list", "devices", "--json"}, out, err, std::move(parts)), Cli::exitDone);
    const nlohmann::json listed = nlohmann::json::parse(out.str());
    EXPECT_EQ(listed["devices"], nlohmann::json::array());
    // Parallel ports aren't among these: they were searched and none was found. The ftdi and mpsse
    // kinds give the same reason, as both depend on the FTDI link.
    EXPECT_EQ(listed["not_searched"], nlohmann::json::parse(R"([
      {"kind": "gpio", "reason": "This build has no GPIO link."},
      {"kind": "ftdi", "reason": "This build has no FTDI link."},
      {"kind": "mpsse", "reason": "This build has no FTDI link."},
      {"kind": "spidev", "reason": "This build has no SPI link."}])"));
}

// The USB can't be searched: the kind says why, the others are listed.
TEST(CliList, AnFtdiSearchThatFailsIsSaid)
{
    Computer computer;
    computer.cli.ftdi->findError = "The USB can't be searched: LIBUSB_ERROR_ACCESS.";
    const CliRun run = computer.cli.run({"list", "devices"});
    ASSERT_EQ(run.status, Cli::exitDone) << run.err;
    // The heading is part of the searched text, so the reason must stand directly under it in
    // place of the adapters. The exit status is still exitDone.
    EXPECT_NE(run.out.find("FTDI adapters:\n  not searched: The USB can't be searched: "
                           "LIBUSB_ERROR_ACCESS.\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("  gpiochip0  "), std::string::npos) << run.out;
}

// The chips are those --chip takes, from the chip table, with their word widths.
TEST(CliList, ChipsFromTheChipTable)
{
    CliFixture cli;
    const CliRun run = cli.run({"list", "chips", "--json"});
    ASSERT_EQ(run.status, Cli::exitDone) << run.err;
    const nlohmann::json listed = nlohmann::json::parse(run.out);
    EXPECT_FALSE(listed.contains("devices"));
    std::vector<std::string> names;
    for (const nlohmann::json& chip : listed["chips"]) {
        const Chips::ChipRow* row = Chips::find(chip["name"].get<std::string>());
        // Stops the test before row is dereferenced below, if the listing has a name the table
        // doesn't know.
        ASSERT_NE(row, nullptr) << chip;
        EXPECT_EQ(chip["word_bits"], row->wordWidth);
        EXPECT_EQ(chip["text"], row->listText);
        // Each is a chip the settings take.
        EXPECT_EQ(cli.run({"words", "--chip", chip["name"]}).status, Cli::exitDone);
        names.push_back(chip["name"]);
    }
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    // The loop checks only the chips that were listed. Comparing the joined names also catches a
    // chip left out, listed twice or out of order.
    EXPECT_EQ(list, Chips::synthesizerNameList());

    const CliRun text = cli.run({"list", "chips"});
    EXPECT_NE(text.out.find("  lmx2326  21-bit words  LMX2326\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("  adf4113  24-bit words  "), std::string::npos) << text.out;
}

TEST(CliList, BothWithoutWhatAndAWrongWhatRefused)
{
    Computer computer;
    // With no word after list, one object holds both parts. The tests above check that naming one
    // part leaves the other's key out.
    const nlohmann::json both = nlohmann::json::parse(computer.cli.run({"list", "--json"}).out);
    EXPECT_TRUE(both.contains("chips"));
    EXPECT_TRUE(both.contains("devices"));

    const CliRun wrong = computer.cli.run({"list", "ports"});
    EXPECT_EQ(wrong.status, Cli::exitUsage);
    // The message repeats the refused word and names what is accepted, and it goes to the error
    // stream.
    EXPECT_EQ(wrong.err, "demoboard-cli: list ports: list chips, devices, or both (list alone)\n");
}

} // namespace
