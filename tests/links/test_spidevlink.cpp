// The link that sends each word as one transfer on a Linux spidev device: its text, the bytes,
// SPI mode, chip-select level and clock of every transfer for each chip's words, and what the
// user is told when the device can't be used.

#include "board/PortError.h"
#include "chips/ChipDrivers.h"
#include "convert/PortIO.h"
#include "links/LinkTable.h"
#include "links/SpidevLink.h"
#include "support/CaseName.h"
#include "support/fakelinks.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// ---- the link's text ----

struct TextCase {
    const char* name;
    // The text handed to the parser. Options may come in either order, and `written` holds the one
    // order and form that they are written back in.
    std::string text;
    std::string device;
    std::uint32_t hz;
    bool csInverted;
    std::string written;   // the text it reads back from
    std::string described; // "Board link: ..."
};

// Each case takes one text through parsing, writing back and describing, so a change to the form
// of the link has to keep all three in step.
class SpidevText : public testing::TestWithParam<TextCase> {};

TEST_P(SpidevText, IsReadWrittenBackAndDescribed)
{
    const TextCase& c = GetParam();
    const LinkChoice spec = parseLinkChoice(c.text);
    EXPECT_EQ(spec.kind, "spidev");
    EXPECT_EQ(spec.device, c.device);
    EXPECT_EQ(spec.clockHz, c.hz);
    // The parsed choice has no chip-select field of its own here: `cs=!` shows up as the inversion
    // of the `d5` line.
    EXPECT_EQ(spec.lines.d5.inverted, c.csInverted);
    EXPECT_EQ(linkChoiceText(spec), c.written);
    // Writing may change the text but not the meaning: `cs=!:hz=1234567` comes back as
    // `hz=1234567:cs=!`, and parsing that must give an equal choice.
    EXPECT_EQ(parseLinkChoice(linkChoiceText(spec)), spec);
    EXPECT_EQ(describeLink(spec), c.described);
    EXPECT_TRUE(LinkTable::of(spec).clocksItself);
    EXPECT_TRUE(LinkTable::of(spec).sendsWholeWords);
}

// A clock equal to the default is dropped when written, so `hz=1000000` disappears. The
// description uses the largest unit that leaves a whole number: 1000000 is 1 MHz, 400000 is 400
// kHz, and 1234567 stays in Hz.
INSTANTIATE_TEST_SUITE_P(
    Texts, SpidevText,
    testing::Values(
        TextCase{"TheDefaultClock", "spidev:/dev/spidev0.0", "/dev/spidev0.0", 1000000, false,
                 "spidev:/dev/spidev0.0", "SPI /dev/spidev0.0 at 1 MHz"},
        TextCase{"TheDefaultClockGiven", "spidev:/dev/spidev0.0:hz=1000000", "/dev/spidev0.0",
                 1000000, false, "spidev:/dev/spidev0.0", "SPI /dev/spidev0.0 at 1 MHz"},
        TextCase{"AClockInKilohertz", "spidev:/dev/spidev1.2:hz=400000", "/dev/spidev1.2", 400000,
                 false, "spidev:/dev/spidev1.2:hz=400000", "SPI /dev/spidev1.2 at 400 kHz"},
        TextCase{"InvertedThenAnOddClock", "spidev:/dev/spidev0.1:cs=!:hz=1234567",
                 "/dev/spidev0.1", 1234567, true, "spidev:/dev/spidev0.1:hz=1234567:cs=!",
                 "SPI /dev/spidev0.1 at 1234567 Hz, chip select active low"}),
    caseName);

struct BadTextCase {
    const char* name;
    std::string text;
    // Just the middle of the message. The quoted text before it and the form and example after it
    // are the same for every case, so the test adds them.
    std::string problem;
};

class SpidevBadText : public testing::TestWithParam<BadTextCase> {};

TEST_P(SpidevBadText, IsRefusedWithTheFormAndAnExample)
{
    const BadTextCase& c = GetParam();
    try {
        parseLinkChoice(c.text);
        // `FAIL` returns from the test, and the handler takes `LinkChoiceError` alone: another
        // kind of exception fails the case too.
        FAIL() << "accepted " << c.text;
    } catch (const LinkChoiceError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message, "'" + c.text + "' is not a link: " + c.problem +
                               ". Write it as spidev:/dev/spidevB.C[:hz=N][:cs=!], for example "
                               "spidev:/dev/spidev0.0:hz=4000000.");
    }
}

// The clock must fit 32 bits and be above 0: 4294967295 is the largest accepted, and 4294967296 is
// the first one refused. A suffix such as `4M` is refused, not scaled, and a repeated option is an
// error even when both say the same.
INSTANTIATE_TEST_SUITE_P(
    Texts, SpidevBadText,
    testing::Values(
        BadTextCase{"NoDevice", "spidev", "the device is missing"},
        BadTextCase{"EmptyDevice", "spidev::hz=1000", "the device is missing"},
        BadTextCase{"NotAPath", "spidev:spidev0.0",
                    "'spidev0.0' is not a device's path: give it "
                    "whole, as in /dev/spidev0.0"},
        BadTextCase{"ZeroClock", "spidev:/dev/spidev0.0:hz=0",
                    "the clock hz= needs a whole number of Hz from 1 to 4294967295, not '0'"},
        BadTextCase{"ClockInMegahertz", "spidev:/dev/spidev0.0:hz=4M",
                    "the clock hz= needs a whole number of Hz from 1 to 4294967295, not '4M'"},
        BadTextCase{"ClockAbove32Bits", "spidev:/dev/spidev0.0:hz=4294967296",
                    "the clock hz= needs a whole number of Hz from 1 to 4294967295, not "
                    "'4294967296'"},
        BadTextCase{"ClockTwice", "spidev:/dev/spidev0.0:hz=1000:hz=2000",
                    "the clock is given twice"},
        BadTextCase{"InvertedTwice", "spidev:/dev/spidev0.0:cs=!:cs=!",
                    "the chip select is inverted twice"},
        BadTextCase{"AChipSelectPin", "spidev:/dev/spidev0.0:cs=3",
                    "'cs=3' is not a chip select: give cs=! to invert it"},
        BadTextCase{"SomethingElse", "spidev:/dev/spidev0.0:mode=3",
                    "'mode=3' is neither hz=N nor cs=!"}),
    caseName);

// ---- the words on the bus ----

std::uint32_t mode3(bool csActiveLow)
{
    // SPI mode 3 is clock polarity and clock phase both set. The chip select is active low on
    // spidev unless `chipSelectHigh` is added, so the plain link needs the extra bit and a link
    // with `cs=!` leaves it out.
    return SpiMode::clockPolarity | SpiMode::clockPhase |
           (csActiveLow ? 0 : SpiMode::chipSelectHigh);
}

// One chip's three words with what the device must see of them. `csActiveLow` has to agree with
// `cs=!` in `link`, since the expected mode and the decoding of the transfers both rest on it.
struct ChipWordsCase {
    const char* name;
    std::string link;
    int width;                                    // the chip's word width
    std::vector<std::uint32_t> words;             // the words in hex, in sending order
    std::vector<std::vector<std::uint8_t>> bytes; // each transfer's bytes
    std::uint32_t hz;
    bool csActiveLow;
};

class SpidevWords : public testing::TestWithParam<ChipWordsCase> {};

TEST_P(SpidevWords, EachWordIsOneTransferInMode3AtTheClockWithItsBitsLast)
{
    const ChipWordsCase& c = GetParam();
    // The test and the link share the fake system, so what the link did can be read from `device`
    // afterwards.
    auto system = std::make_shared<FakeSpidevSystem>();
    FakeSpidevState& device = system->addDevice("/dev/spidev0.0");
    SpidevLink link(system, parseLinkChoice(c.link));
    std::vector<std::string> words;
    // `intToBin` takes the index of the highest bit, not the width: a 24-bit word needs 23, a
    // 21-bit word 20. The cast can't turn a value negative, as no word here uses more than 24
    // bits.
    for (std::uint32_t hex : c.words)
        words.push_back(PortIO::intToBin(static_cast<std::int32_t>(hex), c.width - 1));
    // The pause is the drivers' default: a link that clocks itself takes none.
    TADF4110(link, lpt1Address, {}).sendLatches(words[0], words[1], words[2]);

    // The three words share one opening of the device.
    EXPECT_EQ(device.opens, 1);
    EXPECT_EQ(device.mode, mode3(c.csActiveLow));
    // The device is driven in 8-bit units even for the 21-bit chip, which is why words are padded
    // to whole bytes.
    EXPECT_EQ(device.bitsPerWord, 8);
    EXPECT_EQ(device.clockHz, c.hz);
    // Stops the test here if the count is wrong, because the loop below indexes three transfers.
    ASSERT_EQ(device.transfers.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(device.transfers[i].bytes, c.bytes[i]);
        EXPECT_EQ(device.transfers[i].hz, c.hz);
    }
    // Decodes the transfers back at the chip's width, which must give the very words that were
    // sent, in the same order.
    EXPECT_EQ(spiWords(device.transfers, static_cast<std::size_t>(c.width), c.csActiveLow), words);
}

// In the 21-bit case 0x10EA61 starts with byte 0x10, or 00010000: three padding zeros, then the
// word's top five bits 10000.
INSTANTIATE_TEST_SUITE_P(
    Chips, SpidevWords,
    testing::Values(
        // 24 bits: three whole bytes, nothing ahead of them.
        ChipWordsCase{"Adf4113Defaults",
                      "spidev:/dev/spidev0.0",
                      24,
                      {0x5FF893, 0x000320, 0x23A921},
                      {{0x5F, 0xF8, 0x93}, {0x00, 0x03, 0x20}, {0x23, 0xA9, 0x21}},
                      1000000,
                      false},
        // 21 bits: three 0 bits ahead of each word, which the chip shifts out.
        ChipWordsCase{"Lmx2326DefaultsWithAnInvertedChipSelect",
                      "spidev:/dev/spidev0.0:hz=8000000:cs=!",
                      21,
                      {0x00F293, 0x000320, 0x10EA61},
                      {{0x00, 0xF2, 0x93}, {0x00, 0x03, 0x20}, {0x10, 0xEA, 0x61}},
                      8000000,
                      true}),
    caseName);

TEST(SpidevWordBytes, PadAheadOfTheWordToWholeBytes)
{
    // An empty word gives no bytes at all, not one zero byte.
    EXPECT_EQ(spiBytesOf(""), std::vector<std::uint8_t>{});
    EXPECT_EQ(spiBytesOf("1"), std::vector<std::uint8_t>{0x01});
    EXPECT_EQ(spiBytesOf("10000000"), std::vector<std::uint8_t>{0x80});
    // Nine bits need two bytes, so seven zeros go in front: 00000001 10000000. Padding behind the
    // word would give 0xC0 0x00 and shift every bit out of place.
    EXPECT_EQ(spiBytesOf("110000000"), (std::vector<std::uint8_t>{0x01, 0x80}));
}

// ---- what goes wrong ----

struct ErrorCase {
    const char* name;
    std::string link;
    // Prepares the fake before the link is made: which devices exist and which step of using them
    // fails.
    std::function<void(FakeSpidevSystem&)> arrange;
    // Compared whole, including the system's own words for the error number, such as "Invalid
    // argument" for `EINVAL`.
    std::string message;
};

class SpidevErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(SpidevErrors, SayWhatIsWrongAndSendNothing)
{
    const ErrorCase& c = GetParam();
    auto system = std::make_shared<FakeSpidevSystem>();
    c.arrange(*system);
    // Made outside the `try`, so an unusable device must not throw here; the error has to come
    // when a word is sent.
    SpidevLink link(system, parseLinkChoice(c.link));
    try {
        link.wordLink()->sendWord("101");
        FAIL() << "sent";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
    // With no devices the loop checks nothing, and the message alone decides that case.
    for (const FakeSpidevState& device : system->devices) {
        EXPECT_TRUE(device.transfers.empty());
        EXPECT_FALSE(device.open) << "a device that can't be used is let go";
    }
}

// Only a refused permission ends with this advice; another failure to open, such as `EBUSY`, gives
// just the system's reason.
const std::string advice =
    "Put the example udev rules 60-demoboard.rules (in /usr/share/doc/demoboard/examples/ once "
    "installed, in packaging/ of the source) into /etc/udev/rules.d/: they give the SPI devices "
    "to the group spi. Join that group (see \"Use without root\" in the README), then log out "
    "and in again.";

// The two `EINVAL` mode cases differ in advice. With the chip select active high there is still a
// way out, an inverter and `cs=!`; once `cs=!` is given, the message only states the refusal.
INSTANTIATE_TEST_SUITE_P(
    Devices, SpidevErrors,
    testing::Values(
        ErrorCase{"NoDeviceAtAll", "spidev:/dev/spidev0.0", [](FakeSpidevSystem&) {},
                  "There is no SPI device /dev/spidev0.0. This computer has no SPI devices at all "
                  "(no /dev/spidev*): enable the SPI controller (on a Raspberry Pi, "
                  "dtparam=spi=on in config.txt), connect the SPI adapter, or load the spidev "
                  "driver."},
        ErrorCase{"NotThatDevice", "spidev:/dev/spidev0.2",
                  [](FakeSpidevSystem& system) {
                      // Two devices, so that the message has to list both and not just the first.
                      system.addDevice("/dev/spidev0.0");
                      system.addDevice("/dev/spidev0.1");
                  },
                  "There is no SPI device /dev/spidev0.2. The SPI devices here are "
                  "/dev/spidev0.0, /dev/spidev0.1: name one of them."},
        ErrorCase{
            "Permission", "spidev:/dev/spidev0.0",
            [](FakeSpidevSystem& system) { system.addDevice("/dev/spidev0.0").openError = EACCES; },
            "Permission denied opening the SPI device /dev/spidev0.0. " + advice},
        ErrorCase{
            "OtherOpenFailure", "spidev:/dev/spidev0.0",
            [](FakeSpidevSystem& system) { system.addDevice("/dev/spidev0.0").openError = EBUSY; },
            "Can't open the SPI device /dev/spidev0.0: Device or resource busy."},
        ErrorCase{
            "NoChipSelectActiveHigh", "spidev:/dev/spidev0.0",
            [](FakeSpidevSystem& system) { system.addDevice("/dev/spidev0.0").modeError = EINVAL; },
            "The SPI device /dev/spidev0.0 doesn't take SPI mode 3 with its chip select "
            "active high (Invalid argument): its controller may drive the chip select "
            "active low only. Put an inverter between the chip select and the board's LE "
            "and give cs=! in the link."},
        ErrorCase{
            "NoMode3", "spidev:/dev/spidev0.0:cs=!",
            [](FakeSpidevSystem& system) { system.addDevice("/dev/spidev0.0").modeError = EINVAL; },
            "The SPI device /dev/spidev0.0 doesn't take SPI mode 3 with its chip select "
            "active low (Invalid argument)."},
        ErrorCase{"AClockItRoundsDown", "spidev:/dev/spidev0.0:hz=30000000",
                  [](FakeSpidevSystem& system) {
                      // Here setting the clock succeeds but the device settles on a lower one. The
                      // link refuses instead of sending slower than asked, and names 15625000 so
                      // the user can ask for it.
                      system.addDevice("/dev/spidev0.0").clockTaken = 15625000;
                  },
                  "The SPI device /dev/spidev0.0 doesn't take a clock of 30 MHz: the nearest "
                  "clock it takes is 15625 kHz; give hz=15625000 in the link."},
        ErrorCase{"AClockItRefuses", "spidev:/dev/spidev0.0:hz=100000000",
                  [](FakeSpidevSystem& system) {
                      FakeSpidevState& device = system.addDevice("/dev/spidev0.0");
                      device.clockError = EINVAL;
                      // Setting the clock fails outright in this case, so the suggested 50 MHz can
                      // only come from the clock the device already has.
                      device.clockHz = 50000000;
                  },
                  "The SPI device /dev/spidev0.0 doesn't take a clock of 100 MHz (Invalid "
                  "argument): the nearest clock it takes is 50 MHz; give hz=50000000 in the "
                  "link."}),
    caseName);

TEST(SpidevLink, AFailedTransferStopsTheSendAndTheNextWordOpensTheDeviceAgain)
{
    auto system = std::make_shared<FakeSpidevSystem>();
    FakeSpidevState& device = system->addDevice("/dev/spidev0.0");
    // Counted from 0: the first word goes through and the second one fails, which leaves one
    // recorded transfer.
    device.failTransferAt = 1;
    SpidevLink link(system, parseLinkChoice("spidev:/dev/spidev0.0"));
    const std::vector<std::string> words{PortIO::hexToBin("5FF893", 23),
                                         PortIO::hexToBin("000320", 23),
                                         PortIO::hexToBin("23A921", 23)};
    try {
        TADF4110(link, lpt1Address, {}, 0).sendLatches(words[0], words[1], words[2]);
        FAIL() << "sent";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The SPI transfer on /dev/spidev0.0 failed: Input/output error. The send has "
                  "stopped: check that the SPI device is still there, then send again.");
    }
    EXPECT_EQ(device.transfers.size(), 1u) << "the words after the fault aren't sent";
    // The failed transfer closes the device, so the next word can't go to a stale handle and has
    // to open it afresh.
    EXPECT_FALSE(device.open);
    // The same link object is used again without any reset, and the second opening is what lets it
    // recover.
    TADF4110(link, lpt1Address, {}, 0).sendLatches(words[0], words[1], words[2]);
    EXPECT_EQ(device.opens, 2);
    // The first word appears twice: once from the send that broke off, then again because the new
    // send starts from its beginning. The failed word left no transfer behind.
    EXPECT_EQ(spiWords(device.transfers, 24, false),
              (std::vector<std::string>{words[0], words[0], words[1], words[2]}));
}

TEST(SpidevLink, IsMadeOnlyWhereTheProgramHasSpi)
{
    // Left without an SPI system. The text still parses and the table still has its entry, so the
    // refusal comes from `make` as a `PortError`, not as a complaint about the link's text.
    LinkSystems none;
    try {
        LinkTable::of(parseLinkChoice("spidev:/dev/spidev0.0"))
            .make(parseLinkChoice("spidev:/dev/spidev0.0"), lpt1Address, none);
        FAIL() << "made";
    } catch (const PortError& error) {
        EXPECT_EQ(std::string(error.what()), "This program was built without SPI support.");
    }
}

} // namespace
