// The virtual demo board: what the chip drivers send reaches it as words, decoded into the
// chip's registers, with the frequencies a real chip would give.

#include "board/PortBits.h"
#include "board/PortError.h"
#include "chips/ADF4110_1_2_3.h"
#include "chips/ChipDrivers.h"
#include "chips/FrequencyPlan.h"
#include "chips/LMX2326.h"
#include "convert/PortIO.h"
#include "sim/RegisterDecode.h"
#include "sim/VirtualBoard.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace RegisterDecode;

constexpr std::int32_t base = 0x378;

// A latch word of `bits` characters with the value `hex`, as the datasheets write them.
std::string word(std::uint32_t hex, int bits)
{
    return PortIO::intToBin(static_cast<std::int32_t>(hex), bits - 1);
}

// ---------------------------------------------------------------------------------------------
// The board on the port link

class VirtualBoardTest : public testing::Test {
protected:
    int slept = 0;
    VirtualBoard board{base, [this](int ms) { slept += ms; }};
    std::vector<std::string> log;
    TADF4110 adf{board, base, [this](const std::string& line) { log.push_back(line); }};
};

TEST_F(VirtualBoardTest, AdfDefaultsArriveAsTheChipWouldMakeThem)
{
    SynthFields fields; // 10 MHz reference, 50 kHz spacing, 750 MHz, prescaler 16
    ADF4110_1_2_3::calcFromFrequency(fields);
    ASSERT_EQ(fields.rCounter, "200");
    ASSERT_EQ(fields.bCounter, "937");
    ASSERT_EQ(fields.aCounter, "8");
    const Latches latches = ADF4110_1_2_3::buildADF4110Latches(fields);

    adf.sendLatches(latches.initLatch, latches.referenceLatch, latches.nLatch);

    EXPECT_EQ(board.words(), (std::vector<std::string>{latches.initLatch, latches.referenceLatch,
                                                       latches.nLatch}));
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(slept, 3 * 24 * 20); // the board really waits out every pause
    const Synthesis s = board.synthesis();
    EXPECT_EQ(s.R, 200u);
    EXPECT_EQ(s.B, 937u);
    EXPECT_EQ(s.A, 8u);
    EXPECT_EQ(s.P, 16u);
    EXPECT_EQ(s.N, 15000);
    ASSERT_TRUE(s.outputMHz);
    EXPECT_EQ(FrequencyPlan::formatFrequency(*s.outputMHz), "750.000");
    EXPECT_DOUBLE_EQ(*s.phaseDetectorMHz, 0.05);
    EXPECT_TRUE(s.warnings.empty());

    // "Update Freq": the N counter latch alone moves the output, the other registers stay.
    fields.output = "760";
    ADF4110_1_2_3::calcFromFrequency(fields);
    adf.sendLatches("", "", ADF4110_1_2_3::buildADF4110Latches(fields).nLatch);
    EXPECT_EQ(board.words().size(), 4u);
    EXPECT_EQ(FrequencyPlan::formatFrequency(*board.synthesis().outputMHz), "760.000");
    EXPECT_EQ(board.registers().function->word, latches.initLatch);
}

TEST_F(VirtualBoardTest, LmxUsesItsFixedPrescaler)
{
    SynthFields fields;
    fields.prescaler = "32";
    fields.fastlock = true;
    fields.fastlockCount = "63";
    LMX2326::calcFromFrequency(fields);
    const Latches latches = LMX2326::buildLMX2326Latches(fields);
    TLMX2326 lmx(board, base, [](const std::string&) {});

    lmx.sendLatches(latches.initLatch, latches.referenceLatch, latches.nLatch);

    const Synthesis s = board.synthesis();
    EXPECT_EQ(chipName(board.registers().chip), "LMX2326");
    EXPECT_EQ(s.N, 15000);
    EXPECT_EQ(FrequencyPlan::formatFrequency(*s.outputMHz), "750.000");
    EXPECT_EQ(board.registers().nCounter->value("Fastlock (GO bit)"), 1u);
}

TEST_F(VirtualBoardTest, CustomWordsOfAnyLengthAreKept)
{
    TCUSYNTH custom(board, base);
    custom.sendCustomRegisters({"10110", word(0x0007D0, 24), std::string(40, '1')});

    EXPECT_EQ(board.words(),
              (std::vector<std::string>{"10110", word(0x0007D0, 24), std::string(40, '1')}));
    EXPECT_EQ(chipName(board.registers().chip), "ADF4110 family");
    EXPECT_EQ(board.registers().reference->value("R counter"), 500u);
    EXPECT_FALSE(board.registers().function);
}

TEST_F(VirtualBoardTest, TellsTheListenerOfEachWord)
{
    std::vector<std::string> heard;
    board.setWordListener([&](const std::string& w) {
        heard.push_back(w);
        EXPECT_EQ(board.words().back(), w); // already kept when the listener runs
    });
    adf.sendLatches("101", "", "0011");

    EXPECT_EQ(heard, (std::vector<std::string>{"101", "0011"}));
}

TEST_F(VirtualBoardTest, RegistersReadBackTheLastByteWritten)
{
    EXPECT_EQ(board.readByte(base), 0x00);
    board.writeByte(base, 0x21);
    board.writeByte(base + 2, 0x01);
    board.writeByte(base + 1, 0xFF); // the status register takes no writes

    EXPECT_EQ(board.readByte(base), 0x21);
    EXPECT_EQ(board.readByte(base + 2), 0x01);
    EXPECT_EQ(board.readByte(base + 1), 0x00);
    EXPECT_EQ(PortIO::readPortBits(board, base), "000100001");
}

TEST_F(VirtualBoardTest, OtherAddressesHaveNoPort)
{
    try {
        board.writeByte(0x278, 0x20);
        FAIL() << "no PortError";
    } catch (const PortError& e) {
        EXPECT_STREQ(e.what(), "There is no parallel port at address 0x278: the virtual demo "
                               "board is on the port at 0x378.");
    }
    EXPECT_THROW(board.readByte(base + 3), PortError);
    EXPECT_THROW(ShiftDriver(board, 0x3BC).shiftLatch("1"), PortError);
    EXPECT_TRUE(board.words().empty());
}

// On a port at the top of the 32-bit range only the data register exists: base + 1 and
// base + 2 wrap to addresses that are no part of it, and the arithmetic overflows nothing.
TEST(VirtualBoardAddresses, PortAtTheHighestBaseHasOnlyItsDataRegister)
{
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    VirtualBoard board(highest, [](int) {});
    board.writeByte(highest, 0x21);
    EXPECT_EQ(board.readByte(highest), 0x21);
    for (const std::int32_t address : {lowest, lowest + 1, highest - 1}) {
        EXPECT_THROW(board.readByte(address), PortError) << address;
        EXPECT_THROW(board.writeByte(address, 0x01), PortError) << address;
    }
    try {
        ShiftDriver(board, highest).shiftLatch("1");
        FAIL() << "no PortError";
    } catch (const PortError& e) {
        EXPECT_STREQ(e.what(), "There is no parallel port at address 0x80000001: the virtual "
                               "demo board is on the port at 0x7FFFFFFF.");
    }
    EXPECT_TRUE(board.words().empty());
}

TEST(VirtualBoardPause, SleepsWhenNoSleeperIsGiven)
{
    VirtualBoard board;
    const auto start = std::chrono::steady_clock::now();
    board.pause(15);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));
}

TEST_F(VirtualBoardTest, WaveformOfTheLastWordRunsFromTheLevelsBeforeItToItsClosing)
{
    EXPECT_TRUE(board.lastWaveform().empty());
    ShiftDriver driver(board, base);
    driver.shiftLatch("1");

    // clk, data, le, pause before: control 0x00, data 0x20, data 0x21, pulse, data 0x01,
    // control 0x01.
    const std::vector<WireSample> first{{false, false, false, 0}, {false, false, false, 0},
                                        {false, false, true, 0},  {false, true, true, 0},
                                        {true, true, true, 10},   {false, true, true, 0},
                                        {false, true, false, 10}, {true, true, false, 0}};
    EXPECT_EQ(board.lastWaveform(), first);

    driver.shiftLatch("01");
    const std::vector<WireSample>& second = board.lastWaveform();
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.front(), (WireSample{true, true, false, 0})); // left by the word before
    EXPECT_EQ(second.back(), (WireSample{true, true, false, 0}));  // clock up after the latch
    std::string clocked;
    for (std::size_t i = 1; i < second.size(); ++i)
        if (second[i].clk && !second[i - 1].clk && second[i].le)
            clocked += second[i].data ? '1' : '0';
    EXPECT_EQ(clocked, "01");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// After a port fault in the middle of a word

// Passes everything on to the board, but fails the write with the given index.
class FaultyLink : public PortLink {
public:
    FaultyLink(PortLink& target, int failingWrite) : target_(target), failAt_(failingWrite) {}
    std::uint8_t readByte(std::int32_t address) override { return target_.readByte(address); }
    void writeByte(std::int32_t address, std::uint8_t value) override
    {
        if (writes_++ == failAt_)
            throw PortError("the port failed");
        target_.writeByte(address, value);
    }
    void pause(int milliseconds) override { target_.pause(milliseconds); }

private:
    PortLink& target_;
    int failAt_;
    int writes_ = 0;
};

struct FaultCase {
    const char* name;
    int staleBits; // bits of the broken word that reached the chip before the fault
    std::string next;
    std::string kept; // the word the board lists
    std::size_t dropped;
};

class AfterAFault : public testing::TestWithParam<FaultCase> {};

TEST_P(AfterAFault, TheChipKeepsTheLastBitsOfItsOwnLength)
{
    const FaultCase& c = GetParam();
    VirtualBoard board(base, [](int) {});
    // The word's opening writes (2), then three writes per bit: the fault comes before the
    // framing bit could fall.
    FaultyLink faulty(board, 2 + 3 * c.staleBits);
    EXPECT_THROW(ShiftDriver(faulty, base).shiftLatch(std::string(40, '1')), PortError);
    ASSERT_TRUE(board.words().empty());

    ShiftDriver(board, base).shiftLatch(c.next);

    ASSERT_EQ(board.words().size(), 1u);
    EXPECT_EQ(board.words().back(), c.kept);
    EXPECT_EQ(board.lastWordDroppedBits(), c.dropped);
    const auto& warnings = board.synthesis().warnings;
    const bool warned = std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
        return w.find("dropped the") != std::string::npos;
    });
    EXPECT_EQ(warned, c.dropped > 0);
    if (c.dropped > 0) {
        // The waveform is the kept word's: its writes and the lead-in.
        EXPECT_EQ(board.lastWaveform().size(), 3 * c.kept.size() + 4 + 1);
        // The next word is whole again, and the warning goes.
        ShiftDriver(board, base).shiftLatch(c.next);
        EXPECT_EQ(board.words().back(), c.next);
        EXPECT_EQ(board.lastWordDroppedBits(), 0u);
        EXPECT_EQ(board.synthesis().warnings.size(), warnings.size() - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(VirtualBoard, AfterAFault,
                         testing::Values(FaultCase{"adf_word_after_ten_stale_bits", 10,
                                                   word(0x0007D0, 24), word(0x0007D0, 24), 10},
                                         FaultCase{"lmx_word_after_five_stale_bits", 5,
                                                   word(0x0004B1, 21), word(0x0004B1, 21), 5},
                                         FaultCase{"other_lengths_stay_as_they_came", 7,
                                                   "1011001110001111",
                                                   std::string(7, '1') + "1011001110001111", 0},
                                         FaultCase{"no_bit_before_the_fault_drops_nothing", 0,
                                                   word(0x0007D0, 24), word(0x0007D0, 24), 0}),
                         caseName);

TEST_F(VirtualBoardTest, TellsTheWaveformListenerOnceTheWaveformIsWhole)
{
    std::vector<std::size_t> sizes;
    board.setWaveformListener([&] { sizes.push_back(board.lastWaveform().size()); });
    adf.sendLatches(word(0x5FF893, 24), "", word(0x23A921, 24));
    // The lead-in and the word's 3 n + 4 writes, the clock high again after the latch.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3 * 24 + 5, 3 * 24 + 5}));
    EXPECT_TRUE(board.lastWaveform().back().clk);
}
