// The links that drive the board's wires on GPIO lines and FTDI bit-bang pins: the link's text,
// the levels after every write, the bytes to the FTDI chip, and what the user is told when the
// hardware can't be reached.

#include "board/WireDecoder.h"
#include "chips/ChipDrivers.h"
#include "convert/PortIO.h"
#include "links/FtdiLink.h"
#include "links/GpioLink.h"
#include "links/LineLink.h"
#include "support/CaseName.h"
#include "support/DecodeWords.h"
#include "support/RecordingLink.h"
#include "support/fakelinks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// ---- The link's text ----

LineMapping lines(unsigned strobe, unsigned d0, unsigned d5)
{
    // The order is strobe, d0, d5, as in LineMapping, and false means not inverted. Cases with an
    // inverted line write the mapping out instead.
    return {{strobe, false}, {d0, false}, {d5, false}};
}

// One text and the choice it must give. The name becomes the last part of the test's name through
// caseName, so it has to be unique in its suite and made of letters, digits or underscores.
struct SpecCase {
    const char* name;
    std::string text;
    LinkChoice spec;
};

// Builds the expected choice field by field, without the parser. The fields not set here keep
// their defaults, so the comparison also fails if the parser fills in a USB id or a serial number
// for a GPIO link.
LinkChoice gpio(const std::string& chip, LineMapping mapping)
{
    LinkChoice spec;
    spec.kind = "gpio";
    spec.chip = chip;
    spec.lines = mapping;
    return spec;
}

// An id without a value means that the text named no VID:PID, and an empty serial that it named no
// serial number. Both are expected to come out of the parser in just that form.
LinkChoice ftdi(std::optional<UsbId> id, const std::string& serial, LineMapping mapping)
{
    LinkChoice spec;
    spec.kind = "ftdi";
    spec.usbId = id;
    spec.serial = serial;
    spec.lines = mapping;
    return spec;
}

class ReadsLinkChoice : public testing::TestWithParam<SpecCase> {};

TEST_P(ReadsLinkChoice, AndWritesItBack)
{
    const SpecCase& c = GetParam();
    const LinkChoice spec = parseLinkChoice(c.text);
    EXPECT_EQ(spec, c.spec);
    // The way back compares choices and not texts, because several texts mean the same choice: the
    // lines may come in any order, and the '!' may stand before the name or before the number. The
    // written text is printed on failure.
    EXPECT_EQ(parseLinkChoice(linkChoiceText(spec)), spec) << linkChoiceText(spec);
}

LinkChoice virtualSpec()
{
    LinkChoice spec;
    spec.kind = "virtual";
    return spec;
}

// The chip may itself contain a colon, so in "gpio:INT34C6:00:strobe=3,..." the chip is
// "INT34C6:00" and only the last part holds the lines. A chip given as "0" stays the text "0";
// parsing doesn't look it up. For FTDI two hexadecimal parts, with or without 0x, are the ids,
// while a single part such as A50285BI is the serial number.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadsLinkChoice,
    testing::Values(
        SpecCase{"Parport", "parport", LinkChoice{}}, SpecCase{"Virtual", "virtual", virtualSpec()},
        SpecCase{"GpioByName", "gpio:gpiochip0:strobe=17,d0=27,d5=22",
                 gpio("gpiochip0", lines(17, 27, 22))},
        SpecCase{"GpioLinesInAnyOrder", "gpio:0:d5=2,strobe=0,d0=1", gpio("0", lines(0, 1, 2))},
        SpecCase{"GpioByPath", "gpio:/dev/gpiochip1:strobe=3,d0=4,d5=5",
                 gpio("/dev/gpiochip1", lines(3, 4, 5))},
        SpecCase{"GpioLabelWithColon", "gpio:INT34C6:00:strobe=3,d0=4,d5=5",
                 gpio("INT34C6:00", lines(3, 4, 5))},
        SpecCase{"InvertedBeforeNumberOrName", "gpio:gpiochip0:strobe=!17,!d0=27,d5=22",
                 gpio("gpiochip0", {{17, true}, {27, true}, {22, false}})},
        SpecCase{"FtdiDefaults", "ftdi:strobe=0,d0=1,d5=2", ftdi({}, "", lines(0, 1, 2))},
        SpecCase{"FtdiIds", "ftdi:0403:6014:strobe=7,d0=6,d5=5",
                 ftdi(UsbId{0x0403, 0x6014}, "", lines(7, 6, 5))},
        SpecCase{"FtdiSerialAlone", "ftdi:A50285BI:strobe=0,d0=1,d5=2",
                 ftdi({}, "A50285BI", lines(0, 1, 2))},
        SpecCase{"FtdiIdsAndSerial", "ftdi:0x0403:0x6001:A50285BI:strobe=0,d0=1,d5=!2",
                 ftdi(UsbId{0x0403, 0x6001}, "A50285BI", {{0, false}, {1, false}, {2, true}})}),
    caseName);

struct BadSpecCase {
    const char* name;
    std::string text;
    std::string problem; // in the message
    std::string form;    // the form and example the message shows
};

class RefusesLinkChoice : public testing::TestWithParam<BadSpecCase> {};

// A refused text must throw LinkChoiceError. The message is searched for parts instead of being
// compared whole, so its wording around them may change, but it has to quote the text, name the
// problem and show a form with an example.
TEST_P(RefusesLinkChoice, ShowingTheFormAndAnExample)
{
    const BadSpecCase& c = GetParam();
    try {
        parseLinkChoice(c.text);
        FAIL() << "accepted " << c.text;
    } catch (const LinkChoiceError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("'" + c.text + "' is not a link"), std::string::npos) << message;
        EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        EXPECT_NE(message.find(c.form), std::string::npos) << message;
        EXPECT_NE(message.find("for example"), std::string::npos) << message;
    }
}

const std::string gpioForm = "gpio:CHIP:strobe=N,d0=N,d5=N";
// The brackets mark optional parts: the ids, the serial number, both or neither may stand before
// the lines. The string is compared literally with what the message shows.
const std::string ftdiForm = "ftdi[:VID:PID][:SERIAL]:strobe=N,d0=N,d5=N";

// Each text breaks one rule, so that the problem named can only be that one. A GPIO line may go up
// to 65535, while an FTDI pin ends at 7 because the eight pins are the bits of one byte. Two '!'
// on one line are refused and don't cancel out. A serial number may be left out, but "ftdi::"
// gives an empty one and is refused.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusesLinkChoice,
    testing::Values(
        BadSpecCase{"Empty", "", "it is empty", gpioForm},
        BadSpecCase{"UnknownKind", "usb:strobe=1,d0=2,d5=3", "'usb' is no kind of link", ftdiForm},
        BadSpecCase{"ParportWithMore", "parport:0x378", "parport takes nothing after it", gpioForm},
        BadSpecCase{"GpioWithoutLines", "gpio:gpiochip0", "needs the chip and the lines", gpioForm},
        BadSpecCase{"GpioEmptyChip", "gpio::strobe=1,d0=2,d5=3", "the chip is missing", gpioForm},
        BadSpecCase{"LineMissing", "gpio:0:strobe=1,d0=2", "the line d5 is missing", gpioForm},
        BadSpecCase{"LineTwice", "gpio:0:strobe=1,d0=2,d5=3,d0=4", "the line d0 is given twice",
                    gpioForm},
        BadSpecCase{"UnknownLine", "gpio:0:clk=1,d0=2,d5=3", "'clk' is not a line name", gpioForm},
        BadSpecCase{"NotANumber", "gpio:0:strobe=x,d0=2,d5=3", "needs a number from 0 to 65535",
                    gpioForm},
        BadSpecCase{"NoEquals", "gpio:0:strobe,d0=2,d5=3", "'strobe' is not a line", gpioForm},
        BadSpecCase{"TwoInversions", "gpio:0:!strobe=!1,d0=2,d5=3", "has two '!'", gpioForm},
        BadSpecCase{"SharedLine", "gpio:0:strobe=1,d0=1,d5=3", "strobe and d0 are both on 1",
                    gpioForm},
        BadSpecCase{"FtdiPinAbove7", "ftdi:strobe=8,d0=1,d5=2",
                    "the line strobe needs a number from 0 to 7, not '8'", ftdiForm},
        BadSpecCase{"FtdiBadIds", "ftdi:0403:60x1:strobe=0,d0=1,d5=2", "is not a VID:PID",
                    ftdiForm},
        BadSpecCase{"FtdiTooManyParts", "ftdi:0403:6001:A:B:strobe=0,d0=1,d5=2", "too many parts",
                    ftdiForm},
        BadSpecCase{"FtdiEmptySerial", "ftdi::strobe=0,d0=1,d5=2", "the serial number is empty",
                    ftdiForm}),
    caseName);

// ---- What the lines carry during a send ----

// The three words of a full ADF4110-family programming with the window's defaults.
const std::vector<std::string>& adf4110Words()
{
    // Built once and returned by reference, so callers may keep the reference. The three words
    // differ from each other, so a word sent twice, left out or sent in the wrong order shows up
    // in the comparisons.
    static const std::vector<std::string> words = {PortIO::hexToBin("5FF893", 23),
                                                   PortIO::hexToBin("000320", 23),
                                                   PortIO::hexToBin("23A921", 23)};
    return words;
}

// On a port link or on any link to the board.
template <typename Link>
void sendAdf4110(Link& link, std::vector<std::string>* log = nullptr)
{
    // The template lets the same driver code run on a recorded port and on a line link, which
    // makes their results comparable. The address matters to the port alone; a line link has the
    // same wires at every address. The callback gets a word once it has been sent in full, which
    // is why a fault inside the second word leaves one entry in the log.
    TADF4110 driver(link, 0x378, [log](const std::string& word) {
        if (log)
            log->push_back(word);
    });
    const auto& words = adf4110Words();
    driver.sendLatches(words[0], words[1], words[2]);
}

// Pauses on a clock of their own that moves only when they sleep, so that a send takes no time.
DeadlinePacer countingPacer()
{
    // Both functions hold the same time point through the shared pointer, which also keeps it
    // alive after this function returns. A sleep moves the time on by its whole length at once, so
    // a deadline is reached without any real waiting.
    auto now = std::make_shared<DeadlinePacer::Clock::time_point>();
    return DeadlinePacer([now] { return *now; },
                         [now](DeadlinePacer::Clock::duration length) { *now += length; });
}

std::unique_ptr<LineLink> gpioLink(const std::shared_ptr<FakeGpioSystem>& system,
                                   const LinkChoice& spec)
{
    // The device and the link must get the same mapping: the test compares the offsets requested
    // from the chip as well as the levels set on them. The system is shared with the test, which
    // reads the effects from the fake.
    return std::make_unique<LineLink>(
        std::make_unique<GpioLineDevice>(system, spec.chip, spec.lines), spec.lines,
        countingPacer());
}

// A parallel port as a recording: a read gives the last byte written to the data register, as a
// real port's data register does.
class RecordingPort : public RecordingLink {
public:
    // The write is recorded first, as on any RecordingLink. Only the data register changes what a
    // read returns; a write to the control register leaves the last data byte in place.
    void writeByte(std::int32_t address, std::uint8_t value) override
    {
        RecordingLink::writeByte(address, value);
        if (address == 0x378)
            readValue = value;
    }
};

// What the connector's pins 1, 2 and 7 carry after each write of the parallel port's send:
// pin 1 is nStrobe, the inverse of control bit 0; pins 2 and 7 are data bits 0 and 5.
std::vector<std::vector<int>> connectorPinsOfPortSend(const LineMapping& mapping)
{
    // The expected levels come from sending the same three words on a recorded port, so the line
    // links are measured against the port and not against a list written by hand.
    RecordingPort port;
    sendAdf4110(port);
    // Both registers are followed from 0 on, as a write changes just one of them while the pins
    // depend on both. Each write therefore adds a full set of three levels, also when no pin
    // changes.
    std::uint8_t data = 0;
    std::uint8_t control = 0;
    std::vector<std::vector<int>> pins;
    for (const RecordingLink::Event& event : port.events()) {
        // Reads change no pin, so they add no entry. Skipping them keeps one entry for each write,
        // which is what the line links are compared with.
        if (event.kind != RecordingLink::Event::Kind::Write)
            continue;
        (event.address == 0x378 ? data : control) = event.value;
        // Comparing with the inversion flag by != flips the level when the line is inverted. With
        // control 0x01 and data 0x21 the straight levels are 0, 1, 1, and with all three lines
        // inverted they are 1, 0, 0. The order strobe, d0, d5 is that of the requested offsets.
        pins.push_back({((control & 0x01) == 0) != mapping.strobe.inverted,
                        ((data & 0x01) != 0) != mapping.d0.inverted,
                        ((data & 0x20) != 0) != mapping.d5.inverted});
    }
    return pins;
}

// A mapping as the user writes it, with the electrical levels expected at rest. The levels during
// the send aren't listed, since the test derives them from the mapping.
struct MappingCase {
    const char* name;
    std::string text;
    std::vector<int> idle; // strobe, d0, d5 when the lines are requested
};

class GpioLevels : public testing::TestWithParam<MappingCase> {};

// Runs one full send through a line link and compares the chip's whole record: who asked for which
// lines, with which starting levels, and each setting after that.
TEST_P(GpioLevels, FollowTheConnectorPinsAfterEveryWrite)
{
    const MappingCase& c = GetParam();
    const LinkChoice spec = parseLinkChoice(c.text);
    auto system = std::make_shared<FakeGpioSystem>();
    FakeGpioChipState& chip = system->addChip("pinctrl-bcm2711", 58);
    auto link = gpioLink(system, spec);

    sendAdf4110(*link);

    EXPECT_EQ(chip.opens, 1);
    EXPECT_EQ(chip.requestedConsumer, "demoboard");
    // The offsets are requested in the order strobe, d0, d5, and each set of levels uses the same
    // order. If the two orders differed, the right levels would go to the wrong lines.
    EXPECT_EQ(chip.requestedOffsets,
              (std::vector<unsigned>{spec.lines.strobe.pin, spec.lines.d0.pin, spec.lines.d5.pin}));
    // The idle levels come with the request itself and don't appear in chip.sets. The lines thus
    // have their resting levels from the moment they become outputs, before the first setting of
    // the send.
    EXPECT_EQ(chip.requestedLevels, c.idle);
    EXPECT_EQ(chip.sets, connectorPinsOfPortSend(spec.lines));
    // A word of 24 bits takes 3 settings a bit (data, clock high, clock low), 2 to open it and 2
    // to close it: 3 * 24 + 4 = 76. Three words make 228.
    EXPECT_EQ(chip.sets.size(), 3u * (3 * 24 + 4));
    EXPECT_TRUE(chip.held) << "the lines are kept after the send";
}

// At rest the strobe is high and both data lines are low, that is 1, 0, 0. Inverting a line flips
// its own entry: the strobe alone gives 0, 0, 0, and all three give 0, 1, 1. The last case names
// the chip by its label instead of its device name.
INSTANTIATE_TEST_SUITE_P(
    Mappings, GpioLevels,
    testing::Values(
        MappingCase{"Straight", "gpio:gpiochip0:strobe=17,d0=27,d5=22", {1, 0, 0}},
        MappingCase{"StrobeInverted", "gpio:gpiochip0:strobe=!17,d0=27,d5=22", {0, 0, 0}},
        MappingCase{"AllInverted", "gpio:pinctrl-bcm2711:!strobe=4,!d0=5,!d5=6", {0, 1, 1}}),
    caseName);

// The gpiochip device files among /dev's entries: only the kernel's names of chips count, in
// the order of their numbers; any other name is left out, never read as a number that
// doesn't fit (20 digits once ended the program with std::out_of_range).
TEST(GpioLink, ChipDeviceFilesAreTheEntriesNamedAsTheKernelNamesChips)
{
    // 4294967295 is the largest number that fits 32 bits, so it is kept and 4294967296 is dropped.
    // A leading zero, a sign, a blank, a letter after the digits or text before the name also
    // rules an entry out. The last entry is built with its length of 10, because otherwise the
    // string would end at the zero character and become a valid gpiochip1.
    const std::vector<std::string> names = {"gpiochip10",
                                            "gpiochip" + std::string(20, '9'),
                                            "gpiochip2",
                                            "gpiochip",
                                            "gpiochip4294967296",
                                            "gpiochip4294967295",
                                            "gpiochip0",
                                            "gpiochip01",
                                            "gpiochip-1",
                                            "gpiochip+1",
                                            "gpiochip 1",
                                            "gpiochip1a",
                                            "xgpiochip3",
                                            "ttyS0",
                                            std::string("gpiochip1\0", 10)};
    // The order is by number and not by text, in which gpiochip10 would come before gpiochip2. The
    // directory is put in front of each name that is kept.
    EXPECT_EQ(gpiochipPaths("/dev", names),
              (std::vector<std::string>{"/dev/gpiochip0", "/dev/gpiochip2", "/dev/gpiochip10",
                                        "/dev/gpiochip4294967295"}));
    // The function reports a number that doesn't fit as no value, so a caller has nothing to
    // catch. A name that fits gives the number alone.
    EXPECT_EQ(gpiochipNumber("gpiochip" + std::string(20, '1')), std::nullopt);
    EXPECT_EQ(gpiochipNumber("gpiochip37"), 37u);
}

TEST(GpioLink, TheBoardDecodesTheSameWordsAsOnTheParallelPort)
{
    // The strobe is inverted here, so decoding the levels gives the right words only if the
    // mapping is applied both when sending and when decoding.
    const LinkChoice spec = parseLinkChoice("gpio:gpiochip0:strobe=!17,d0=27,d5=22");
    auto system = std::make_shared<FakeGpioSystem>();
    FakeGpioChipState& chip = system->addChip("pinctrl-bcm2711", 58);
    auto link = gpioLink(system, spec);
    sendAdf4110(*link);

    RecordingPort port;
    sendAdf4110(port);
    const std::vector<std::string> onPort = decodeWords(port.events(), 0x378);
    // The port's words are checked against the known ones first. Comparing the two decoded lists
    // alone would also pass if both were empty or wrong in the same way.
    EXPECT_EQ(onPort, adf4110Words());
    EXPECT_EQ(decodeLineLevels(chip.sets, spec.lines), onPort);
}

TEST(LineLink, HasTheSameWiresAtEveryAddressAndReadsBackTheData)
{
    auto system = std::make_shared<FakeGpioSystem>();
    FakeGpioChipState& chip = system->addChip("gpio-mockup-A", 8);
    auto link = gpioLink(system, parseLinkChoice("gpio:gpiochip0:strobe=0,d0=1,d5=2"));

    // Asking for the wires doesn't yet take the lines: the count of opens stays at 0 until
    // readData() below uses them.
    Wires* wires = link->wiresAt(0x278);
    EXPECT_EQ(wires, link->wiresAt(0x378)) << "no port address: the same wires everywhere";
    EXPECT_EQ(chip.opens, 0) << "nothing is taken before the first use";
    // This first use takes the lines with d0 low, so the value read is false. It sets no levels,
    // which is why chip.sets holds only the two settings that follow.
    EXPECT_FALSE(wires->readData());
    wires->setDataAndFraming(true, true);
    wires->setClock(true);
    EXPECT_TRUE(wires->readData());
    // The levels are strobe, d0, d5. Data and framing high give 1, 1, 1 with the strobe still at
    // rest; clock high then pulls the strobe low, giving 0, 1, 1. The clock and the strobe pin are
    // always opposite on a straight line.
    EXPECT_EQ(chip.sets, (std::vector<std::vector<int>>{{1, 1, 1}, {0, 1, 1}}));
    EXPECT_EQ(chip.opens, 1);
}

// ---- The FTDI chip's bytes ----

TEST(FtdiLink, WritesOneByteForEverySettingOfTheWires)
{
    // The pins leave a gap and d5 is inverted, so the bytes show that each wire goes to its own
    // bit and that the inversion touches d5 alone.
    const LinkChoice spec = parseLinkChoice("ftdi:strobe=0,d0=1,d5=!4");
    auto system = std::make_shared<FakeFtdiSystem>();
    FakeFtdiState& device = system->addDevice({0x0403, 0x6001}, "A50285BI");
    LineLink link(std::make_unique<FtdiLineDevice>(system, spec), spec.lines, countingPacer());

    // The opening of a word, one bit '1', its closing: strobe on bit 0, d0 on bit 1, d5 on
    // bit 4 inverted.
    Wires& wires = link.wires();
    // The read takes the adapter, which writes the idle byte. The seven calls after it add one
    // byte each, eight in all, also where a call changes nothing: setting the clock low at the
    // start repeats 0x11.
    wires.readData();
    wires.setClock(false);
    // The first argument is the data, the second the framing. Framing goes high before the first
    // bit and low after the last one, and a clock pulse follows to close the word.
    wires.setDataAndFraming(false, true);
    wires.setDataAndFraming(true, true);
    wires.setClock(true);
    wires.setClock(false);
    wires.setDataAndFraming(true, false);
    wires.setClock(true);

    // The mask holds the three pins in use: 0x01 for the strobe, 0x02 for d0 and 0x10 for d5 make
    // 0x13. The other five pins are not made outputs.
    EXPECT_EQ(device.bitbangMask, 0x13);
    EXPECT_EQ(device.bytes, (std::vector<std::uint8_t>{
                                0x11, // idle: strobe high, d0 low, d5 low (inverted: high)
                                0x11, // clock low: strobe stays high
                                0x01, // framing high: d5 high (pin low)
                                0x03, // data high: d0 high
                                0x02, // clock high: strobe low
                                0x03, // clock low: strobe high
                                0x13, // framing low: d5 low, d0 high
                                0x12, // clock high
                            }));
}

TEST(FtdiLink, AFullSendIsOneByteForEachSettingAfterTheIdleOne)
{
    const LinkChoice spec = parseLinkChoice("ftdi:0403:6014:strobe=7,d0=6,d5=5");
    auto system = std::make_shared<FakeFtdiSystem>();
    // An adapter with other ids stands first in the list, so taking the first one found would fail
    // the test.
    system->addDevice({0x0403, 0x6001}, "OTHER");
    FakeFtdiState& device = system->addDevice({0x0403, 0x6014}, "FT9XYZ", "C232HM");
    LineLink link(std::make_unique<FtdiLineDevice>(system, spec), spec.lines, countingPacer());
    sendAdf4110(link);

    std::vector<std::vector<int>> levels;
    // The loop starts at 1 because byte 0 is the idle byte of taking the adapter, which has no
    // counterpart among the port's writes. Bits 7, 6 and 5 are the strobe, d0 and d5 of this
    // mapping.
    for (std::size_t i = 1; i < device.bytes.size(); ++i)
        levels.push_back(
            {(device.bytes[i] >> 7) & 1, (device.bytes[i] >> 6) & 1, (device.bytes[i] >> 5) & 1});
    // At rest only the strobe is high, and it is on pin 7, so the idle byte is 0x80.
    EXPECT_EQ(device.bytes.front(), 0x80);
    EXPECT_EQ(levels, connectorPinsOfPortSend(spec.lines));
    EXPECT_EQ(decodeLineLevels(levels, spec.lines), adf4110Words());
    EXPECT_EQ(system->devices[0].opens, 0);
}

// With no pauses each word is one USB transfer of all its bytes, at the fastest bit-bang rate;
// with pauses each byte is a transfer of its own, so that the pauses lie between them.
struct FtdiPacingCase {
    const char* name;
    // The pause is given to the driver as its last argument, in milliseconds. It decides whether a
    // word is gathered into one transfer or sent byte by byte.
    int pauseMs;
    // The number of bytes in each USB write, in order. Added up, both cases give 229: the idle
    // byte and 3 * 76 settings.
    std::vector<std::size_t> transferSizes;
};

class FtdiPacing : public testing::TestWithParam<FtdiPacingCase> {};

// The sizes of the transfers depend on the pause, but the levels must not. Both cases are
// therefore compared with the same port send and decoded to the same words.
TEST_P(FtdiPacing, PutsTheSameLevelsOnThePinsInTransfersOfAWordOrOfAByte)
{
    const FtdiPacingCase& c = GetParam();
    const LinkChoice spec = parseLinkChoice("ftdi:strobe=0,d0=1,d5=2");
    auto system = std::make_shared<FakeFtdiSystem>();
    FakeFtdiState& device = system->addDevice({0x0403, 0x6001}, "A50285BI");
    LineLink link(std::make_unique<FtdiLineDevice>(system, spec), spec.lines, countingPacer());
    const std::vector<std::string>& words = adf4110Words();
    // The driver is a temporary used for one send. The empty function in third place means that no
    // words are logged, and it is needed to reach the pause after it.
    TADF4110(link, 0x378, {}, c.pauseMs).sendLatches(words[0], words[1], words[2]);

    EXPECT_EQ(device.transferSizes, c.transferSizes);
    EXPECT_EQ(device.bitbangRate, FtdiLineDevice::fastestBitbangRate);
    std::vector<std::vector<int>> levels;
    // Byte 0 is again the idle byte and is left out. The mapping puts the strobe, d0 and d5 on
    // bits 0, 1 and 2.
    for (std::size_t i = 1; i < device.bytes.size(); ++i)
        levels.push_back(
            {(device.bytes[i] >> 0) & 1, (device.bytes[i] >> 1) & 1, (device.bytes[i] >> 2) & 1});
    EXPECT_EQ(levels, connectorPinsOfPortSend(spec.lines));
    EXPECT_EQ(decodeLineLevels(levels, spec.lines), words);
}

// The first list is 77, 76, 76. The second must use parentheses, which make 229 elements of value
// 1; braces would make a list of the two numbers 229 and 1.
INSTANTIATE_TEST_SUITE_P(Pauses, FtdiPacing,
                         testing::Values(
                             // The idle byte of taking the adapter goes out with the first word.
                             FtdiPacingCase{"NoPauseAWordATransfer", 0, {1 + 76, 76, 76}},
                             FtdiPacingCase{"TheBoardsPausesAByteATransfer", 10,
                                            std::vector<std::size_t>(1 + 3 * 76, 1)}),
                         caseName);

TEST(FtdiLink, AFaultInAWordOfNoPausesStopsTheSendAndTheAdapterIsTakenAgainAfter)
{
    const LinkChoice spec = parseLinkChoice("ftdi:strobe=0,d0=1,d5=2");
    auto system = std::make_shared<FakeFtdiSystem>();
    FakeFtdiState& device = system->addDevice({0x0403, 0x6001}, "A50285BI");
    // The position counts bytes from the taking of the adapter: 1 idle byte, 76 of the first word
    // and 10 of the second make 87. It lies inside the second transfer, which covers the bytes
    // from 77 to 152.
    device.failWriteAt = 1 + 76 + 10; // inside the second word
    LineLink link(std::make_unique<FtdiLineDevice>(system, spec), spec.lines, countingPacer());
    const std::vector<std::string>& words = adf4110Words();
    std::vector<std::string> log;
    const auto logged = [&log](const std::string& word) { log.push_back(word); };
    // The pause of 0 makes each word one transfer, so the fault ends the second call as a whole.
    // The first word is already logged by then, and the third is never tried: the fake counts two
    // calls.
    EXPECT_THROW(TADF4110(link, 0x378, logged, 0).sendLatches(words[0], words[1], words[2]),
                 PortError);
    EXPECT_EQ(log, std::vector<std::string>{words[0]});
    EXPECT_EQ(device.writeCalls, 2u);

    // Without the fault the same link object works again, with no need to build a new one. The
    // next send begins with its first word and doesn't resume inside the second.
    device.failWriteAt.reset();
    TADF4110(link, 0x378, logged, 0).sendLatches(words[0], words[1], words[2]);
    EXPECT_EQ(device.opens, 2);
    // The failed transfer is in the list with its full size of 76. After it come the three
    // transfers of the repeated send, the first again with 77 bytes because the adapter was opened
    // anew.
    EXPECT_EQ(device.transferSizes, (std::vector<std::size_t>{1 + 76, 76, 1 + 76, 76, 76}))
        << "the second taking sends its idle byte with the first word again";
    // One word from the send that failed and three from the complete one.
    EXPECT_EQ(log.size(), 4u);
}

// Without ids in the text the order of search is 6001, 6014, 6010, whatever the order in which the
// adapters are found. No 6001 is present here, so the first 6014 is taken.
TEST(FtdiLink, TakesTheUsualIdsInTurnAndTheGivenSerial)
{
    auto system = std::make_shared<FakeFtdiSystem>();
    system->addDevice({0x0403, 0x6010}, "DUAL", "Dual RS232-HS");
    system->addDevice({0x0403, 0x6014}, "FTH1", "C232HM");
    system->addDevice({0x0403, 0x6014}, "FTH2", "C232HM");

    const LinkChoice first = parseLinkChoice("ftdi:strobe=0,d0=1,d5=2");
    // A read is enough to make the link open its adapter, so nothing is sent. The link is a
    // temporary, and what it did is read from the fake afterwards.
    LineLink(std::make_unique<FtdiLineDevice>(system, first), first.lines).wires().readData();
    // FTH1 has the same ids and comes first, so only the comparison of serial numbers can lead to
    // FTH2. The counts below show that each link opened one adapter.
    const LinkChoice bySerial = parseLinkChoice("ftdi:FTH2:strobe=0,d0=1,d5=2");
    LineLink(std::make_unique<FtdiLineDevice>(system, bySerial), bySerial.lines).wires().readData();

    EXPECT_EQ(system->devices[0].opens, 0); // 6010 comes after 6014
    EXPECT_EQ(system->devices[1].opens, 1);
    EXPECT_EQ(system->devices[2].opens, 1);
}

// ---- Faults in the middle of a send ----

TEST(GpioLink, AFaultInTheMiddleOfAWordStopsTheSendAndTheLinesAreTakenAgainAfter)
{
    const LinkChoice spec = parseLinkChoice("gpio:gpiochip0:strobe=17,d0=27,d5=22");
    auto system = std::make_shared<FakeGpioSystem>();
    FakeGpioChipState& chip = system->addChip("pinctrl-bcm2711", 58);
    // The count runs over the settings of the lines: 76 for the first word and 30 for part of the
    // second, 106 in all. The idle levels don't count, as they come with the request.
    chip.failSetAt = 76 + 30; // inside the second word
    auto link = gpioLink(system, spec);

    std::vector<std::string> log;
    try {
        sendAdf4110(*link, &log);
        FAIL() << "the send went on";
    } catch (const PortError& error) {
        // The message is compared whole, since it is what the user gets to read: which chip, the
        // system's reason, that the send has stopped and what to do next.
        EXPECT_EQ(std::string(error.what()),
                  "Setting the lines of gpiochip0 [pinctrl-bcm2711] failed: No such device. The "
                  "send has stopped: check that the GPIO adapter is still connected, then send "
                  "again.");
    }
    EXPECT_EQ(log, std::vector<std::string>{adf4110Words()[0]});
    // The setting that fails isn't recorded, and none is tried after it, so exactly the 106 before
    // it are there.
    EXPECT_EQ(chip.sets.size(), 76u + 30u);
    EXPECT_FALSE(chip.held) << "the lines are let go after the fault";

    sendAdf4110(*link, &log);
    EXPECT_EQ(chip.opens, 2);
    // The second request starts from the idle levels again and not from those at which the fault
    // left the wires. The board thus sees a normal beginning of a word.
    EXPECT_EQ(chip.requestedLevels, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(log.size(), 4u);
}

TEST(FtdiLink, UnpluggedInTheMiddleOfASendStopsItWithTheWordsBeforeLogged)
{
    const LinkChoice spec = parseLinkChoice("ftdi:strobe=0,d0=1,d5=2");
    auto system = std::make_shared<FakeFtdiSystem>();
    FakeFtdiState& device = system->addDevice({0x0403, 0x6001}, "A50285BI");
    // This is 163. The driver's default pauses apply here, so each byte is a write of its own and
    // the fault falls between two bytes of the third word.
    device.failWriteAt = 1 + 2 * 76 + 10; // the idle byte, two words, then ten writes
    LineLink link(std::make_unique<FtdiLineDevice>(system, spec), spec.lines, countingPacer());

    std::vector<std::string> log;
    try {
        sendAdf4110(link, &log);
        FAIL() << "the send went on";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Writing to the FTDI device 0403:6001 \"FT232R USB UART\" serial A50285BI (USB "
                  "bus 1, device 4) failed: usb bulk write failed. The send has stopped: check "
                  "that the adapter is still plugged in, then send again.");
    }
    // Only words sent in full are logged, so the log tells how far the send got: the first two
    // words, without the third.
    EXPECT_EQ(log, (std::vector<std::string>{adf4110Words()[0], adf4110Words()[1]}));
    // The bytes before the fault did go out, unlike in a send without pauses, where a word is
    // handed over in one piece.
    EXPECT_EQ(device.bytes.size(), 1u + 2 * 76 + 10);
}

TEST(GpioLink, TriesAgainAtTheNextAccessAfterTheLinesCouldNotBeTaken)
{
    auto system = std::make_shared<FakeGpioSystem>();
    FakeGpioChipState& chip = system->addChip("pinctrl-bcm2711", 58);
    // The chip exists but can't be opened, which throws at the first use. The link must not
    // remember this failure as final.
    chip.openError = EACCES;
    auto link = gpioLink(system, parseLinkChoice("gpio:gpiochip0:strobe=17,d0=27,d5=22"));
    EXPECT_THROW(link->wires().readData(), PortError);

    chip.openError = 0; // the user has joined the group
    EXPECT_FALSE(link->wires().readData());
    EXPECT_TRUE(chip.held);
    // The fake counts only the openings that succeed, so the refused attempt leaves no trace and
    // the count is 1.
    EXPECT_EQ(chip.opens, 1);
}

// ---- What the user is told when the hardware can't be reached ----

struct GpioErrorCase {
    const char* name;
    std::string text;
    // Prepares the fake before the link is used: which chips exist, who holds their lines and what
    // opening them gives.
    std::function<void(FakeGpioSystem&)> setUp;
    // The complete message, compared character by character. A change of wording in the link has
    // to be made here too.
    std::string message;
};

class GpioErrors : public testing::TestWithParam<GpioErrorCase> {};

TEST_P(GpioErrors, SayWhatWentWrongAndWhatToDo)
{
    const GpioErrorCase& c = GetParam();
    auto system = std::make_shared<FakeGpioSystem>();
    // The fake has to be filled before the read below, since that is when the link looks for its
    // chip. Building the link touches no hardware.
    c.setUp(*system);
    auto link = gpioLink(system, parseLinkChoice(c.text));
    try {
        link->wires().readData();
        FAIL() << "the lines were taken";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
    // Whatever step failed, no chip may be left with its lines held, for they would then be
    // blocked for other programs. All chips are checked, not just the one named.
    for (const FakeGpioChipState& chip : system->chips)
        EXPECT_FALSE(chip.held);
}

// The order of adding gives the numbers: the first chip is gpiochip0 with 58 lines, the second
// gpiochip1 with 8. The cases below rely on both the numbers and the labels.
void piChips(FakeGpioSystem& system)
{
    system.addChip("pinctrl-bcm2711", 58);
    system.addChip("raspberrypi-exp-gpio", 8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GpioErrors,
    testing::Values(
        GpioErrorCase{"NoSuchChip", "gpio:gpiochip4:strobe=17,d0=27,d5=22", piChips,
                      "There is no GPIO chip \"gpiochip4\". The chips here are gpiochip0 "
                      "[pinctrl-bcm2711] with 58 lines, gpiochip1 [raspberrypi-exp-gpio] with 8 "
                      "lines: name one by its name, number, path or label."},
        GpioErrorCase{"NoSuchLabel", "gpio:ftdi-cbus:strobe=0,d0=1,d5=2", piChips,
                      "There is no GPIO chip \"ftdi-cbus\". The chips here are gpiochip0 "
                      "[pinctrl-bcm2711] with 58 lines, gpiochip1 [raspberrypi-exp-gpio] with 8 "
                      "lines: name one by its name, number, path or label."},
        GpioErrorCase{"NoChipsAtAll", "gpio:0:strobe=0,d0=1,d5=2", [](FakeGpioSystem&) {},
                      "There is no GPIO chip \"0\". This computer has no GPIO chips at all (no "
                      "/dev/gpiochip*): connect the GPIO adapter, or load the driver of its "
                      "GPIO controller."},
        GpioErrorCase{"OffsetBeyondTheChip", "gpio:raspberrypi-exp-gpio:strobe=0,d0=1,d5=8",
                      piChips,
                      "gpiochip1 [raspberrypi-exp-gpio] has 8 lines, 0 to 7: there is no line 8 "
                      "for d5. Choose lines of that chip (gpioinfo gpiochip1 lists them)."},
        GpioErrorCase{"LineInUse", "gpio:/dev/gpiochip0:strobe=7,d0=8,d5=9",
                      [](FakeGpioSystem& system) {
                          piChips(system);
                          // The key is the line's offset and the value the name of its holder.
                          // With strobe=7,d0=8,d5=9 this line is d0, which the message has to name
                          // along with the number.
                          system.chips[0].consumers[8] = "spi0 CS0";
                      },
                      "Line 8 (d0) of gpiochip0 [pinctrl-bcm2711] is in use by \"spi0 CS0\". "
                      "Free it (end that program, or unload the driver that holds it) or choose "
                      "another line."},
        GpioErrorCase{"LineInUseByAnotherDemoboard", "gpio:0:strobe=7,d0=8,d5=9",
                      [](FakeGpioSystem& system) {
                          piChips(system);
                          // This is the name under which the link itself requests lines, so the
                          // message adds that the holder is another demoboard program.
                          system.chips[0].consumers[7] = "demoboard";
                      },
                      "Line 7 (strobe) of gpiochip0 [pinctrl-bcm2711] is in use by "
                      "\"demoboard\", another demoboard program. Free it (end that program, or "
                      "unload the driver that holds it) or choose another line."},
        GpioErrorCase{"LineInUseWithoutAName", "gpio:0:strobe=7,d0=8,d5=9",
                      [](FakeGpioSystem& system) {
                          piChips(system);
                          // An empty name still marks the line as in use. The message then says
                          // that no name is given instead of showing empty quotes.
                          system.chips[0].consumers[9] = "";
                      },
                      "Line 9 (d5) of gpiochip0 [pinctrl-bcm2711] is in use by a kernel driver "
                      "or another program (it gives no name). Free it (end that program, or "
                      "unload the driver that holds it) or choose another line."},
        GpioErrorCase{"PermissionDenied", "gpio:gpiochip0:strobe=17,d0=27,d5=22",
                      [](FakeGpioSystem& system) {
                          piChips(system);
                          system.chips[0].openError = EACCES;
                          // The group that owns the device file decides the advice. An ordinary
                          // group can simply be joined, so the message gives the command for it.
                          system.groups["/dev/gpiochip0"] = "gpio";
                      },
                      "Permission denied opening /dev/gpiochip0. It belongs to the group gpio: "
                      "add your user to it with \"sudo usermod -aG gpio $USER\", then log out "
                      "and in again."},
        GpioErrorCase{"PermissionDeniedOwnedByRoot", "gpio:1:strobe=1,d0=2,d5=3",
                      [](FakeGpioSystem& system) {
                          piChips(system);
                          system.chips[1].openError = EACCES;
                          // With root as the group, joining it isn't the advice; the message leads
                          // to the udev rules that give the chips to another group.
                          system.groups["/dev/gpiochip1"] = "root";
                      },
                      "Permission denied opening /dev/gpiochip1. Only root may open it as it is: "
                      "put the example udev rules 60-demoboard.rules (in "
                      "/usr/share/doc/demoboard/examples/ once installed, in packaging/ of the "
                      "source) into /etc/udev/rules.d/: they give the GPIO chips to the group "
                      "gpio. Join that group (see \"Without a parallel port\" in the README), then "
                      "log out and in again."},
        GpioErrorCase{"LabelBehindAChipWithoutPermission", "gpio:ftdi-cbus:strobe=0,d0=1,d5=2",
                      [](FakeGpioSystem& system) {
                          piChips(system);
                          // A label can be read only from a chip that opens, so the one searched
                          // for may be hidden behind this chip. The message therefore lists it
                          // with its error and adds the advice about permission to "There is no
                          // GPIO chip".
                          system.chips[1].openError = EACCES;
                          system.groups["/dev/gpiochip1"] = "plugdev";
                      },
                      "There is no GPIO chip \"ftdi-cbus\". The chips here are gpiochip0 "
                      "[pinctrl-bcm2711] with 58 lines, gpiochip1 (can't be opened: Permission "
                      "denied): name one by its name, number, path or label. It may be one of "
                      "those that can't be opened. It belongs to the group plugdev: add your "
                      "user to it with \"sudo usermod -aG plugdev $USER\", then log out and in "
                      "again."}),
    caseName);

// The FTDI counterpart of GpioErrorCase: the link's text, the state of the fake adapters and the
// complete message expected from the first use of the link.
struct FtdiErrorCase {
    const char* name;
    std::string text;
    std::function<void(FakeFtdiSystem&)> setUp;
    std::string message;
};

class FtdiErrors : public testing::TestWithParam<FtdiErrorCase> {};

TEST_P(FtdiErrors, SayWhatWentWrongAndWhatToDo)
{
    const FtdiErrorCase& c = GetParam();
    auto system = std::make_shared<FakeFtdiSystem>();
    c.setUp(*system);
    const LinkChoice spec = parseLinkChoice(c.text);
    // The choice goes to the device, which needs the ids and the serial number to find the
    // adapter, and its lines go to the link as well. Nothing is opened before the read below.
    LineLink link(std::make_unique<FtdiLineDevice>(system, spec), spec.lines, countingPacer());
    try {
        link.wires().readData();
        FAIL() << "the device was opened";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
}

// The fake gives the first adapter the USB address bus 1, device 4 and the next one device 5; the
// messages show it because adapters may share their ids. Messages about a missing adapter list
// what was found instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, FtdiErrors,
    testing::Values(
        FtdiErrorCase{"NoneConnected", "ftdi:strobe=0,d0=1,d5=2", [](FakeFtdiSystem&) {},
                      "No FTDI device 0403:6001, 0403:6014 or 0403:6010 is connected. No FTDI "
                      "device is connected at all: plug the adapter in (\"lsusb\" lists what the "
                      "computer sees)."},
        FtdiErrorCase{"NoneWithThatSerial", "ftdi:0403:6001:B00:strobe=0,d0=1,d5=2",
                      [](FakeFtdiSystem& system) {
                          system.addDevice({0x0403, 0x6001}, "A50285BI");
                          system.addDevice({0x0403, 0x6014}, "FT9XYZ", "C232HM");
                      },
                      "No FTDI device 0403:6001 with the serial number B00 is connected. The "
                      "FTDI devices found: 0403:6001 \"FT232R USB UART\" serial A50285BI (USB "
                      "bus 1, device 4), 0403:6014 \"C232HM\" serial FT9XYZ (USB bus 1, device "
                      "5). Name one by its VID:PID and serial number, as in "
                      "ftdi:VID:PID:SERIAL:..."},
        FtdiErrorCase{"SerialUnreadable", "ftdi:A50285BI:strobe=0,d0=1,d5=2",
                      [](FakeFtdiSystem& system) {
                          FakeFtdiState& device = system.addDevice({0x0403, 0x6001}, "", "");
                          device.info.unreadable = "permission denied";
                          // The flag, and not the text above it, tells the link that rights are
                          // the cause. It makes the message add the udev rules to the usual advice
                          // of naming an adapter. The description is empty here, so the message
                          // shows no quotes for it.
                          device.info.unreadableForPermission = true;
                      },
                      "No FTDI device 0403:6001, 0403:6014 or 0403:6010 with the serial number "
                      "A50285BI is connected. The FTDI devices found: 0403:6001 (USB bus 1, device "
                      "4) whose serial number can't be read: permission denied. Name one by its "
                      "VID:PID and serial number, as in ftdi:VID:PID:SERIAL:... Put the example "
                      "udev rules 60-demoboard.rules (in /usr/share/doc/demoboard/examples/ once "
                      "installed, in packaging/ of the source) into /etc/udev/rules.d/: they give "
                      "FTDI adapters to the group plugdev. Join that group (see \"Without a "
                      "parallel port\" in the README), then log out and in again and plug the "
                      "adapter in anew."},
        FtdiErrorCase{"PermissionDenied", "ftdi:strobe=0,d0=1,d5=2",
                      [](FakeFtdiSystem& system) {
                          system.addDevice({0x0403, 0x6001}, "A50285BI").openError =
                              FtdiSystem::OpenError::Permission;
                      },
                      "Permission denied opening the FTDI device 0403:6001 \"FT232R USB UART\" "
                      "serial A50285BI (USB bus 1, device 4). Put the example udev rules "
                      "60-demoboard.rules (in /usr/share/doc/demoboard/examples/ once installed, "
                      "in packaging/ of the source) into /etc/udev/rules.d/: they give FTDI "
                      "adapters to the group plugdev. Join that group (see \"Without a parallel "
                      "port\" in the README), then log out and in again and plug the adapter in "
                      "anew."},
        FtdiErrorCase{"ClaimedByTheSerialDriver", "ftdi:strobe=0,d0=1,d5=2",
                      [](FakeFtdiSystem& system) {
                          FakeFtdiState& device = system.addDevice({0x0403, 0x6001}, "A50285BI");
                          // The kind of error chooses the explanation, and the library's own text
                          // is put into it in parentheses, so the user gets both.
                          device.openError = FtdiSystem::OpenError::Busy;
                          device.openText = "unable to claim usb device. Make sure the default "
                                            "FTDI driver is not in use";
                      },
                      "The FTDI device 0403:6001 \"FT232R USB UART\" serial A50285BI (USB bus 1, "
                      "device 4) is busy: libftdi detaches the kernel's serial driver (ftdi_sio) "
                      "from it by itself, but couldn't here, or another program holds it "
                      "(unable to claim usb device. Make sure the default FTDI driver is not in "
                      "use). End the program that uses it (a terminal on /dev/ttyUSB*), or "
                      "unload the driver with \"sudo modprobe -r ftdi_sio\", then try again."},
        // The library's own words end in a question mark: the message gets no full stop after.
        FtdiErrorCase{"NoBitBangMode", "ftdi:strobe=0,d0=1,d5=2",
                      [](FakeFtdiSystem& system) {
                          // Opening succeeds in this case, and the switch to bit-bang mode after
                          // it fails. That gives a message of its own, which names chips that have
                          // this mode.
                          system.addDevice({0x0403, 0x6001}, "A50285BI").bitbangError =
                              "unable to configure bitbang mode. Perhaps not a BM/2232C type "
                              "chip?";
                      },
                      "Can't switch the FTDI device 0403:6001 \"FT232R USB UART\" serial "
                      "A50285BI (USB bus 1, device 4) to bit-bang mode: unable to configure "
                      "bitbang mode. Perhaps not a BM/2232C type chip? The link needs a chip with "
                      "bit-bang mode: an FT232R, FT232H or FT2232."},
        FtdiErrorCase{"OpenFailsInTheLibrarysWords", "ftdi:strobe=0,d0=1,d5=2",
                      [](FakeFtdiSystem& system) {
                          FakeFtdiState& device = system.addDevice({0x0403, 0x6001}, "A50285BI");
                          device.openError = FtdiSystem::OpenError::Other;
                          // The text ends in an exclamation mark, so no full stop is added. The
                          // next case has the same kind of error without a closing mark and does
                          // get one.
                          device.openText = "inappropriate permissions on device!";
                      },
                      "Can't open the FTDI device 0403:6001 \"FT232R USB UART\" serial A50285BI "
                      "(USB bus 1, device 4): inappropriate permissions on device!"},
        FtdiErrorCase{"OpenFailsInPlainWords", "ftdi:strobe=0,d0=1,d5=2",
                      [](FakeFtdiSystem& system) {
                          FakeFtdiState& device = system.addDevice({0x0403, 0x6001}, "A50285BI");
                          device.openError = FtdiSystem::OpenError::Other;
                          // Nothing closes this text, so the message adds the full stop itself.
                          device.openText = "ftdi_usb_reset failed";
                      },
                      "Can't open the FTDI device 0403:6001 \"FT232R USB UART\" serial A50285BI "
                      "(USB bus 1, device 4): ftdi_usb_reset failed."}),
    caseName);

// The library's results by the codes ftdi_usb_open_dev documents: -8 is an invalid context, no
// permission failure; a device libusb can't open (-4) is one of permission only when its device
// file can't be written; -3 (the configuration can't be set) and -5 (the interface can't be
// claimed) mean another driver holds it.
struct OpenResultCase {
    const char* name;
    // The value returned by ftdi_usb_open_dev: 0 for success, negative for a failure.
    int result;
    // Whether the user may write the device file. It changes the meaning of -4 alone.
    bool writable;
    FtdiSystem::OpenError error;
};

class FtdiOpenResults : public testing::TestWithParam<OpenResultCase> {};

TEST_P(FtdiOpenResults, AreReadByTheLibrarysDocumentedCodes)
{
    const OpenResultCase& c = GetParam();
    // The function depends only on its two arguments, so the test needs neither a fake nor an
    // adapter.
    EXPECT_EQ(ftdiOpenError(c.result, c.writable), c.error);
}

// The codes -4 and -8 each appear with both values of writable: the first changes its meaning with
// it, the second must not. Codes without a meaning of their own here, such as -6 and -12, end as
// Other, so they get no advice about rights or other programs.
INSTANTIATE_TEST_SUITE_P(
    Codes, FtdiOpenResults,
    testing::Values(
        OpenResultCase{"Opened", 0, true, FtdiSystem::OpenError::None},
        OpenResultCase{"CantConfigure", -3, true, FtdiSystem::OpenError::Busy},
        OpenResultCase{"CantOpenUnwritable", -4, false, FtdiSystem::OpenError::Permission},
        OpenResultCase{"CantOpenWritable", -4, true, FtdiSystem::OpenError::Other},
        OpenResultCase{"CantClaim", -5, true, FtdiSystem::OpenError::Busy},
        OpenResultCase{"ResetFailed", -6, true, FtdiSystem::OpenError::Other},
        OpenResultCase{"ContextInvalid", -8, true, FtdiSystem::OpenError::Other},
        OpenResultCase{"ContextInvalidUnwritable", -8, false, FtdiSystem::OpenError::Other},
        OpenResultCase{"NoDeviceList", -12, true, FtdiSystem::OpenError::Other}),
    caseName);

// A libgpiod call that failed leaves its reason in errno, which a call may leave at 0: the
// result is a failure even then.
TEST(GpioFailure, IsNegativeAlsoWithoutAnErrno)
{
    // The errno is turned into its negative, so that one number can carry both the fact of a
    // failure and its reason.
    EXPECT_EQ(gpioFailure(EBUSY), -EBUSY);
    EXPECT_LT(gpioFailure(0), 0);
    // Plain negation would turn 0 into 0, which isn't negative and so wouldn't count as a failure.
    // EIO takes its place as a general input/output error.
    EXPECT_EQ(gpioFailure(0), -EIO);
}

} // namespace
