// demoboard-cli on the GPIO and FTDI links, built by the window's factory from --link or a
// settings file's link: the levels on the fake lines decode to the words the virtual board
// receives for the same command; malformed links, a port address beside a link without one,
// and links that can't be taken each say what is wrong; the link's round trip through --save.

#include "cli/clifixture.h"

#include "links/LinkTable.h"
#include "support/fakelinks.h"

#include "support/CaseName.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The fake hardware every test has: one gpiochip and one FT232R.
void addHardware(CliFixture& cli)
{
    // The chip is reached as gpiochip0 or by this label, and the links below use both. Call this
    // before the run, which looks for the hardware.
    cli.gpio->addChip("pinctrl-bcm2711", 58);
    cli.ftdi->addDevice({0x0403, 0x6001}, "A50285BI");
}

// The levels the link put on the three lines (strobe, d0, d5) after each write.
std::vector<std::vector<int>> lineLevels(const CliFixture& cli, const LinkChoice& spec)
{
    // The fake chip already records a set of three levels for each write, so these need no
    // conversion. The adapter records whole bytes, which are taken apart below.
    if (spec.kind == "gpio")
        return cli.gpio->chips.front().sets;
    std::vector<std::vector<int>> levels;
    const std::vector<std::uint8_t>& bytes = cli.ftdi->devices.front().bytes;
    // The first byte puts the lines at their idle levels as the adapter is taken.
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        // Picks each line's bit out of the byte by its pin number. With strobe=0, d0=1 and d5=2
        // the byte 5, binary 101, gives 1, 0, 1. These are the raw levels: an inverted line is
        // left inverted, and decodeLineLevels undoes it with the help of the link's lines.
        std::vector<int> set;
        for (const LinkLine& line : {spec.lines.strobe, spec.lines.d0, spec.lines.d5})
            set.push_back((bytes[i] >> line.pin) & 1);
        levels.push_back(set);
    }
    return levels;
}

// The words the virtual board received, from the JSON of a run on it: listed after a send or
// custom words; for a sweep, which prints a line for each word, the words sent, as many as the
// board counted.
std::vector<std::string> boardWords(const CliRun& run, bool stepped = false)
{
    // Set stepped for a sweep: its output is one JSON object a line, which the single parse in the
    // first branch can't read.
    std::vector<std::string> words;
    if (!stepped) {
        const nlohmann::json parsed = nlohmann::json::parse(run.out);
        for (const auto& word : parsed["board"]["words"])
            words.push_back(word["binary"]);
        return words;
    }
    std::istringstream lines(run.out);
    std::vector<nlohmann::json> parsed;
    for (std::string line; std::getline(lines, line);)
        parsed.push_back(nlohmann::json::parse(line));
    // Stops before the last line, which carries the board's summary and no word. Writing i + 1 <
    // size avoids subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < parsed.size(); ++i)
        words.push_back(parsed[i]["binary"]);
    // Ties the printed lines to the board: they count as words received only if the board counted
    // as many.
    EXPECT_EQ(parsed.back()["board"]["word_count"], words.size());
    return words;
}

// ---- the words on the lines ------------------------------------------------------------------

struct LinkCase {
    // One way to write a link. The test parses the text for the line numbers and also passes it
    // unchanged to --link.
    const char* name;
    std::string link;
};

class LinkSends : public testing::TestWithParam<LinkCase> {};

// Runs each command twice, on the virtual board and on the fake hardware, and compares the words.
// The expected bits come from the first run and aren't written out here, so a change in a chip's
// words doesn't need a change in this test.
TEST_P(LinkSends, TheWordsOnTheLinesAreThoseTheVirtualBoardReceives)
{
    const LinkChoice spec = parseLinkChoice(GetParam().link);
    // Chosen for their different shapes: all of a chip's words, the N word alone, custom words of
    // 3 and 24 bits, and a sweep of three steps (4000, 4000.2 and 4000.4 MHz).
    const std::vector<std::vector<std::string>> commands{
        {"send", "--chip", "lmx2326", "--output", "761.25"},
        {"send", "--chip", "adf4110", "--n-only"},
        {"custom", "101", "0x5FF893/24"},
        {"sweep", "--chip", "adf4113", "--channel", "200", "--from", "4000", "--to", "4000.4",
         "--step", "200"},
    };
    for (const std::vector<std::string>& command : commands) {
        // Names the command in a failure message, since one test case goes through all four.
        SCOPED_TRACE(command.front() + " " + command.back());
        std::vector<std::string> onBoard = command;
        onBoard.insert(onBoard.end(), {"--virtual", "--pause-ms", "0", "--json"});
        CliFixture board;
        const CliRun virtualRun = board.run(onBoard);
        ASSERT_EQ(virtualRun.status, 0) << virtualRun.err;
        const std::vector<std::string> expected =
            boardWords(virtualRun, command.front() == "sweep");
        // Two empty lists would compare equal, so the comparison below means something only if the
        // board did receive words.
        ASSERT_FALSE(expected.empty());

        std::vector<std::string> onLines = command;
        onLines.insert(onLines.end(), {"--link", GetParam().link, "--pause-ms", "0"});
        CliFixture cli;
        addHardware(cli);
        const CliRun run = cli.run(onLines);
        ASSERT_EQ(run.status, 0) << run.err;
        // Decoding needs the parsed lines because they say which levels are inverted; without
        // that, the cases with an exclamation mark would give wrong bits.
        EXPECT_EQ(decodeLineLevels(lineLevels(cli, spec), spec.lines), expected);
        EXPECT_FALSE(cli.systemLinkMade) << "the parallel port isn't touched";
        EXPECT_EQ(run.out.find("virtual board"), std::string::npos) << run.out;
    }
}

// Covers the ways to name a device: a GPIO chip by name or label, an adapter with its ids left out
// or with ids and serial number. Two cases invert lines, and the last uses other pins, so a fixed
// pin order would show.
INSTANTIATE_TEST_SUITE_P(Links, LinkSends,
                         testing::Values(LinkCase{"GpioByName",
                                                  "gpio:gpiochip0:strobe=17,d0=27,d5=22"},
                                         LinkCase{"GpioByLabelWithInvertedLines",
                                                  "gpio:pinctrl-bcm2711:strobe=!17,d0=27,d5=!22"},
                                         LinkCase{"FtdiByTheUsualIds", "ftdi:strobe=0,d0=1,d5=2"},
                                         LinkCase{"FtdiBySerialWithInvertedClock",
                                                  "ftdi:0403:6001:A50285BI:strobe=!7,d0=6,d5=5"}),
                         caseName);

// The same send twice, without and with pauses. Pauses must change how the bytes are grouped into
// transfers and leave the bytes themselves alone.
TEST(FtdiWordAtATime, ASendWithNoPausesIsOneUsbTransferForEachWord)
{
    CliFixture cli;
    addHardware(cli);
    const CliRun run = cli.run(
        {"send", "--chip", "lmx2326", "--pause-ms", "0", "--link", "ftdi:strobe=0,d0=1,d5=2"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Three words in three transfers, so the byte that sets the idle levels has no transfer to
    // itself here.
    EXPECT_EQ(cli.ftdi->devices.front().writeCalls, 3u);
    CliFixture paced;
    addHardware(paced);
    ASSERT_EQ(paced
                  .run({"send", "--chip", "lmx2326", "--pause-ms", "1", "--link",
                        "ftdi:strobe=0,d0=1,d5=2"})
                  .status,
              0);
    // Each of the chip's 21 bits takes three settings of the wires and a word four more, so a word
    // needs 3 * 21 + 4 = 67 transfers. Three words make 201, and the idle levels at the start add
    // one: 202.
    EXPECT_EQ(paced.ftdi->devices.front().writeCalls, 1u + 3 * (3 * 21 + 4))
        << "with pauses, a transfer for each setting of the wires";
    EXPECT_EQ(paced.ftdi->devices.front().bytes, cli.ftdi->devices.front().bytes);
}

// ---- hardware SPI ----------------------------------------------------------------------------

struct SpiSendCase {
    // A send over hardware SPI with what must reach the device. The words are written as numbers
    // and the width says how many bits of each count, since the leading zeros matter on the wire.
    const char* name;
    std::vector<std::string> arguments;
    int width;                        // the chip's word width
    std::vector<std::uint32_t> words; // in hex, in sending order
    std::uint32_t hz;
    // True for links with cs=!. spiWords needs it to know which way the chip select moves when the
    // chip takes a word.
    bool csActiveLow;
};

class SpiSends : public testing::TestWithParam<SpiSendCase> {};

TEST_P(SpiSends, EachWordIsOneTransferThatLeavesTheChipHoldingIt)
{
    const SpiSendCase& c = GetParam();
    CliFixture cli;
    // The device has to exist before the run. The reference stays in use afterwards, to read what
    // the run left in the fake.
    FakeSpidevState& device = cli.spidev->addDevice("/dev/spidev0.0");
    const CliRun run = cli.run(c.arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(device.opens, 1);
    EXPECT_EQ(device.clockHz, c.hz);
    for (const FakeSpidevState::Transfer& transfer : device.transfers) {
        EXPECT_EQ(transfer.hz, c.hz);
        // Three bytes carry both widths: 24 bits fill them, and 21 bits leave 24 - 21 = 3 bits of
        // padding.
        EXPECT_EQ(transfer.bytes.size(), 3u) << "whole bytes, fewer than 8 bits of padding";
    }
    // Compares what the chip would hold and not the raw bytes, so the padding around a 21-bit word
    // doesn't matter as long as the right bits remain. It also catches a run without transfers,
    // over which the loop above would pass.
    EXPECT_EQ(spiWords(device.transfers, static_cast<std::size_t>(c.width), c.csActiveLow),
              bitsOfAll({c.words[0], c.words[1], c.words[2]}, c.width));
    EXPECT_FALSE(cli.systemLinkMade);
    // The SPI device does the clocking, so the program has nothing to wait for; a recorded hold
    // would mean that the word was paced in software.
    EXPECT_EQ(cli.time.holdsMs, std::vector<long>{}) << "no pauses, no holds";
}

// The first link gives no hz and no cs, so it also fixes the defaults: 1 MHz and a chip select
// that isn't inverted. The second sets both.
INSTANTIATE_TEST_SUITE_P(Chips, SpiSends,
                         testing::Values(SpiSendCase{"Adf4113Defaults",
                                                     {"send", "--chip", "adf4113", "--link",
                                                      "spidev:/dev/spidev0.0"},
                                                     24,
                                                     {0x5FF893, 0x000320, 0x23A921},
                                                     1000000,
                                                     false},
                                         SpiSendCase{"Lmx2326DefaultsFastWithAnInvertedChipSelect",
                                                     {"send", "--chip", "lmx2326", "--link",
                                                      "spidev:/dev/spidev0.0:hz=20000000:cs=!"},
                                                     21,
                                                     {0x00F293, 0x000320, 0x10EA61},
                                                     20000000,
                                                     true}),
                         caseName);

// Sweeps six frequencies, 4000 to 4001 MHz in steps of 200 kHz, on the virtual board and over SPI.
// The word lists must agree in content, number and order.
TEST(SpiSends, ASweepIsOneTransferForEachWord)
{
    CliFixture board;
    const CliRun onBoard =
        board.run({"sweep", "--chip", "adf4113", "--channel", "200", "--from", "4000", "--to",
                   "4001", "--step", "200", "--virtual", "--pause-ms", "0", "--json"});
    ASSERT_EQ(onBoard.status, 0) << onBoard.err;
    CliFixture cli;
    FakeSpidevState& device = cli.spidev->addDevice("/dev/spidev0.0");
    const CliRun run =
        cli.run({"sweep", "--chip", "adf4113", "--channel", "200", "--from", "4000", "--to", "4001",
                 "--step", "200", "--link", "spidev:/dev/spidev0.0:hz=4000000"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(spiWords(device.transfers, 24, false), boardWords(onBoard, true));
}

// ---- the MPSSE of an FTDI chip ------------------------------------------------------------------

struct MpsseSendCase {
    // Like SpiSendCase, with the adapter pin that serves as chip select, because a link can move
    // it.
    const char* name;
    std::vector<std::string> arguments;
    int width;
    std::vector<std::uint32_t> words;
    // The number of the ADBUS pin: 3 when the link doesn't name one, 4 for cs=!4.
    unsigned csPin;
    bool csActiveLow;
};

class MpsseSends : public testing::TestWithParam<MpsseSendCase> {};

TEST_P(MpsseSends, EachWordIsOneUsbWriteThatLeavesTheChipHoldingIt)
{
    const MpsseSendCase& c = GetParam();
    CliFixture cli;
    // The FT232R is connected first on purpose. The link must pass over it and take the second
    // device, which the check for empty bytes at the end confirms.
    cli.ftdi->addDevice({0x0403, 0x6001}, "A50285BI");
    FakeFtdiState& device = cli.ftdi->addDevice({0x0403, 0x6014}, "FT9XYZ", "C232HM");
    const CliRun run = cli.run(c.arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(device.writeCalls, 1u + 3) << "the set-up, then a write for each word";
    // Reads the recorded command bytes back into words, as seen from the given chip select pin. A
    // stream that can't be read properly is reported in fault, so that is checked before the
    // words.
    const MpsseReading reading = readMpsse(device.bytes, c.csPin, c.csActiveLow);
    EXPECT_EQ(reading.fault, "");
    EXPECT_EQ(reading.words, bitsOfAll({c.words[0], c.words[1], c.words[2]}, c.width));
    EXPECT_TRUE(cli.ftdi->devices.front().bytes.empty()) << "the FT232R has no MPSSE";
    EXPECT_FALSE(cli.systemLinkMade);
}

// The bare mpsse leaves the choice of adapter, clock and pin to the defaults. The second link
// spells out ids, serial number, clock and an active-low select on pin 4.
INSTANTIATE_TEST_SUITE_P(Chips, MpsseSends,
                         testing::Values(MpsseSendCase{"Adf4113Defaults",
                                                       {"send", "--chip", "adf4113", "--link",
                                                        "mpsse"},
                                                       24,
                                                       {0x5FF893, 0x000320, 0x23A921},
                                                       3,
                                                       false},
                                         MpsseSendCase{"Lmx2326DefaultsOnPin4ActiveLow",
                                                       {"send", "--chip", "lmx2326", "--link",
                                                        "mpsse:0403:6014:FT9XYZ:hz=10000000:cs=!4"},
                                                       21,
                                                       {0x00F293, 0x000320, 0x10EA61},
                                                       4,
                                                       true}),
                         caseName);

// ---- what goes wrong -------------------------------------------------------------------------

struct LinkErrorCase {
    // One failing command line, with its exit status and a piece of the message. The piece may be
    // the whole text or just the part that matters, since the test searches for it anywhere on
    // standard error.
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string message; // found on standard error
    // Sets up the fake hardware before the run. Left empty, the fixture stays without devices,
    // which is itself the point of NoFtdiAdapter.
    std::function<void(CliFixture&)> arrange = {};
};

class LinkErrors : public testing::TestWithParam<LinkErrorCase> {};

TEST_P(LinkErrors, SayWhatIsWrongAndWhatToDo)
{
    const LinkErrorCase& c = GetParam();
    CliFixture cli;
    if (c.arrange)
        c.arrange(cli);
    const CliRun run = cli.run(c.arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Holds for every row: a link that is refused or fails must not make the program fall back to
    // the parallel port.
    EXPECT_FALSE(cli.systemLinkMade);
}

// Stands above the table because the rows copy it while the table is built, one of them into its
// expected message.
const std::string gpioLink = "gpio:gpiochip0:strobe=17,d0=27,d5=22";

// Status 2 is for command lines refused before any device is touched. Those rows arrange no
// hardware, so a check that came too late would show up as status 1, the status for a device that
// is missing, busy or fails. Options that don't fit the link, a port or a pause, belong to the
// first group.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, LinkErrors,
    testing::Values(
        LinkErrorCase{"MalformedGpio",
                      {"send", "--chip", "adf4110", "--link", "gpio:gpiochip0:strobe=17"},
                      2,
                      "demoboard-cli: --link: 'gpio:gpiochip0:strobe=17' is not a link: the line "
                      "d0 is missing. Write it as gpio:CHIP:strobe=N,d0=N,d5=N, for example "
                      "gpio:gpiochip0:strobe=17,d0=27,d5=22.\n"},
        LinkErrorCase{"MalformedFtdi",
                      {"sweep", "--chip", "adf4110", "--from", "750", "--to", "751", "--step",
                       "200", "--link", "ftdi:0403:6001:strobe=0,d0=1,d5=8"},
                      2,
                      "--link: 'ftdi:0403:6001:strobe=0,d0=1,d5=8' is not a link: the line d5 "
                      "needs a number from 0 to 7, not '8'. Write it as "
                      "ftdi[:VID:PID][:SERIAL]:strobe=N,d0=N,d5=N, for example "
                      "ftdi:0403:6001:strobe=0,d0=1,d5=2"},
        LinkErrorCase{"NoKindOfLinkEvenForWords",
                      {"words", "--chip", "adf4110", "--link", "lpt1"},
                      2,
                      "--link: 'lpt1' is not a link: 'lpt1' is no kind of link. Write parport, "
                      "virtual, gpio:CHIP:strobe=N,d0=N,d5=N, "
                      "ftdi[:VID:PID][:SERIAL]:strobe=N,d0=N,d5=N, "
                      "spidev:/dev/spidevB.C[:hz=N][:cs=!] or "
                      "mpsse[:VID:PID][:SERIAL][:hz=N][:cs=PIN][:cs=!], for example "
                      "gpio:gpiochip0:strobe=17,d0=27,d5=22."},
        LinkErrorCase{"PortBesideAGpioLink",
                      {"send", "--chip", "adf4110", "--port", "LPT2", "--link", gpioLink},
                      2,
                      "demoboard-cli: --port LPT2: the port address doesn't apply to the link "
                      "GPIO gpiochip0 (strobe 17, d0 27, d5 22), whose lines are driven whatever "
                      "the address; leave --port out, or give --link parport (or --virtual) for a "
                      "port at that address\n"},
        LinkErrorCase{"PortBesideAnFtdiLink",
                      {"custom", "--link", "ftdi:strobe=0,d0=1,d5=2", "--port", "0x3bc", "101"},
                      2,
                      "--port 0x3bc: the port address doesn't apply to the link FTDI (strobe 0, "
                      "d0 1, d5 2)"},
        LinkErrorCase{"VirtualAndAnotherLink",
                      {"send", "--chip", "adf4110", "--virtual", "--link", gpioLink},
                      2,
                      "--virtual and --link " + gpioLink +
                          " name two different links: give one of them"},
        LinkErrorCase{"NoSuchGpioChip",
                      {"send", "--chip", "adf4110", "--pause-ms", "0", "--link",
                       "gpio:gpiochip4:strobe=17,d0=27,d5=22"},
                      1,
                      "demoboard-cli: Word 1 of 3 (initialization latch 5FF893) failed: There is "
                      "no GPIO chip \"gpiochip4\". The chips here are gpiochip0 "
                      "[pinctrl-bcm2711] with 58 lines: name one by its name, number, path or "
                      "label.",
                      addHardware},
        LinkErrorCase{"GpioLineInUse",
                      {"send", "--chip", "adf4110", "--pause-ms", "0", "--link", gpioLink},
                      1,
                      "Line 27 (d0) of gpiochip0 [pinctrl-bcm2711] is in use by \"spi0\"",
                      [](CliFixture& cli) {
                          addHardware(cli);
                          cli.gpio->chips.front().consumers[27] = "spi0";
                      }},
        LinkErrorCase{"NoFtdiAdapter",
                      {"hop", "--chip", "adf4110", "--f1", "750", "--f2", "760", "--count", "2",
                       "--pause-ms", "0", "--link", "ftdi:strobe=0,d0=1,d5=2"},
                      1,
                      "No FTDI device 0403:6001, 0403:6014 or 0403:6010 is connected."},
        LinkErrorCase{
            "AdapterUnpluggedInTheSecondWord",
            {"send", "--chip", "adf4110", "--pause-ms", "0", "--link", "ftdi:strobe=0,d0=1,d5=2"},
            1,
            "demoboard-cli: Word 2 of 3 (reference latch 000320) failed: Writing to "
            "the FTDI device ",
            [](CliFixture& cli) {
                // A 24-bit word takes 3 * 24 + 4 = 76 settings of the wires, so the idle byte and
                // the first word end at 77 and the second word at 153. The 120 below falls inside
                // the second word; a chip with another word width may need another number.
                addHardware(cli);
                // Past the idle byte and the first word's writes.
                cli.ftdi->devices.front().failWriteAt = 120;
            }},
        LinkErrorCase{
            "APauseBesideASpiLink",
            {"send", "--chip", "adf4113", "--pause-ms", "0", "--link",
             "spidev:/dev/spidev0.0:hz=4000000"},
            2,
            "demoboard-cli: --pause-ms 0: the link SPI /dev/spidev0.0 at 4 MHz clocks "
            "the bits itself, with no pauses between them; leave --pause-ms out, and "
            "set its clock with hz= in the link, as in spidev:/dev/spidev0.0:hz=4000000\n"},
        LinkErrorCase{"MalformedSpi",
                      {"send", "--chip", "adf4113", "--link", "spidev:/dev/spidev0.0:hz=fast"},
                      2,
                      "--link: 'spidev:/dev/spidev0.0:hz=fast' is not a link: the clock hz= needs "
                      "a whole number of Hz from 1 to 4294967295, not 'fast'. Write it as "
                      "spidev:/dev/spidevB.C[:hz=N][:cs=!]"},
        LinkErrorCase{"NoSuchSpiDevice",
                      {"send", "--chip", "adf4113", "--link", "spidev:/dev/spidev0.1"},
                      1,
                      "demoboard-cli: Word 1 of 3 (initialization latch 5FF893) failed: There is "
                      "no SPI device /dev/spidev0.1. The SPI devices here are /dev/spidev0.0: "
                      "name one of them.",
                      [](CliFixture& cli) { cli.spidev->addDevice("/dev/spidev0.0"); }},
        LinkErrorCase{
            "SpiPermission",
            {"hop", "--chip", "adf4113", "--f1", "4000", "--f2", "4010", "--count", "2", "--link",
             "spidev:/dev/spidev0.0"},
            1,
            "Permission denied opening the SPI device /dev/spidev0.0. Put the example "
            "udev rules 60-demoboard.rules",
            [](CliFixture& cli) { cli.spidev->addDevice("/dev/spidev0.0").openError = EACCES; }},
        LinkErrorCase{
            "SpiClockRefused",
            {"send", "--chip", "lmx2326", "--link", "spidev:/dev/spidev0.0:hz=30000000"},
            1,
            "doesn't take a clock of 30 MHz: the nearest clock it takes is 15625 kHz; "
            "give hz=15625000 in the link.",
            [](CliFixture& cli) { cli.spidev->addDevice("/dev/spidev0.0").clockTaken = 15625000; }},
        LinkErrorCase{"APauseBesideAnMpsseLink",
                      {"sweep", "--chip", "adf4113", "--from", "4000", "--to", "4001", "--step",
                       "200", "--pause-ms", "2", "--link", "mpsse"},
                      2,
                      "--pause-ms 2: the link FTDI MPSSE at 1 MHz (chip select on ADBUS3) clocks "
                      "the bits itself, with no pauses between them; leave --pause-ms out, and "
                      "set its clock with hz= in the link, as in mpsse:0403:6014:hz=6000000\n"},
        LinkErrorCase{"NoMpsseAdapter",
                      {"send", "--chip", "adf4113", "--link", "mpsse"},
                      1,
                      "demoboard-cli: Word 1 of 3 (initialization latch 5FF893) failed: No FTDI "
                      "device 0403:6014, 0403:6010 or 0403:6011 is connected. The FTDI devices "
                      "found: 0403:6001",
                      addHardware},
        LinkErrorCase{
            "PortBesideASpiLink",
            {"send", "--chip", "adf4113", "--port", "LPT2", "--link", "spidev:/dev/spidev0.0"},
            2,
            "--port LPT2: the port address doesn't apply to the link SPI /dev/spidev0.0 "
            "at 1 MHz"}),
    caseName);

// Uses the same failure point as AdapterUnpluggedInTheSecondWord, but looks at standard output.
// The first word must be there although the run failed, so words have to be printed as they go out
// and not collected until the end.
TEST(LinkErrors, TheWordsSentBeforeAFaultStayPrinted)
{
    CliFixture cli;
    addHardware(cli);
    cli.ftdi->devices.front().failWriteAt = 120;
    const CliRun run = cli.run(
        {"send", "--chip", "adf4110", "--pause-ms", "0", "--link", "ftdi:strobe=0,d0=1,d5=2"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("5FF893"), std::string::npos) << run.out;
    // The second word was cut off while being sent, so it must not be listed as sent.
    EXPECT_EQ(run.out.find("000320"), std::string::npos) << run.out;
}

// ---- the link in a settings file -------------------------------------------------------------

class LinkSettingsFile : public testing::Test {
protected:
    // mkdtemp writes the folder's real name over the XXXXXX, so the pattern has to be an array
    // that can be changed and not a string literal. GoogleTest builds a new fixture for each test,
    // which gives each one its own folder.
    fs::path dir = [] {
        char pattern[] = "/tmp/demoboard-cli-link-XXXXXX";
        return fs::path(::mkdtemp(pattern));
    }();
    ~LinkSettingsFile() override { fs::remove_all(dir); }
    std::string file(const char* name) const { return (dir / name).string(); }
    // Returns the whole file as one text, line breaks included, so a test can search for
    // neighbouring lines. A file that can't be opened gives an empty text, and the search then
    // fails.
    static std::string readAll(const std::string& path)
    {
        std::ifstream in(path);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(LinkSettingsFile, SaveWritesTheLinkAndReadingItBackDrivesTheSameLines)
{
    // Names the chip by its label and inverts the strobe, the parts of a link most easily lost
    // when it is written out and read back.
    const std::string link = "gpio:pinctrl-bcm2711:strobe=!17,d0=27,d5=22";
    const std::string setup = file("pi.toml");
    CliFixture saving;
    addHardware(saving);
    const CliRun saved = saving.run({"send", "--chip", "lmx2326", "--output", "761.25",
                                     "--pause-ms", "0", "--link", link, "--save", setup});
    ASSERT_EQ(saved.status, 0) << saved.err;
    EXPECT_NE(readAll(setup).find("link = \"" + link + "\"\n"), std::string::npos)
        << readAll(setup);

    CliFixture reading;
    addHardware(reading);
    const CliRun read = reading.run({"send", "--settings", setup});
    ASSERT_EQ(read.status, 0) << read.err;
    // Compares raw levels and not decoded words: if the exclamation mark were lost on the way
    // through the file, the strobe's levels would differ.
    EXPECT_EQ(reading.gpio->chips.front().sets, saving.gpio->chips.front().sets);
    EXPECT_FALSE(reading.systemLinkMade);

    // The command line wins over the file's link; and its --port doesn't apply to the file's.
    CliFixture overriding;
    addHardware(overriding);
    // --virtual beside a link from a file simply wins, unlike --virtual beside another --link on
    // the command line, which LinkErrors expects to be refused.
    const CliRun onBoard = overriding.run({"send", "--settings", setup, "--virtual", "--json"});
    ASSERT_EQ(onBoard.status, 0) << onBoard.err;
    EXPECT_EQ(boardWords(onBoard),
              decodeLineLevels(saving.gpio->chips.front().sets, parseLinkChoice(link).lines));
    // The board run must not have touched the GPIO lines, even though the file names them and the
    // chip is there.
    EXPECT_TRUE(overriding.gpio->chips.front().sets.empty());
    const CliRun onPort = overriding.run({"send", "--settings", setup, "--link", "parport"});
    ASSERT_EQ(onPort.status, 0) << onPort.err;
    EXPECT_TRUE(overriding.systemLinkMade);
    // No link is given here, so the file's GPIO link stays in force and --port is refused, just as
    // it is beside a GPIO link on the command line.
    const CliRun portGiven = overriding.run({"send", "--settings", setup, "--port", "LPT2"});
    EXPECT_EQ(portGiven.status, 2);
    EXPECT_NE(portGiven.err.find("--port LPT2: the port address doesn't apply"), std::string::npos)
        << portGiven.err;
}

// A sweep from 750 to 750 MHz has a single step, which is enough to reach --save. The send
// afterwards gets its link from the file alone: no --virtual is given, yet the words must arrive
// on the board.
TEST_F(LinkSettingsFile, TheVirtualBoardIsSavedAsALinkAndSitsOnTheSavedPort)
{
    const std::string setup = file("virtual.toml");
    CliFixture cli;
    ASSERT_EQ(cli.run({"sweep", "--chip", "adf4110", "--from", "750", "--to", "750", "--step",
                       "200", "--virtual", "--port", "LPT2", "--pause-ms", "0", "--save", setup})
                  .status,
              0);
    const std::string content = readAll(setup);
    // Searches for both lines as one text, so their order and the lack of anything between them
    // are checked too.
    EXPECT_NE(content.find("link = \"virtual\"\nport = \"LPT2\"\n"), std::string::npos) << content;

    const CliRun sent = cli.run({"send", "--settings", setup, "--json"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    EXPECT_EQ(boardWords(sent).size(), 3u);
    EXPECT_FALSE(cli.systemLinkMade);
}

TEST_F(LinkSettingsFile, ALinkThatIsNoneIsReportedAtItsLineAndKey)
{
    const std::string setup = file("bad.toml");
    std::ofstream(setup) << "chip = \"adf4110\"\n\nlink = \"gpio:gpiochip0\"\n";
    CliFixture cli;
    const CliRun run = cli.run({"send", "--settings", setup});
    // The same mistake typed after --link ends with status 2; found in a settings file it ends
    // with 3.
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find(setup +
                           ":3: key 'link': 'gpio:gpiochip0' is not a link: it needs the chip "
                           "and the lines. Write it as gpio:CHIP:strobe=N,d0=N,d5=N"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(cli.systemLinkMade);
}

// A kind of link of the test's own, a row added for the test alone: a link that takes whole
// words. demoboard-cli reads it from --link, builds it through the shared factory, sends the
// chip's words through it, and asks its row whether --port applies.
class TakesWholeWords : public BoardLink, public WordLink {
public:
    // Keeps a reference to the caller's list, so the list must outlive the link. The link itself
    // is destroyed by its owner, and the words have to remain readable after that.
    explicit TakesWholeWords(std::vector<std::string>& words) : words_(words) {}
    // There are no wires to offer, hence null, whatever the address. A caller has to use wordLink
    // instead, which returns this same object and doesn't hand over ownership.
    Wires* wiresAt(std::int32_t) override { return nullptr; }
    WordLink* wordLink() override { return this; }
    void sendWord(const std::string& bits) override { words_.push_back(bits); }

private:
    std::vector<std::string>& words_;
};

TEST(OwnLinkKind, DemoboardCliSendsAChipsWordsThroughIt)
{
    std::vector<std::string> received;
    LinkKind row;
    row.name = "wordlink";
    row.form = "wordlink:DEVICE";
    row.example = "wordlink:bench0";
    row.what = "whole words";
    row.sendsWholeWords = true;
    // Keeps what follows the first colon, so wordlink:bench0 gives the device bench0. text below
    // is the inverse and puts the prefix back.
    row.parse = [](const std::string& text) {
        LinkChoice choice;
        choice.kind = "wordlink";
        choice.device = text.substr(text.find(':') + 1);
        return choice;
    };
    row.text = [](const LinkChoice& choice) { return "wordlink:" + choice.device; };
    // Shows up in messages: the refusal of --port at the end of this test reads "the link word
    // link bench0".
    row.describe = [](const LinkChoice& choice) { return "word link " + choice.device; };
    // Captures received by reference, so each link made from the row adds to the same list. The
    // list is declared before the row and therefore outlives it.
    row.make = [&received](const LinkChoice&, std::int32_t, LinkSystems&) {
        return MadeLink{std::make_unique<TakesWholeWords>(received), nullptr};
    };
    // Needs a name: an unnamed temporary would be gone at the end of this statement, before the
    // runs below look the kind up. It must also come after the row is filled in.
    const LinkTable::Registration here(row);

    CliFixture cli;
    const CliRun run = cli.run({"send", "--chip", "lmx2326", "--output", "761.25", "--link",
                                "wordlink:bench0", "--pause-ms", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Computes the same setting without sending, which gives the expected bits independently of
    // the new link.
    const CliRun words = cli.run({"words", "--chip", "lmx2326", "--output", "761.25", "--json"});
    ASSERT_EQ(words.status, 0) << words.err;
    const nlohmann::json parsed = nlohmann::json::parse(words.out);
    std::vector<std::string> expected;
    for (const auto& word : parsed["words"])
        expected.push_back(word["binary"].get<std::string>());
    EXPECT_EQ(received, expected);
    EXPECT_FALSE(cli.systemLinkMade);

    // The row says nothing about ports, so the kind gets the default treatment: the address is
    // refused with the usage status, as for the built-in links without a port.
    const CliRun withPort =
        cli.run({"send", "--chip", "lmx2326", "--link", "wordlink:bench0", "--port", "LPT2"});
    EXPECT_EQ(withPort.status, 2);
    EXPECT_NE(withPort.err.find("--port LPT2: the port address doesn't apply to the link word "
                                "link bench0"),
              std::string::npos)
        << withPort.err;
}

} // namespace
