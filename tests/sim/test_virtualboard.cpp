// The virtual demo board: what the chip drivers send reaches it as words, decoded into the
// chip's registers, with the frequencies and warnings a real chip would give.

#include "board/ChipDrivers.h"
#include "board/PortIO.h"
#include "chips/ADF4110_1_2_3.h"
#include "chips/FrequencyPlan.h"
#include "chips/LMX2326.h"
#include "sim/RegisterDecode.h"
#include "sim/VirtualBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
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
// Decoding one word

struct FieldCase {
    std::string name;
    std::uint32_t value;
    std::optional<std::string> meaning = std::nullopt;
};

struct DecodeCase {
    const char* name;
    std::string word;
    Chip chip;
    Latch latch;
    std::vector<FieldCase> fields;
};

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, GivesTheFieldsOfTheRegisterMap)
{
    const DecodeCase& c = GetParam();
    const Register reg = decodeRegister(c.word);

    EXPECT_EQ(reg.word, c.word);
    EXPECT_EQ(reg.chip, c.chip);
    EXPECT_EQ(reg.latch, c.latch);
    for (const FieldCase& expected : c.fields) {
        SCOPED_TRACE(expected.name);
        const auto found = std::find_if(reg.fields.begin(), reg.fields.end(),
                                        [&](const Field& f) { return f.name == expected.name; });
        ASSERT_NE(found, reg.fields.end());
        EXPECT_EQ(found->value, expected.value);
        if (expected.meaning) {
            EXPECT_EQ(found->meaning, *expected.meaning);
        }
    }
    // The fields tile the word from its top bit down.
    std::string joined;
    for (const Field& field : reg.fields) {
        EXPECT_EQ(field.topBit, static_cast<int>(c.word.size() - joined.size()) - 1) << field.name;
        joined += field.bits();
    }
    EXPECT_EQ(joined, reg.fields.empty() ? "" : c.word);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, Decode,
    testing::Values(
        DecodeCase{"AdfInitDefaults",
                   word(0x5FF893, 24),
                   Chip::ADF4110Family,
                   Latch::Initialization,
                   {{"Prescaler", 1, "16/17"},
                    {"Power down 2", 0},
                    {"Current setting 2", 7},
                    {"Current setting 1", 7},
                    {"Timer counter control", 15, "63 PFD cycles"},
                    {"Fastlock mode", 0, "mode 1"},
                    {"Fastlock enable", 0, "off"},
                    {"CP three-state", 0, "normal"},
                    {"PD polarity", 1, "positive"},
                    {"Muxout control", 1, "digital lock detect"},
                    {"Power down 1", 0, "normal operation"},
                    {"Counter reset", 0, "normal"},
                    {"Control", 3, "initialization latch"}}},
        DecodeCase{"AdfInitFastlockMode2",
                   word(0x0C7E93, 24),
                   Chip::ADF4110Family,
                   Latch::Initialization,
                   {{"Prescaler", 0, "8/9"},
                    {"Current setting 2", 3},
                    {"Current setting 1", 0},
                    {"Fastlock mode", 1, "mode 2"},
                    {"Fastlock enable", 1, "on"}}},
        DecodeCase{"AdfFunctionLatchSharesTheLayout",
                   word(0x5FF892, 24),
                   Chip::ADF4110Family,
                   Latch::Function,
                   {{"Prescaler", 1, "16/17"}, {"Control", 2, "function latch"}}},
        DecodeCase{"AdfReferenceR500",
                   word(0x0007D0, 24),
                   Chip::ADF4110Family,
                   Latch::Reference,
                   {{"Lock detect precision", 0},
                    {"Anti-backlash width", 0, "3.0 ns"},
                    {"R counter", 500},
                    {"Control", 0, "reference latch"}}},
        DecodeCase{"AdfReferenceR1AntiBacklash1",
                   word(0x010004, 24),
                   Chip::ADF4110Family,
                   Latch::Reference,
                   {{"Anti-backlash width", 1, "1.5 ns"}, {"R counter", 1}}},
        DecodeCase{"AdfNCounterB3",
                   word(0x200301, 24),
                   Chip::ADF4110Family,
                   Latch::NCounter,
                   {{"CP gain", 1},
                    {"B counter", 3},
                    {"A counter", 0},
                    {"Control", 1, "N counter latch"}}},
        DecodeCase{"AdfNCounterB100A63",
                   word(0x2064FD, 24),
                   Chip::ADF4110Family,
                   Latch::NCounter,
                   {{"B counter", 100}, {"A counter", 63}}},
        DecodeCase{"LmxInitCount63",
                   word(0x00F293, 21),
                   Chip::LMX2326,
                   Latch::Initialization,
                   {{"Timeout counter", 15, "63 phase detector cycles"},
                    {"Fastlock modes", 1, "on"},
                    {"CP tri-state", 0, "normal"},
                    {"Phase detector polarity", 1, "positive"},
                    {"Fo/LD", 1, "digital lock detect"},
                    {"Power down", 0},
                    {"Counter reset", 0}}},
        DecodeCase{
            "LmxInitFastlockOff",
            word(0x003093, 21),
            Chip::LMX2326,
            Latch::Initialization,
            {{"Timeout counter", 3, "15 phase detector cycles"}, {"Fastlock modes", 0, "off"}}},
        DecodeCase{
            "LmxInitTimeoutCounterEnabled",
            word(0x007693, 21),
            Chip::LMX2326,
            Latch::Initialization,
            {{"Timeout counter", 7, "31 phase detector cycles"}, {"Fastlock modes", 3, "on"}}},
        DecodeCase{"LmxReferenceR500",
                   word(0x0007D0, 21),
                   Chip::LMX2326,
                   Latch::Reference,
                   {{"LD precision", 0}, {"R counter", 500}}},
        DecodeCase{"LmxReferenceR16383",
                   word(0x00FFFC, 21),
                   Chip::LMX2326,
                   Latch::Reference,
                   {{"R counter", 16383}}},
        DecodeCase{"LmxNCounterFastlockB3",
                   word(0x100181, 21),
                   Chip::LMX2326,
                   Latch::NCounter,
                   {{"Fastlock (GO bit)", 1, "on"}, {"B counter", 3}, {"A counter", 0}}},
        DecodeCase{"LmxNCounterB100A31",
                   word(0x00327D, 21),
                   Chip::LMX2326,
                   Latch::NCounter,
                   {{"Fastlock (GO bit)", 0, "off"}, {"B counter", 100}, {"A counter", 31}}},
        DecodeCase{"OtherLengthStaysRaw", word(0x1ABCD, 17), Chip::None, Latch::None, {}},
        DecodeCase{
            "NonBinaryTextStaysRaw", "0101111111111000100100x1", Chip::None, Latch::None, {}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------
// Frequencies and warnings from the chip's registers

struct SynthesisCase {
    const char* name;
    std::vector<std::string> words; // latched in this order
    double referenceMHz;
    std::optional<std::uint32_t> R, B, A, P;
    std::optional<std::int64_t> N;
    std::optional<double> phaseDetectorMHz, outputMHz;
    std::vector<std::string> warnings; // a part of each warning, in order
};

class Synthesize : public testing::TestWithParam<SynthesisCase> {};

TEST_P(Synthesize, GivesTheChipsFrequenciesAndWarnings)
{
    const SynthesisCase& c = GetParam();
    ChipRegisters registers;
    for (const std::string& w : c.words)
        registers.apply(decodeRegister(w));
    const Synthesis s = synthesize(registers, c.referenceMHz);

    EXPECT_EQ(s.R, c.R);
    EXPECT_EQ(s.B, c.B);
    EXPECT_EQ(s.A, c.A);
    EXPECT_EQ(s.P, c.P);
    EXPECT_EQ(s.N, c.N);
    ASSERT_EQ(s.phaseDetectorMHz.has_value(), c.phaseDetectorMHz.has_value());
    if (c.phaseDetectorMHz) {
        EXPECT_DOUBLE_EQ(*s.phaseDetectorMHz, *c.phaseDetectorMHz);
    }
    ASSERT_EQ(s.outputMHz.has_value(), c.outputMHz.has_value());
    if (c.outputMHz) {
        EXPECT_DOUBLE_EQ(*s.outputMHz, *c.outputMHz);
    }
    ASSERT_EQ(s.warnings.size(), c.warnings.size()) << testing::PrintToString(s.warnings);
    for (std::size_t i = 0; i < c.warnings.size(); ++i)
        EXPECT_NE(s.warnings[i].find(c.warnings[i]), std::string::npos) << s.warnings[i];
}

const std::string adfInit16 = word(0x5FF893, 24);
const std::string adfRef500 = word(0x0007D0, 24);

INSTANTIATE_TEST_SUITE_P(
    Registers, Synthesize,
    testing::Values(
        SynthesisCase{"AdfFirstWorkedExample",
                      {adfInit16, adfRef500, word(0x200301, 24)},
                      10.0,
                      500,
                      3,
                      0,
                      16,
                      48,
                      0.02,
                      0.96,
                      {"N = 48 is below P² − P = 240, the smallest N the 16/17 prescaler allows."}},
        SynthesisCase{"AdfSecondWorkedExample",
                      {word(0x0C7E93, 24), word(0x010004, 24), word(0x2064FD, 24)},
                      10.0,
                      1,
                      100,
                      63,
                      8,
                      863,
                      10.0,
                      8630.0,
                      {}},
        SynthesisCase{"AdfAGreaterThanB",
                      {adfInit16, adfRef500, word(0x200521, 24)},
                      10.0,
                      500,
                      5,
                      8,
                      16,
                      88,
                      0.02,
                      1.76,
                      {"A counter (8) is greater than B counter (5)", "N = 88 is below"}},
        SynthesisCase{"AdfBBelowThree",
                      {adfInit16, adfRef500, word(0x200201, 24)},
                      10.0,
                      500,
                      2,
                      0,
                      16,
                      32,
                      0.02,
                      0.64,
                      {"B counter is 2", "N = 32 is below"}},
        SynthesisCase{"AdfRZeroGivesNoFrequency",
                      {adfInit16, word(0x000000, 24)},
                      10.0,
                      0,
                      std::nullopt,
                      std::nullopt,
                      16,
                      std::nullopt,
                      std::nullopt,
                      std::nullopt,
                      {"R counter is 0"}},
        SynthesisCase{"AdfWithoutInitLatchPIsUnknown",
                      {adfRef500, word(0x2064FD, 24)},
                      10.0,
                      500,
                      100,
                      63,
                      std::nullopt,
                      std::nullopt,
                      0.02,
                      std::nullopt,
                      {}},
        SynthesisCase{"LmxFirstWorkedExample",
                      {word(0x00F293, 21), word(0x0007D0, 21), word(0x100181, 21)},
                      10.0,
                      500,
                      3,
                      0,
                      32,
                      96,
                      0.02,
                      1.92,
                      {}},
        SynthesisCase{"LmxSecondWorkedExample",
                      {word(0x003093, 21), word(0x000004, 21), word(0x00327D, 21)},
                      10.0,
                      1,
                      100,
                      31,
                      32,
                      3231,
                      10.0,
                      32310.0,
                      {}},
        SynthesisCase{"LmxThirdWorkedExampleBBelowThree",
                      {word(0x007693, 21), word(0x00FFFC, 21), word(0x100081, 21)},
                      10.0,
                      16383,
                      1,
                      0,
                      32,
                      32,
                      10.0 / 16383,
                      320.0 / 16383,
                      {"B counter is 1"}},
        // The LMX2326 has no rule on P² − P here: N 137 gives only the A > B warning.
        SynthesisCase{"LmxAGreaterThanB",
                      {word(0x0007D0, 21), word(0x000225, 21)},
                      10.0,
                      500,
                      4,
                      9,
                      32,
                      137,
                      0.02,
                      2.74,
                      {"A counter (9) is greater than B counter (4)"}},
        SynthesisCase{"OtherChipDropsTheRegistersHeld",
                      {adfInit16, adfRef500, word(0x2064FD, 24), word(0x100181, 21)},
                      10.0,
                      std::nullopt,
                      3,
                      0,
                      32,
                      96,
                      std::nullopt,
                      std::nullopt,
                      {}},
        SynthesisCase{"RawWordChangesNothing",
                      {adfInit16, adfRef500, word(0x2064FD, 24), word(0x1ABCD, 17)},
                      10.0,
                      500,
                      100,
                      63,
                      16,
                      1663,
                      0.02,
                      33.26,
                      {}},
        SynthesisCase{"ReferenceOtherThanTenMHz",
                      {adfInit16, adfRef500, word(0x2064FD, 24)},
                      12.8,
                      500,
                      100,
                      63,
                      16,
                      1663,
                      0.0256,
                      1663 * 12.8 / 500,
                      {}},
        SynthesisCase{"ReferenceOfZeroGivesNoFrequency",
                      {adfInit16, adfRef500, word(0x2064FD, 24)},
                      0.0,
                      500,
                      100,
                      63,
                      16,
                      1663,
                      std::nullopt,
                      std::nullopt,
                      {"must be above 0 MHz"}}),
    [](const testing::TestParamInfo<SynthesisCase>& info) { return info.param.name; });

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
    ASSERT_EQ(fields.edtAdvRefDivision, "200");
    ASSERT_EQ(fields.edtAdvTotalDivide, "937");
    ASSERT_EQ(fields.edAdvNumDivide, "8");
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
    fields.edtBasicOutputFreq = "760";
    ADF4110_1_2_3::calcFromFrequency(fields);
    adf.sendLatches("", "", ADF4110_1_2_3::buildADF4110Latches(fields).nLatch);
    EXPECT_EQ(board.words().size(), 4u);
    EXPECT_EQ(FrequencyPlan::formatFrequency(*board.synthesis().outputMHz), "760.000");
    EXPECT_EQ(board.registers().function->word, latches.initLatch);
}

TEST_F(VirtualBoardTest, LmxUsesItsFixedPrescaler)
{
    SynthFields fields;
    fields.cboAdvPresRatio = "32";
    fields.chkBasicFastlock = true;
    fields.edtBasicFastlockCount = "63";
    LMX2326::calcFromFrequency(fields);
    const Latches latches = LMX2326::buildLMX2326Latches(fields);
    TLMX2326 lmx(board, base, [](const std::string&) {});

    lmx.sendLatches(latches.initLatch, latches.referenceLatch, latches.nLatch);

    const Synthesis s = board.synthesis();
    EXPECT_EQ(board.registers().chip, Chip::LMX2326);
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
    EXPECT_EQ(board.registers().chip, Chip::ADF4110Family);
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

INSTANTIATE_TEST_SUITE_P(
    VirtualBoard, AfterAFault,
    testing::Values(FaultCase{"adf_word_after_ten_stale_bits", 10, word(0x0007D0, 24),
                              word(0x0007D0, 24), 10},
                    FaultCase{"lmx_word_after_five_stale_bits", 5, word(0x0004B1, 21),
                              word(0x0004B1, 21), 5},
                    FaultCase{"other_lengths_stay_as_they_came", 7, "1011001110001111",
                              std::string(7, '1') + "1011001110001111", 0},
                    FaultCase{"no_bit_before_the_fault_drops_nothing", 0, word(0x0007D0, 24),
                              word(0x0007D0, 24), 0}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

TEST_F(VirtualBoardTest, TellsTheWaveformListenerOnceTheWaveformIsWhole)
{
    std::vector<std::size_t> sizes;
    board.setWaveformListener([&] { sizes.push_back(board.lastWaveform().size()); });
    adf.sendLatches(word(0x5FF893, 24), "", word(0x23A921, 24));
    // The lead-in and the word's 3 n + 4 writes, the clock high again after the latch.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3 * 24 + 5, 3 * 24 + 5}));
    EXPECT_TRUE(board.lastWaveform().back().clk);
}
