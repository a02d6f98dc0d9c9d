// The MUXOUT input of the links: its place in the link's text, and how each link reads it (a
// status pin of the parallel port, a GPIO line, an FTDI pin, the virtual board's own MUXOUT),
// on fakes that play the input as a test says.

#include "board/PortLink.h"
#include "board/ShiftDriver.h"
#include "board/WireMap.h"
#include "chips/ADF4110_1_2_3.h"
#include "chips/FieldChoices.h"
#include "chips/LMX2326.h"
#include "links/FtdiLink.h"
#include "links/GpioLink.h"
#include "links/LinkFactory.h"
#include "links/PortAddressLink.h"
#include "sim/VirtualBoard.h"
#include "support/CaseName.h"
#include "support/fakelinks.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

// ---- The link's text ----

struct MuxoutTextCase {
    const char* name;
    // Must be in the spelling that linkChoiceText writes, because the test expects the parsed
    // choice to come back as exactly this text.
    std::string text;
    std::optional<LinkLine> muxout;
    std::string described; // part of describeLink
};

class ReadsMuxoutInput : public testing::TestWithParam<MuxoutTextCase> {};

// Runs one text through parsing, writing back and describing. The description is searched for a
// part only, so a case can name just the words about MUXOUT and leave the rest of the sentence
// free to change.
TEST_P(ReadsMuxoutInput, AndWritesItBack)
{
    const MuxoutTextCase& c = GetParam();
    const LinkChoice choice = parseLinkChoice(c.text);
    EXPECT_EQ(choice.muxout, c.muxout);
    EXPECT_EQ(linkChoiceText(choice), c.text);
    EXPECT_NE(describeLink(choice).find(c.described), std::string::npos) << describeLink(choice);
}

// The parallel port takes a pin by name and stores its connector number: "ack" becomes 10, and
// "error" becomes 15, not 14. GPIO and FTDI take the number itself. A '!' sets the second member
// and leaves the number as it is, so "!23" gives {23, true}.
INSTANTIATE_TEST_SUITE_P(
    Texts, ReadsMuxoutInput,
    testing::Values(
        MuxoutTextCase{"ParportWithout", "parport", std::nullopt, "parallel port"},
        MuxoutTextCase{"ParportAck", "parport:muxout=ack", LinkLine{10, false}, "(muxout ack)"},
        MuxoutTextCase{"ParportBusyInverted", "parport:muxout=!busy", LinkLine{11, true},
                       "(muxout !busy)"},
        MuxoutTextCase{"ParportPaperOut", "parport:muxout=paper-out", LinkLine{12, false},
                       "muxout paper-out"},
        MuxoutTextCase{"ParportSelect", "parport:muxout=select", LinkLine{13, false},
                       "muxout select"},
        MuxoutTextCase{"ParportError", "parport:muxout=error", LinkLine{15, false}, "muxout error"},
        MuxoutTextCase{"GpioLine", "gpio:gpiochip0:strobe=17,d0=27,d5=22,muxout=23",
                       LinkLine{23, false}, "d5 22, muxout 23"},
        MuxoutTextCase{"GpioInverted", "gpio:gpiochip0:strobe=17,d0=27,d5=22,muxout=!23",
                       LinkLine{23, true}, "muxout !23"},
        MuxoutTextCase{"FtdiPin", "ftdi:0403:6001:strobe=0,d0=1,d5=2,muxout=3", LinkLine{3, false},
                       "muxout 3"}),
    caseName);

// This text can't be a row of the table above, since it doesn't come back unchanged. The '!' is
// accepted before the name as well as before the number, and muxout may precede the other lines,
// but the written form puts the '!' on the number and muxout last.
TEST(MuxoutInput, MayComeAnywhereAmongTheLines)
{
    const LinkChoice choice = parseLinkChoice("ftdi:!muxout=7,strobe=0,d0=1,d5=2");
    EXPECT_EQ(choice.muxout, (LinkLine{7, true}));
    EXPECT_EQ(linkChoiceText(choice), "ftdi:strobe=0,d0=1,d5=2,muxout=!7");
}

struct BadMuxoutCase {
    const char* name;
    std::string text;
    // Has to be the start of the reason, as the test looks for it directly after "is not a link:
    // ". It may stop early, so a case needs no more than the words that tell its problem from the
    // others.
    std::string problem; // in the message
};

class RefusesMuxoutInput : public testing::TestWithParam<BadMuxoutCase> {};

// Parsing must throw LinkChoiceError, and the message must do three things: quote the whole text,
// give the reason and offer an example. Another type of exception isn't caught here and fails the
// test.
TEST_P(RefusesMuxoutInput, SayingWhy)
{
    const BadMuxoutCase& c = GetParam();
    try {
        parseLinkChoice(c.text);
        FAIL() << "accepted " << c.text;
    } catch (const LinkChoiceError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("'" + c.text + "' is not a link: " + c.problem), std::string::npos)
            << message;
        EXPECT_NE(message.find("for example"), std::string::npos) << message;
    }
}

// The clash check compares line numbers without the inversion, so "!22" still collides with d5 on
// 22. FTDI pins run from 0 to 7, which makes 8 the first number refused. The parallel port refuses
// "10" even though that is the number "ack" is stored as: only names are taken there. The two '!'
// of "!muxout=!ack" are refused rather than cancelling out.
INSTANTIATE_TEST_SUITE_P(
    Texts, RefusesMuxoutInput,
    testing::Values(
        BadMuxoutCase{"ParportPinItHasNot", "parport:muxout=strobe2",
                      "the parallel port has no status pin 'strobe2': the parallel port reads "
                      "MUXOUT on a status pin: ack, busy, paper-out, select or error"},
        BadMuxoutCase{"ParportPinNumber", "parport:muxout=10",
                      "the parallel port has no status pin '10'"},
        BadMuxoutCase{"ParportOutput", "parport:muxout=d0",
                      "d0 is an output that carries a wire to the board"},
        BadMuxoutCase{"ParportNoPin", "parport:muxout=", "muxout needs a pin"},
        BadMuxoutCase{"ParportTwoInversions", "parport:!muxout=!ack",
                      "the line muxout has two '!'"},
        BadMuxoutCase{"ParportOtherOption", "parport:0x378", "parport takes nothing after it"},
        BadMuxoutCase{"GpioOnStrobe", "gpio:0:strobe=17,d0=27,d5=22,muxout=17",
                      "strobe and muxout are both on 17: each needs a line of its own"},
        BadMuxoutCase{"GpioOnD5", "gpio:0:strobe=17,d0=27,d5=22,muxout=!22",
                      "d5 and muxout are both on 22"},
        BadMuxoutCase{"FtdiOnD0", "ftdi:strobe=0,d0=1,d5=2,muxout=1",
                      "d0 and muxout are both on 1"},
        BadMuxoutCase{"FtdiPinItHasNot", "ftdi:strobe=0,d0=1,d5=2,muxout=8",
                      "the line muxout needs a number from 0 to 7, not '8'"},
        BadMuxoutCase{"GivenTwice", "gpio:0:strobe=1,d0=2,d5=3,muxout=4,muxout=5",
                      "the line muxout is given twice"},
        BadMuxoutCase{"VirtualHasItsOwn", "virtual:muxout=ack", "virtual takes nothing after it"}),
    caseName);

// Each of these four kinds must have the readsMuxout flag set in its table row, and the help text
// must show how the input is written. A kind that gains or loses the input needs its row and this
// list changed together.
TEST(MuxoutInput, IsACapabilityOfTheRowsThatReadIt)
{
    for (const char* name : {"parport", "virtual", "gpio", "ftdi"}) {
        const LinkKind* row = LinkTable::find(name);
        // Stops the test here on a missing row, as the next check dereferences the pointer.
        ASSERT_NE(row, nullptr) << name;
        EXPECT_TRUE(row->readsMuxout) << name;
    }
    EXPECT_NE(LinkTable::help().find("muxout=N"), std::string::npos);
}

// ---- The parallel port's status pins ----

// A port whose status register reads as the test sets it; the other registers as written.
class StatusPort : public PortLink {
public:
    std::uint8_t status = 0;
    // Every address read, in order, so that a test can tell a single status read from repeated
    // reads or reads of other registers.
    std::vector<std::int32_t> reads;

    std::uint8_t readByte(std::int32_t address) override
    {
        reads.push_back(address);
        // Only base + 1 gives the played value. A link that read the data or control register by
        // mistake would get 0 and also leave the wrong address in `reads`.
        return address == lpt1Address + WireMap::statusOffset ? status : 0;
    }
    void writeByte(std::int32_t, std::uint8_t) override {}
    void pause(int) override {}
};

struct StatusPinCase {
    const char* name;
    std::string text;
    std::uint8_t status; // the status register
    // The level after both inversions have been applied: the port's own on Busy, and the one that
    // a '!' in the text asks for.
    bool muxout;         // the level read
};

class ReadsMuxoutOnStatusPin : public testing::TestWithParam<StatusPinCase> {};

// Goes the whole way from text to level: the text is parsed, the link is made on the fake port,
// and one readMuxout call must cause exactly one register read, at base + 1.
TEST_P(ReadsMuxoutOnStatusPin, ThroughTheStatusRegister)
{
    const StatusPinCase& c = GetParam();
    auto port = std::make_unique<StatusPort>();
    // Taken before the factory below moves the pointer away, because `port` is null afterwards. It
    // stays usable while `made` keeps the port alive.
    StatusPort& status = *port;
    status.status = c.status;
    LinkSystems systems;
    // Moves the port out of the local variable, so it can serve one call only; a second call would
    // hand over a null pointer.
    systems.parport = [&port] { return std::move(port); };
    MadeLink made = makeBoardLink(parseLinkChoice(c.text), lpt1Address, systems);
    EXPECT_EQ(made.link->readMuxout(lpt1Address), std::optional<bool>(c.muxout));
    EXPECT_EQ(status.reads, (std::vector<std::int32_t>{lpt1Address + 1}));
}

// Each pin has a bit of its own: ack 0x40, busy 0x80, paper-out 0x20, select 0x10, error 0x08. The
// values 0xBF and 0xEF are the complements of 0x40 and 0x10: every other bit is set, so a wrong
// mask would read high where low is expected. For "!error" the bit 0x08 is set, the pin is high,
// and the '!' turns the result to false.
INSTANTIATE_TEST_SUITE_P(
    Pins, ReadsMuxoutOnStatusPin,
    testing::Values(StatusPinCase{"AckHigh", "parport:muxout=ack", 0x40, true},
                    StatusPinCase{"AckLowWithTheOthersHigh", "parport:muxout=ack", 0xBF, false},
                    // The port inverts Busy: its bit is 1 while the pin is low.
                    StatusPinCase{"BusyBitSetIsPinLow", "parport:muxout=busy", 0x80, false},
                    StatusPinCase{"BusyBitClearIsPinHigh", "parport:muxout=busy", 0x00, true},
                    StatusPinCase{"PaperOut", "parport:muxout=paper-out", 0x20, true},
                    StatusPinCase{"Select", "parport:muxout=select", 0x10, true},
                    StatusPinCase{"Error", "parport:muxout=error", 0x08, true},
                    StatusPinCase{"ErrorInverted", "parport:muxout=!error", 0x08, false},
                    StatusPinCase{"SelectNotOnOtherBits", "parport:muxout=select", 0xEF, false}),
    caseName);

// No input gives an empty optional, not false, so a caller can tell "not wired" from "low". The
// port must not be touched to find that out.
TEST(MuxoutInput, AParportWithoutItReadsNothing)
{
    StatusPort port;
    PortAddressLink link(port);
    EXPECT_EQ(link.readMuxout(lpt1Address), std::nullopt);
    EXPECT_TRUE(port.reads.empty());
}

// ---- GPIO ----

const char* const gpioText = "gpio:gpiochip0:strobe=17,d0=27,d5=22,muxout=!30";

// The text says "!30", so a played level of 1 must read as false and 0 as true. The second read
// has to ask the line again; a level remembered from the first would fail here.
TEST(MuxoutInput, OnGpioIsALineRequestedAsAnInputAndReadAsPlayed)
{
    auto system = std::make_shared<FakeGpioSystem>();
    FakeGpioChipState& chip = system->addChip("pinctrl", 54);
    int level = 1;
    // Captures the variable by reference, so a later change of `level` is what the next read sees.
    chip.input = [&level] { return level; };
    LinkSystems systems;
    systems.gpio = system;
    MadeLink made = makeBoardLink(parseLinkChoice(gpioText), lpt1Address, systems);

    EXPECT_EQ(made.link->readMuxout(lpt1Address), std::optional<bool>(false)) << "inverted";
    level = 0;
    EXPECT_EQ(made.link->readMuxout(lpt1Address), std::optional<bool>(true));
    EXPECT_EQ(chip.inputOffset, 30u);
    EXPECT_EQ(chip.requestedOffsets, (std::vector<unsigned>{17, 27, 22})) << "outputs only";
}

struct GpioMuxoutFailure {
    const char* name;
    unsigned lines;
    // Lines already taken, by number, with the name of whoever holds them.
    std::map<unsigned, std::string> consumers;
    // The errno with which the request for the input fails; 0 lets it succeed.
    int inputRequestError;
    int readError; // the errno a read gives; 0: it reads
    std::string saying;
};

class GpioMuxoutFails : public testing::TestWithParam<GpioMuxoutFailure> {};

// The link is made outside the try block, so a chip or line that can't be used must not be
// reported until readMuxout needs it. A PortError thrown while making the link would fail the
// test.
TEST_P(GpioMuxoutFails, SayingWhatToDo)
{
    const GpioMuxoutFailure& c = GetParam();
    auto system = std::make_shared<FakeGpioSystem>();
    FakeGpioChipState& chip = system->addChip("pinctrl", c.lines);
    chip.consumers = c.consumers;
    chip.inputRequestError = c.inputRequestError;
    const int readError = c.readError;
    // The fake's input gives a level or a negative errno. With readError 0 this is 0, a plain low
    // level; with ENODEV it is -ENODEV, a failed read.
    chip.input = [readError] { return -readError; };
    LinkSystems systems;
    systems.gpio = system;
    MadeLink made = makeBoardLink(parseLinkChoice(gpioText), lpt1Address, systems);
    try {
        made.link->readMuxout(lpt1Address);
        FAIL() << "no PortError";
    } catch (const PortError& error) {
        EXPECT_NE(std::string(error.what()).find(c.saying), std::string::npos) << error.what();
    }
}

// The cases fail at successive steps: the line doesn't exist, it is held by another user, the
// request is refused, the read fails. Each sets up only its own fault, so the message shows which
// step reported it. The line is named by number in all four.
INSTANTIATE_TEST_SUITE_P(
    Failures, GpioMuxoutFails,
    testing::Values(
        GpioMuxoutFailure{"LineTheChipHasNot", 30, {}, 0, 0, "there is no line 30 for muxout"},
        GpioMuxoutFailure{"LineInUse",
                          54,
                          {{30, "sysfs"}},
                          0,
                          0,
                          "Line 30 (muxout) of gpiochip0 [pinctrl] is in use by \"sysfs\""},
        GpioMuxoutFailure{"RequestRefused",
                          54,
                          {},
                          EIO,
                          0,
                          "Can't take line 30 of gpiochip0 [pinctrl] as the MUXOUT input"},
        GpioMuxoutFailure{"ReadFails",
                          54,
                          {},
                          0,
                          ENODEV,
                          "Reading line 30 (muxout) of gpiochip0 [pinctrl] failed"}),
    caseName);

// ---- FTDI ----

TEST(MuxoutInput, OnFtdiIsAnInputPinReadWithThePinRead)
{
    auto system = std::make_shared<FakeFtdiSystem>();
    FakeFtdiState& device = system->addDevice({0x0403, 0x6001}, "A1");
    // Bit 3 alone is set, the bit of muxout=3. The later value 0xF7 is its complement, so a link
    // that looked at any other bit would get both answers wrong.
    std::uint8_t pins = 0x08;
    device.pins = [&pins] { return std::optional<std::uint8_t>(pins); };
    LinkSystems systems;
    systems.ftdi = system;
    MadeLink made =
        makeBoardLink(parseLinkChoice("ftdi:strobe=0,d0=1,d5=2,muxout=3"), lpt1Address, systems);

    EXPECT_EQ(made.link->readMuxout(lpt1Address), std::optional<bool>(true));
    pins = 0xF7;
    EXPECT_EQ(made.link->readMuxout(lpt1Address), std::optional<bool>(false));
    // Bits 0, 1 and 2 are the outputs strobe, d0 and d5, together 0x07. Bit 3 stays clear; setting
    // it would make the device drive the pin that the chip's MUXOUT drives.
    EXPECT_EQ(device.bitbangMask, std::optional<std::uint8_t>(0x07)) << "muxout stays an input";
}

// A failed read must surface as a PortError. Returning false would pass for a low level, and an
// empty optional would pass for a link without the input.
TEST(MuxoutInput, AnFtdiPinReadThatFailsSaysSo)
{
    auto system = std::make_shared<FakeFtdiSystem>();
    FakeFtdiState& device = system->addDevice({0x0403, 0x6001}, "A1");
    // An empty optional is how the fake plays a pin read that failed, as opposed to pins that are
    // all low, which would be 0x00.
    device.pins = [] { return std::optional<std::uint8_t>(); };
    LinkSystems systems;
    systems.ftdi = system;
    MadeLink made =
        makeBoardLink(parseLinkChoice("ftdi:strobe=0,d0=1,d5=2,muxout=3"), lpt1Address, systems);
    try {
        made.link->readMuxout(lpt1Address);
        FAIL() << "no PortError";
    } catch (const PortError& error) {
        EXPECT_NE(std::string(error.what())
                      .find("Reading the muxout pin 3 of the FTDI device "
                            "0403:6001"),
                  std::string::npos)
            << error.what();
        // The cause of the failure must be in the message as well, beside the pin and the device.
        EXPECT_NE(std::string(error.what()).find("usb bulk read failed."), std::string::npos);
    }
}

// The three output lines are given but muxout isn't. Neither making the link nor asking for MUXOUT
// may open the chip, so the outputs aren't claimed by a mere question.
TEST(MuxoutInput, LinesWithoutItReadNothing)
{
    auto gpio = std::make_shared<FakeGpioSystem>();
    FakeGpioChipState& chip = gpio->addChip("pinctrl", 54);
    LinkSystems systems;
    systems.gpio = gpio;
    MadeLink made =
        makeBoardLink(parseLinkChoice("gpio:0:strobe=1,d0=2,d5=3"), lpt1Address, systems);
    EXPECT_EQ(made.link->readMuxout(lpt1Address), std::nullopt);
    EXPECT_EQ(chip.opens, 0) << "nothing is taken to read nothing";
}

// ---- The virtual board ----

struct VirtualMuxoutCase {
    const Chips::ChipRow* chip;
    const char* name;
    const char* field;
    // The choice as chooseField takes it: its name or, as in one of the cases, its number.
    const char* value;
    std::string bCounter; // empty: the plan's
    std::string rCounter; // empty: the plan's
    bool muxout;
};

class VirtualBoardMuxout : public testing::TestWithParam<VirtualMuxoutCase> {};

// Sets the field through the same words a real board would get. The plan's start fields are
// changed first, then built into latch words and shifted bit by bit through ShiftDriver, so the
// board has to work out the pin's level from the bits alone.
TEST_P(VirtualBoardMuxout, FollowsItsMuxoutField)
{
    const VirtualMuxoutCase& c = GetParam();
    SynthFields fields = c.chip->startFields();
    Chips::addChoice(fields.registerFields, Chips::chooseField(*c.chip, c.field, c.value));
    if (!c.bCounter.empty())
        fields.bCounter = c.bCounter;
    if (!c.rCounter.empty())
        fields.rCounter = c.rCounter;
    // Built after the overrides, since changes to `fields` don't reach words that already exist.
    const Latches words = c.chip->build(fields);

    LinkSystems systems;
    // A sleeper that returns at once, so that pauses cost the test no time.
    systems.boardSleeper = [](int) {};
    MadeLink made = makeBoardLink(parseLinkChoice("virtual"), lpt1Address, std::move(systems));
    // Comes before the first word, since the same pin is governed by different fields on different
    // chips: "Muxout control" on one, "Fo/LD" on the other.
    made.virtualBoard->setChip(c.chip);
    ShiftDriver driver(*made.link, lpt1Address, 0);
    for (const std::string& word : {words.initLatch, words.referenceLatch, words.nLatch})
        driver.shiftLatch(word);
    EXPECT_EQ(made.link->readMuxout(lpt1Address), std::optional<bool>(c.muxout));
}

// Lock detect is worked out from the counters, not simply shown as high. With the plan's counters
// it reads true; a B counter of 2 is too small and reads false on both chips. R = 16383 divides
// the reference much further while the N side stays as planned, so the frequency asked for drops
// and the lock is lost.
INSTANTIATE_TEST_SUITE_P(
    Fields, VirtualBoardMuxout,
    testing::Values(
        VirtualMuxoutCase{&ADF4110_1_2_3::adf4113, "Dvdd", "Muxout control", "DVDD", "", "", true},
        VirtualMuxoutCase{&ADF4110_1_2_3::adf4113, "Dgnd", "Muxout control", "DGND", "", "", false},
        VirtualMuxoutCase{&ADF4110_1_2_3::adf4113, "ThreeStateIsPulledDown", "Muxout control",
                          "three-state output", "", "", false},
        VirtualMuxoutCase{&ADF4110_1_2_3::adf4113, "LockDetectLocked", "Muxout control",
                          "digital lock detect", "", "", true},
        VirtualMuxoutCase{&ADF4110_1_2_3::adf4113, "LockDetectBTooSmall", "Muxout control",
                          "digital lock detect", "2", "", false},
        VirtualMuxoutCase{&ADF4110_1_2_3::adf4113, "LockDetectBelowTheInputRange", "Muxout control",
                          "digital lock detect", "", "16383", false},
        VirtualMuxoutCase{&ADF4110_1_2_3::adf4113, "OpenDrainLockDetect", "Muxout control", "5", "",
                          "", true},
        VirtualMuxoutCase{&LMX2326::lmx2326, "LmxActiveHigh", "Fo/LD", "active high", "", "", true},
        VirtualMuxoutCase{&LMX2326::lmx2326, "LmxActiveLow", "Fo/LD", "active low", "", "", false},
        VirtualMuxoutCase{&LMX2326::lmx2326, "LmxLockDetect", "Fo/LD", "digital lock detect", "",
                          "", true},
        VirtualMuxoutCase{&LMX2326::lmx2326, "LmxLockDetectBTooSmall", "Fo/LD",
                          "digital lock detect", "2", "", false}),
    caseName);

// A divider output is shown as a level that flips with each call of muxout(), so asking for the
// level changes the next answer. Code that reads it twice and expects the same level would be
// wrong for this choice.
TEST(VirtualBoardMuxoutPin, ShowsTheDividersAsTogglingAndTheSerialDataAsTheLastBit)
{
    VirtualBoard board(lpt1Address, [](int) {});
    board.setChip(&ADF4110_1_2_3::adf4113);
    SynthFields fields = ADF4110_1_2_3::adf4113.startFields();
    Chips::addChoice(
        fields.registerFields,
        Chips::chooseField(ADF4110_1_2_3::adf4113, "Muxout control", "N divider output"));
    ShiftDriver(board, lpt1Address, 0).shiftLatch(ADF4110_1_2_3::adf4113.build(fields).initLatch);
    // Kept in a variable because the starting level isn't fixed by the test: only the sequence
    // first, not first, first is checked.
    const bool first = board.muxout();
    EXPECT_NE(board.muxout(), first);
    EXPECT_EQ(board.muxout(), first);

    Chips::addChoice(
        fields.registerFields,
        Chips::chooseField(ADF4110_1_2_3::adf4113, "Muxout control", "serial data output"));
    const std::string word = ADF4110_1_2_3::adf4113.build(fields).initLatch;
    ShiftDriver(board, lpt1Address, 0).shiftLatch(word);
    // The word goes out from its first character to its last, so the level left on the pin is that
    // of the final character.
    EXPECT_EQ(board.muxout(), word.back() == '1');
    // The reference latch ends in 0 0 (its control bits): the last data bit is 0.
    ShiftDriver(board, lpt1Address, 0)
        .shiftLatch(ADF4110_1_2_3::adf4113.build(fields).referenceLatch);
    EXPECT_FALSE(board.muxout());
    EXPECT_EQ(board.readByte(lpt1Address + 1), 0x00);
    // The muxout() calls and the status read above must leave this count at 1.
    EXPECT_EQ(board.lastWordReads(), 1) << "reading MUXOUT is no read of a word";
}

} // namespace
