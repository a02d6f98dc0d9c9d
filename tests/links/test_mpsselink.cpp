// The link that sends each word through an FTDI chip's MPSSE: its text, the command bytes of a
// word (the chip select, the clocked bits in SPI mode 3, the clock divisor), one USB write per
// word for each chip's words, and what the user is told when the adapter can't serve.

#include "board/PortError.h"
#include "chips/ChipDrivers.h"
#include "convert/PortIO.h"
#include "links/LinkTable.h"
#include "links/MpsseLink.h"
#include "support/CaseName.h"
#include "support/fakelinks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---- the link's text ----

struct TextCase {
    const char* name;
    std::string text;
    // Empty when the text names no VID:PID, which is not the same as an id of zeros.
    std::optional<UsbId> id;
    std::string serial;
    // The clock after parsing, so a text without hz= expects the default of 1000000 here.
    std::uint32_t hz;
    // The pin number and whether it is active low; {3, false} is what a text without cs= gives.
    LinkLine cs;
    // The form linkChoiceText gives, which can differ from the text read: "cs=!4" comes back as
    // "cs=4:cs=!".
    std::string written;
    std::string described;
};

class MpsseText : public testing::TestWithParam<TextCase> {};

// Takes a text through parsing, writing and describing. The written form must parse to an equal
// choice, so a text rewritten in its standard form still means the same link.
TEST_P(MpsseText, IsReadWrittenBackAndDescribed)
{
    const TextCase& c = GetParam();
    const LinkChoice spec = parseLinkChoice(c.text);
    EXPECT_EQ(spec.kind, "mpsse");
    EXPECT_EQ(spec.usbId, c.id);
    EXPECT_EQ(spec.serial, c.serial);
    EXPECT_EQ(spec.clockHz, c.hz);
    // The parser keeps the chip select in the line named d5, so code that fills or reads an mpsse
    // choice has to use that slot.
    EXPECT_EQ(spec.lines.d5, c.cs);
    EXPECT_EQ(linkChoiceText(spec), c.written);
    EXPECT_EQ(parseLinkChoice(linkChoiceText(spec)), spec);
    EXPECT_EQ(describeLink(spec), c.described);
    EXPECT_TRUE(LinkTable::of(spec).clocksItself);
}

// One part after the name is a serial number, two are VID:PID, and three are both. Writing back
// leaves out the default clock and pin, drops 0x, and puts hz= before cs= whatever order was
// typed, as the last case shows.
INSTANTIATE_TEST_SUITE_P(
    Texts, MpsseText,
    testing::Values(
        TextCase{"TheNameAlone",
                 "mpsse",
                 std::nullopt,
                 "",
                 1000000,
                 {3, false},
                 "mpsse",
                 "FTDI MPSSE at 1 MHz (chip select on ADBUS3)"},
        TextCase{"IdsAndAClock",
                 "mpsse:0403:6014:hz=30000000",
                 UsbId{0x0403, 0x6014},
                 "",
                 30000000,
                 {3, false},
                 "mpsse:0403:6014:hz=30000000",
                 "FTDI MPSSE 0403:6014 at 30 MHz (chip select on ADBUS3)"},
        TextCase{"ASerialAndAnInvertedChipSelectOnPin4",
                 "mpsse:FT9XYZ:cs=!4",
                 std::nullopt,
                 "FT9XYZ",
                 1000000,
                 {4, true},
                 "mpsse:FT9XYZ:cs=4:cs=!",
                 "FTDI MPSSE serial FT9XYZ at 1 MHz (chip select on ADBUS4, active low)"},
        TextCase{"Everything",
                 "mpsse:0x0403:0x6010:B1:cs=7:hz=2000000:cs=!",
                 UsbId{0x0403, 0x6010},
                 "B1",
                 2000000,
                 {7, true},
                 "mpsse:0403:6010:B1:hz=2000000:cs=7:cs=!",
                 "FTDI MPSSE 0403:6010 serial B1 at 2 MHz (chip select on ADBUS7, active low)"}),
    caseName);

struct BadTextCase {
    const char* name;
    std::string text;
    // Only the middle of the message: the test puts the quoted text before it and the full stop
    // and the form after it, so it carries no full stop of its own.
    std::string problem;
};

class MpsseBadText : public testing::TestWithParam<BadTextCase> {};

// Compares the whole message, so a change to the row's form or example has to be made here too.
TEST_P(MpsseBadText, IsRefusedWithTheFormAndAnExample)
{
    const BadTextCase& c = GetParam();
    try {
        parseLinkChoice(c.text);
        // FAIL records the failure and returns without throwing LinkChoiceError, so the catch
        // below can't mistake it for a refusal.
        FAIL() << "accepted " << c.text;
    } catch (const LinkChoiceError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "'" + c.text + "' is not a link: " + c.problem +
                      ". Write it as mpsse[:VID:PID][:SERIAL][:hz=N][:cs=PIN][:cs=!], for example "
                      "mpsse:0403:6014:hz=6000000.");
    }
}

// The chip select has to stay clear of the lowest pins, which MPSSE uses for its clock and data,
// and within the low byte, hence 3 to 7. "mpsse:" is refused though "mpsse" is accepted: the colon
// announces a part, and an empty part is read as an empty serial number.
INSTANTIATE_TEST_SUITE_P(
    Texts, MpsseBadText,
    testing::Values(BadTextCase{"ChipSelectOnTheClock", "mpsse:cs=0",
                                "the chip select needs a pin from 3 to 7, not '0'"},
                    BadTextCase{"ChipSelectBeyondTheLowByte", "mpsse:cs=8",
                                "the chip select needs a pin from 3 to 7, not '8'"},
                    BadTextCase{
                        "BadIds", "mpsse:0403:60x4:hz=1000",
                        "'0403:60x4' is not a VID:PID: each is up to four hexadecimal digits"},
                    BadTextCase{"TooManyParts", "mpsse:0403:6014:A:B", "it has too many parts"},
                    BadTextCase{"EmptySerial", "mpsse:", "the serial number is empty"},
                    BadTextCase{"NoClock", "mpsse:hz=",
                                "the clock hz= needs a whole number of Hz from 1 to "
                                "4294967295"}),
    caseName);

// ---- the command bytes ----

TEST(MpsseCommands, AWordIsTheChipSelectItsBytesItsLastBitsAndTheChipSelectAgain)
{
    // 21 bits: two whole bytes, then five bits; the chip select on ADBUS3, active high.
    EXPECT_EQ(mpsseWordCommands(PortIO::hexToBin("10EA61", 20), 3, false),
              (std::vector<std::uint8_t>{0x80, 0x09, 0x0B,             // CS high, SK high
                                         0x11, 0x01, 0x00, 0x87, 0x53, // 16 bits out, -ve edge
                                         0x13, 0x04, 0x08,             // 5 bits: 00001
                                         0x80, 0x01, 0x0B}));          // CS low, SK high
    // 24 bits, the chip select on ADBUS5 active low: no bit command.
    EXPECT_EQ(mpsseWordCommands(PortIO::hexToBin("5FF893", 23), 5, true),
              (std::vector<std::uint8_t>{0x80, 0x01, 0x23, 0x11, 0x02, 0x00, 0x5F, 0xF8, 0x93, 0x80,
                                         0x21, 0x23}));
}

// A chip's three words, with the clock and chip select settings the link's text should lead to.
struct ChipWordsCase {
    const char* name;
    std::string link;
    int width;
    // In sending order; the test passes exactly three to sendLatches.
    std::vector<std::uint32_t> words;
    // The value sent to the adapter, one less than the number that divides 30 MHz: 1 MHz needs 30,
    // so 29 is sent, and 30 MHz needs 1, so 0 is sent.
    unsigned divisor;
    unsigned csPin;
    bool csActiveLow;
};

class MpsseWords : public testing::TestWithParam<ChipWordsCase> {};

// Sends a chip's words through the real driver and link into a fake adapter, then decodes the
// recorded bytes back into words. Comparing decoded words checks what a chip would latch as well
// as the bytes' layout.
TEST_P(MpsseWords, EachWordIsOneUsbWriteThatLeavesTheChipHoldingIt)
{
    const ChipWordsCase& c = GetParam();
    auto system = std::make_shared<FakeFtdiSystem>();
    system->addDevice({0x0403, 0x6001}, "R1"); // an FT232R, which the link passes by
    FakeFtdiState& device = system->addDevice({0x0403, 0x6014}, "FT9XYZ", "C232HM");
    MpsseLink link(system, parseLinkChoice(c.link));
    std::vector<std::string> words;
    // intToBin takes the number of the highest bit, not the width: 23 gives 24 bits. Leading zeros
    // are kept, so 000320 still has its full length.
    for (std::uint32_t hex : c.words)
        words.push_back(PortIO::intToBin(static_cast<std::int32_t>(hex), c.width - 1));
    TADF4110(link, lpt1Address, {}).sendLatches(words[0], words[1], words[2]);

    EXPECT_EQ(device.opens, 1);
    // The outputs are the clock and data pins (0x03) plus the chip select: 0x0B for pin 3, 0x43
    // for pin 6.
    EXPECT_EQ(device.mpsseMask, 0x03 | (1u << c.csPin));
    EXPECT_EQ(device.writeCalls, 1u + 3) << "the set-up, then one write for each word";
    // The bytes alone don't tell which pin frames a word or at which level, so the reader is given
    // both.
    const MpsseReading reading = readMpsse(device.bytes, c.csPin, c.csActiveLow);
    EXPECT_EQ(reading.fault, "");
    // With the divide-by-5 left on, the chip's base clock is 12 MHz instead of 60 MHz, and divisor
    // 29 would give 200 kHz rather than 1 MHz.
    EXPECT_TRUE(reading.divideBy5Off);
    EXPECT_EQ(reading.divisor, c.divisor);
    EXPECT_EQ(reading.words, words);
}

// The two widths take different paths: 24 bits are three whole bytes, while 21 bits are two bytes
// and a separate command for the last five bits. The second case also moves the chip select and
// inverts it.
INSTANTIATE_TEST_SUITE_P(
    Chips, MpsseWords,
    testing::Values(
        ChipWordsCase{"Adf4113Defaults", "mpsse", 24, {0x5FF893, 0x000320, 0x23A921}, 29, 3, false},
        ChipWordsCase{"Lmx2326DefaultsAt30MHzOnPin6ActiveLow",
                      "mpsse:0403:6014:hz=30000000:cs=!6",
                      21,
                      {0x00F293, 0x000320, 0x10EA61},
                      0,
                      6,
                      true}),
    caseName);

// ---- what goes wrong ----

struct ErrorCase {
    const char* name;
    std::string link;
    // Fills the fake USB system before the link is made: which adapters are there and which step
    // fails.
    std::function<void(FakeFtdiSystem&)> arrange;
    std::string message;
};

class MpsseErrors : public testing::TestWithParam<ErrorCase> {};

// The link is made outside the try, so its constructor must not throw even when no adapter can
// serve. The error is due at the first word, when the adapter is looked for and opened.
TEST_P(MpsseErrors, SayWhatIsWrongAndSendNothing)
{
    const ErrorCase& c = GetParam();
    auto system = std::make_shared<FakeFtdiSystem>();
    c.arrange(*system);
    MpsseLink link(system, parseLinkChoice(c.link));
    try {
        link.wordLink()->sendWord("101");
        FAIL() << "sent";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
    // Not even set-up bytes may have gone out, so an adapter that is refused is left without a
    // command.
    for (const FakeFtdiState& device : system->devices)
        EXPECT_TRUE(device.bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, MpsseErrors,
    testing::Values(
        ErrorCase{"NoneOfTheUsualIds", "mpsse",
                  [](FakeFtdiSystem& system) {
                      // This id is not among those looked for by default, so the adapter is passed
                      // over, yet the message lists it to help the user name one.
                      system.addDevice({0x0403, 0x6001}, "R1");
                  },
                  "No FTDI device 0403:6014, 0403:6010 or 0403:6011 is connected. The FTDI "
                  "devices found: 0403:6001 \"FT232R USB UART\" serial R1 (USB bus 1, device 4). "
                  "Name one by its VID:PID and serial number, as in mpsse:VID:PID:SERIAL:..."},
        ErrorCase{"AnFt232RNamed", "mpsse:0403:6001",
                  [](FakeFtdiSystem& system) {
                      // The same adapter as in the case before, but named by its id: it is now
                      // found, and refused for having no MPSSE.
                      system.addDevice({0x0403, 0x6001}, "R1");
                  },
                  "The FTDI device 0403:6001 \"FT232R USB UART\" serial R1 (USB bus 1, device 4) "
                  "has no MPSSE (an FT232R, or another chip without one): give an FT232H, "
                  "FT2232H or FT4232H, or drive this one in bit-bang mode with "
                  "ftdi:...:strobe=N,d0=N,d5=N."},
        ErrorCase{"AClockItCantMake", "mpsse:hz=7000000",
                  [](FakeFtdiSystem& system) {
                      // 30 MHz / 7 MHz is about 4.3, so the neighbours offered are 30 / 5 = 6 MHz
                      // and 30 / 4 = 7.5 MHz.
                      system.addDevice({0x0403, 0x6014}, "H1", "C232HM");
                  },
                  "The FTDI device 0403:6014 \"C232HM\" serial H1 (USB bus 1, device 4) can't "
                  "clock at 7 MHz: its MPSSE gives 30 MHz divided by a whole number up to 65536. "
                  "The nearest it takes: 6 MHz (hz=6000000) or 7500 kHz (hz=7500000)."},
        ErrorCase{"AClockAboveTheTop", "mpsse:hz=40000000",
                  [](FakeFtdiSystem& system) {
                      system.addDevice({0x0403, 0x6010}, "D1", "Dual RS232");
                      // Half the base clock is the fastest rate, here 6 MHz. The 40 MHz asked for
                      // lies above it, so the message has one nearest clock to offer instead of
                      // two.
                      system.devices.back().mpsseBase = 12000000; // an FT2232D
                  },
                  "The FTDI device 0403:6010 \"Dual RS232\" serial D1 (USB bus 1, device 4) "
                  "can't clock at 40 MHz: its MPSSE gives 6 MHz divided by a whole number up to "
                  "65536. The nearest it takes: 6 MHz (hz=6000000)."},
        ErrorCase{"MpsseModeRefused", "mpsse",
                  [](FakeFtdiSystem& system) {
                      // The text set here is expected unchanged at the end of the message, so the
                      // user sees the cause the USB system gave.
                      system.addDevice({0x0403, 0x6014}, "H1", "C232HM").mpsseError =
                          "unable to configure bitbang mode";
                  },
                  "Can't switch the FTDI device 0403:6014 \"C232HM\" serial H1 (USB bus 1, "
                  "device 4) to MPSSE mode: unable to configure bitbang mode."},
        ErrorCase{"Permission", "mpsse",
                  [](FakeFtdiSystem& system) {
                      system.addDevice({0x0403, 0x6014}, "H1", "C232HM").openError =
                          FtdiSystem::OpenError::Permission;
                  },
                  "Permission denied opening the FTDI device 0403:6014 \"C232HM\" serial H1 (USB "
                  "bus 1, device 4). Put the example udev rules 60-demoboard.rules (in "
                  "/usr/share/doc/demoboard/examples/ once installed, in packaging/ of the "
                  "source) into /etc/udev/rules.d/: they give FTDI adapters to the group "
                  "plugdev. Join that group (see \"Without a parallel port\" in the README), "
                  "then log out and in again and plug the adapter in anew."}),
    caseName);

// Follows one link through a good word, a write that breaks off, and a further word. After a
// failure the adapter's state is unknown, so the link must open and set it up again rather than
// carry on.
TEST(MpsseLink, AFailedWriteStopsTheSendAndTheNextWordTakesTheAdapterAgain)
{
    auto system = std::make_shared<FakeFtdiSystem>();
    FakeFtdiState& device = system->addDevice({0x0403, 0x6014}, "H1", "C232HM");
    MpsseLink link(system, parseLinkChoice("mpsse"));
    const std::string word = PortIO::hexToBin("5FF893", 23);
    link.wordLink()->sendWord(word);
    // A 24-bit word takes 12 bytes: 3 for the chip select, 3 to start the shift, 3 of data and 3
    // for the chip select again. Failing after 4 breaks off inside the shift command, with the
    // chip select already set.
    device.failWriteAt = device.bytes.size() + 4;
    EXPECT_THROW(link.wordLink()->sendWord(word), PortError);
    device.failWriteAt.reset();
    const std::size_t cut = device.bytes.size(); // the write that failed went out in part
    link.wordLink()->sendWord(word);
    // One opening for the first word and one for the word after the failure.
    EXPECT_EQ(device.opens, 2);
    // Reads only what followed the break. From the start, the unfinished shift command would take
    // the new set-up bytes for its own length and data.
    const MpsseReading again =
        readMpsse({device.bytes.begin() + static_cast<long>(cut), device.bytes.end()}, 3, false);
    EXPECT_EQ(again.fault, "");
    EXPECT_EQ(again.divisor, 29u) << "the adapter is set up anew";
    // Exactly one word: the one that failed is not sent again by the link, so repeating it is up
    // to the caller.
    EXPECT_EQ(again.words, std::vector<std::string>{word});
}

} // namespace
