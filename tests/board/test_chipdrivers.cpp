#include "board/PortError.h"
#include "board/PortWires.h"
#include "chips/ChipDrivers.h"
#include "support/CaseName.h"
#include "support/DecodeWords.h"
#include "support/RecordingLink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Event = RecordingLink::Event;
using Kind = Event::Kind;

constexpr std::int32_t base = 0x378;
constexpr std::int32_t data = base;
constexpr std::int32_t control = base + 2;

// A recording written compactly: "R" a read of the data register, "D21" a write of 0x21 to
// the data register, "C01" a write to the control register, "P" a pause of 10 ms.
std::string notation(const std::vector<Event>& events)
{
    std::ostringstream out;
    for (const Event& e : events) {
        if (out.tellp() > 0)
            out << ' ';
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", e.value);
        switch (e.kind) {
        case Kind::Read:
            out << (e.address == data ? "R" : "R?" + std::to_string(e.address));
            break;
        case Kind::Write:
            out << (e.address == data ? "D" : e.address == control ? "C" : "W?") << hex;
            break;
        case Kind::Pause:
            out << (e.milliseconds == 10 ? "P" : "P?" + std::to_string(e.milliseconds));
            break;
        }
    }
    return out.str();
}

// ---- one word ----

struct ShiftCase {
    const char* name;
    std::string word;
    std::uint8_t readValue;
    std::string sequence;
};

class ShiftLatchTest : public testing::TestWithParam<ShiftCase> {};

TEST_P(ShiftLatchTest, PerformsTheExactSequence)
{
    const ShiftCase& c = GetParam();
    RecordingLink link;
    link.readValue = c.readValue;
    ShiftDriver driver(link, base);
    driver.shiftLatch(c.word);
    EXPECT_EQ(notation(link.events()), c.sequence);
}

INSTANTIATE_TEST_SUITE_P(
    Words, ShiftLatchTest,
    testing::Values(
        ShiftCase{"OneBitOnIdlePort", "1", 0x00, "R C00 D20 D21 P C01 C00 P D01 C01"},
        ShiftCase{"EmptyWordFramesOnly", "", 0x00, "R C00 D20 D00 C01"},
        ShiftCase{"EmptyWordKeepsHighDataBit", "", 0x01, "R C00 D21 D00 C01"},
        // 0xA5: bit 0 kept, every other bit but the framing bit cleared.
        ShiftCase{"DataBitKeptFromA5", "0", 0xA5, "R C00 D21 D20 P C01 C00 P D00 C01"},
        ShiftCase{"EvenReadValueOpensLow", "1", 0xFE, "R C00 D20 D21 P C01 C00 P D01 C01"},
        ShiftCase{"TwoBitsMostSignificantFirst", "10", 0x00,
                  "R C00 D20 D21 P C01 C00 P D20 P C01 C00 P D00 C01"},
        // Characters other than '0' and '1' are not bits: skipped, nothing on the port.
        ShiftCase{"OtherCharactersSkipped", "1 x", 0x00, "R C00 D20 D21 P C01 C00 P D01 C01"},
        ShiftCase{"NoBitsAtAllFramesOnly", "ab", 0x01, "R C00 D21 D00 C01"}),
    caseName);

// The pause on each side of a clock pulse is the driver's setting; 0 (or less) asks the link
// for no pause at all, and the port operations stay the same.
struct PauseCase {
    const char* name;
    int pauseMilliseconds;
    std::string sequence;
};

class ShiftPauseTest : public testing::TestWithParam<PauseCase> {};

TEST_P(ShiftPauseTest, PausesAsSet)
{
    const PauseCase& c = GetParam();
    RecordingLink link;
    ShiftDriver(link, base, c.pauseMilliseconds).shiftLatch("10");
    EXPECT_EQ(notation(link.events()), c.sequence);

    // The latch drivers pass it on.
    RecordingLink latchLink;
    TADF4110(latchLink, base, {}, c.pauseMilliseconds).sendLatches({}, {}, "10");
    EXPECT_EQ(notation(latchLink.events()), c.sequence);
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, ShiftPauseTest,
    testing::Values(PauseCase{"DefaultTen", ShiftDriver::defaultPauseMilliseconds,
                              "R C00 D20 D21 P C01 C00 P D20 P C01 C00 P D00 C01"},
                    PauseCase{"Three", 3,
                              "R C00 D20 D21 P?3 C01 C00 P?3 D20 P?3 C01 C00 P?3 D00 C01"},
                    PauseCase{"ZeroAsksForNone", 0, "R C00 D20 D21 C01 C00 D20 C01 C00 D00 C01"},
                    PauseCase{"NegativeIsNone", -5, "R C00 D20 D21 C01 C00 D20 C01 C00 D00 C01"}),
    caseName);

TEST(ShiftLatch, TwentyFourBitWordCountsAndValues)
{
    const std::string word = "000101001011110100100101";
    RecordingLink link;
    link.readValue = 0x01;
    ShiftDriver(link, base).shiftLatch(word);

    std::size_t reads = 0, writes = 0, pauses = 0;
    for (const Event& e : link.events()) {
        reads += e.kind == Kind::Read;
        writes += e.kind == Kind::Write;
        pauses += e.kind == Kind::Pause;
        if (e.kind == Kind::Pause) {
            EXPECT_EQ(e.milliseconds, 10);
        } else if (e.kind == Kind::Write && e.address == control) {
            EXPECT_TRUE(e.value == 0x00 || e.value == 0x01) << int(e.value);
        } else if (e.kind == Kind::Write && e.address == data) {
            EXPECT_TRUE(e.value == 0x20 || e.value == 0x21 || e.value == 0x00 || e.value == 0x01)
                << int(e.value);
        }
        EXPECT_TRUE(e.kind == Kind::Pause || e.address == data || e.address == control);
    }
    EXPECT_EQ(reads, 1u);
    EXPECT_EQ(writes, 3 * word.size() + 4);
    EXPECT_EQ(pauses, 2 * word.size());
    EXPECT_EQ(decodeWords(link.events(), base), std::vector<std::string>{word});
    // The data register ends on the last bit with the framing bit down; the clock stays up.
    const auto& events = link.events();
    EXPECT_EQ(notation({events.end() - 2, events.end()}), "D01 C01");
}

TEST(PortWires, AddressesFromTheBase)
{
    RecordingLink link;
    const PortWires lpt2(link, 0x278);
    EXPECT_EQ(lpt2.dataPort, 0x278);
    EXPECT_EQ(lpt2.controlPort, 0x27A);
    const ShiftDriver driver(link, 0x278);
    EXPECT_TRUE(link.events().empty()); // creating wires or a driver touches no port
    // The highest address wraps instead of overflowing.
    const PortWires top(link, INT32_MAX);
    EXPECT_EQ(top.controlPort, INT32_MIN + 1);
}

// ---- three latches ----

struct LatchCase {
    const char* name;
    std::string first, second, third;
    std::vector<std::string> sent; // and logged, in this order
};

class SendLatchesTest : public testing::TestWithParam<LatchCase> {};

TEST_P(SendLatchesTest, SendsAndLogsTheNonEmptyWords)
{
    const LatchCase& c = GetParam();
    RecordingLink link;
    std::vector<std::string> log;
    TADF4110 driver(link, base, [&](const std::string& line) { log.push_back(line); });
    driver.sendLatches(c.first, c.second, c.third);
    EXPECT_EQ(decodeWords(link.events(), base), c.sent);
    EXPECT_EQ(log, c.sent);
}

INSTANTIATE_TEST_SUITE_P(
    Latches, SendLatchesTest,
    testing::Values(LatchCase{"AllThree", "011", "100", "0101", {"011", "100", "0101"}},
                    LatchCase{"OnlyTheThird", "", "", "0101", {"0101"}},
                    LatchCase{"SecondEmpty", "011", "", "0101", {"011", "0101"}},
                    LatchCase{"NoneSendsNothing", "", "", "", {}}),
    caseName);

TEST(SendLatches, LogsEachWordOnlyAfterItsLastWrite)
{
    RecordingLink link;
    std::vector<std::size_t> eventsWhenLogged;
    TLMX2326 driver(link, base, [&](const std::string&) {
        eventsWhenLogged.push_back(link.events().size());
        EXPECT_EQ(notation({link.events().back()}), "C01");
    });
    driver.sendLatches("11", "", "101");
    // 1 read, 3n + 4 writes and 2n pauses per word: 15 events for 2 bits, 20 for 3.
    EXPECT_EQ(eventsWhenLogged, (std::vector<std::size_t>{15, 15 + 20}));
}

// ---- custom words ----

TEST(SendCustomRegisters, SendsEachNonEmptyWordOnceInOrder)
{
    RecordingLink link;
    TCUSYNTH driver(link, base);
    driver.sendCustomRegisters({"101", "", "0011"});
    EXPECT_EQ(decodeWords(link.events(), base), (std::vector<std::string>{"101", "0011"}));
}

// ---- a port fault in the middle ----

struct FaultCase {
    const char* name;
    std::size_t failingWrite; // 0-based over the whole send
    std::vector<std::string> logged;
    std::vector<std::string> latched; // what the chip took in before the fault
};

class PortFaultTest : public testing::TestWithParam<FaultCase> {};

// Three 3-bit words: 13 writes each, so writes 0-12 belong to the first word, 13-25 to the
// second, 26-38 to the third.
TEST_P(PortFaultTest, PropagatesAndKeepsWhatWasSent)
{
    const FaultCase& c = GetParam();
    RecordingLink link;
    link.failOnWrite(c.failingWrite, "the port is gone");
    std::vector<std::string> log;
    TADF4110 driver(link, base, [&](const std::string& line) { log.push_back(line); });
    try {
        driver.sendLatches("011", "100", "111");
        FAIL() << "the fault didn't propagate";
    } catch (const PortError& error) {
        EXPECT_STREQ(error.what(), "the port is gone");
    }
    EXPECT_EQ(log, c.logged);
    EXPECT_EQ(decodeWords(link.events(), base), c.latched);
    std::size_t writes = 0;
    for (const Event& e : link.events())
        writes += e.kind == Kind::Write;
    EXPECT_EQ(writes, c.failingWrite); // nothing after the fault reached the port
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PortFaultTest,
    testing::Values(FaultCase{"FirstWrite", 0, {}, {}},
                    FaultCase{"MiddleOfSecondWord", 18, {"011"}, {"011"}},
                    // The framing fell before the fault, so the chip has the word, but the
                    // driver never finished it and so didn't log it.
                    FaultCase{"ClosingWriteOfSecondWord", 25, {"011"}, {"011", "100"}},
                    FaultCase{"OpeningOfThirdWord", 26, {"011", "100"}, {"011", "100"}}),
    caseName);

TEST(SendCustomRegisters, FaultStopsTheRemainingWords)
{
    RecordingLink link;
    link.failOnWrite(13 + 2, "the port is gone"); // inside the second 3-bit word
    TCUSYNTH driver(link, base);
    EXPECT_THROW(driver.sendCustomRegisters({"101", "010", "111"}), PortError);
    EXPECT_EQ(decodeWords(link.events(), base), std::vector<std::string>{"101"});
}

} // namespace
