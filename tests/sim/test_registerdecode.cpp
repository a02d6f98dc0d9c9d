// Decoding latch words back into the chip's registers, and what a chip makes of them: the
// dividers, the frequencies and the warnings where a real chip would not lock.

#include "chips/ADF4110_1_2_3.h"
#include "chips/LMX2326.h"
#include "convert/PortIO.h"
#include "sim/RegisterDecode.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace RegisterDecode;

// A latch word of `bits` characters with the value `hex`, as the datasheets write them.
std::string word(std::uint32_t hex, int bits)
{
    // intToBin takes the index of the top bit, not a length, hence `bits - 1`: 24 asks for bits 23
    // down to 0. The leading zeros matter, because the decoder picks the chip by the length of the
    // text: 0x0007D0 is an ADF word at 24 characters and an LMX2326 word at 21. The values passed
    // in this suite fit in 24 bits, so the cast to a signed type keeps them unchanged.
    return PortIO::intToBin(static_cast<std::int32_t>(hex), bits - 1);
}

// ---------------------------------------------------------------------------------------------
// Decoding one word

struct FieldCase {
    // The key the test searches the decoded fields with, so it has to match the register table's
    // spelling exactly, down to "Fastlock (GO bit)".
    std::string name;
    std::uint32_t value;
    // Left out where only the number matters; the decoded text is then not compared at all.
    std::optional<std::string> meaning = std::nullopt;
};

// One word and what decoding it has to give. The word is kept as text because the decoder takes
// text, which also lets a case hold characters that are not binary digits.
struct DecodeCase {
    const char* name;
    std::string word;
    std::string chip; // the register map that read it, "" for a raw word
    Latch latch;
    // May be a selection: fields left out here are not checked by value, though the tiling check
    // still covers their position and bits. Empty for a raw word, which must decode to no fields.
    std::vector<FieldCase> fields;
};

class Decode : public testing::TestWithParam<DecodeCase> {};

// Runs the decoder without naming a chip, then checks the result twice: field by field against the
// case, and as a whole by putting the word together again from its fields.
TEST_P(Decode, GivesTheFieldsOfTheRegisterMap)
{
    const DecodeCase& c = GetParam();
    const Register reg = decodeRegister(c.word);

    // Holds for raw words too: a word that cannot be decoded is still handed back unchanged.
    EXPECT_EQ(reg.word, c.word);
    // Told no chip, the decoder reads a word as the chip its length suggests, and says so.
    EXPECT_EQ(chipName(reg.chip), c.chip);
    // A raw word matches no chip, so nothing was guessed; in the cases that do find a chip, the
    // flag must be set because the call named none.
    EXPECT_EQ(reg.guessed, !c.chip.empty());
    EXPECT_EQ(reg.latch, c.latch);
    for (const FieldCase& expected : c.fields) {
        SCOPED_TRACE(expected.name);
        // Looking up by name keeps the cases independent of the order of the fields in the
        // register.
        const auto found = std::find_if(reg.fields.begin(), reg.fields.end(),
                                        [&](const Field& f) { return f.name == expected.name; });
        // Has to be an ASSERT: it leaves the test when the name is missing, before the end
        // iterator is dereferenced below.
        ASSERT_NE(found, reg.fields.end());
        EXPECT_EQ(found->value, expected.value);
        if (expected.meaning) {
            EXPECT_EQ(found->meaning, *expected.meaning);
        }
    }
    // The fields tile the word from its top bit down.
    std::string joined;
    // `joined` holds the bits consumed so far, so its length gives the next top bit. In a 24-bit
    // word the first field must start at 24 - 0 - 1 = 23; after a two-bit prescaler the next one
    // must start at 24 - 2 - 1 = 21. A gap, an overlap or a wrong order breaks this at the field
    // where it begins.
    for (const Field& field : reg.fields) {
        EXPECT_EQ(field.topBit, static_cast<int>(c.word.size() - joined.size()) - 1) << field.name;
        joined += field.bits();
    }
    // Catches what the positions alone miss: bits left over at the low end, or field text that
    // differs from the word. A raw word has no fields, so the expected text is empty there.
    EXPECT_EQ(joined, reg.fields.empty() ? "" : c.word);
}

// Each word can be checked by hand. 0x2064FD has B in bits 20 to 8 (0x64 = 100), A in bits 7 to 2
// (111111 = 63) and 01 as control bits. The LMX2326 A counter is one bit narrower, so in 0x00327D
// B starts at bit 7: 0x327D >> 7 = 100, and the next five bits give 31. Its timeout codes read as
// 4 × code + 3 cycles, so 3 means 15 and 7 means 31. The last case has the right length of 24 but
// stays raw because of its x.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, Decode,
    testing::Values(
        DecodeCase{"AdfInitDefaults",
                   word(0x5FF893, 24),
                   "ADF4110 family",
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
                   "ADF4110 family",
                   Latch::Initialization,
                   {{"Prescaler", 0, "8/9"},
                    {"Current setting 2", 3},
                    {"Current setting 1", 0},
                    {"Fastlock mode", 1, "mode 2"},
                    {"Fastlock enable", 1, "on"}}},
        DecodeCase{"AdfFunctionLatchSharesTheLayout",
                   word(0x5FF892, 24),
                   "ADF4110 family",
                   Latch::Function,
                   {{"Prescaler", 1, "16/17"}, {"Control", 2, "function latch"}}},
        DecodeCase{"AdfReferenceR500",
                   word(0x0007D0, 24),
                   "ADF4110 family",
                   Latch::Reference,
                   {{"Lock detect precision", 0},
                    {"Anti-backlash width", 0, "3.0 ns"},
                    {"R counter", 500},
                    {"Control", 0, "reference latch"}}},
        DecodeCase{"AdfReferenceR1AntiBacklash1",
                   word(0x010004, 24),
                   "ADF4110 family",
                   Latch::Reference,
                   {{"Anti-backlash width", 1, "1.5 ns"}, {"R counter", 1}}},
        DecodeCase{"AdfNCounterB3",
                   word(0x200301, 24),
                   "ADF4110 family",
                   Latch::NCounter,
                   {{"CP gain", 1},
                    {"B counter", 3},
                    {"A counter", 0},
                    {"Control", 1, "N counter latch"}}},
        DecodeCase{"AdfNCounterB100A63",
                   word(0x2064FD, 24),
                   "ADF4110 family",
                   Latch::NCounter,
                   {{"B counter", 100}, {"A counter", 63}}},
        DecodeCase{"LmxInitCount63",
                   word(0x00F293, 21),
                   "LMX2326",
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
            "LMX2326",
            Latch::Initialization,
            {{"Timeout counter", 3, "15 phase detector cycles"}, {"Fastlock modes", 0, "off"}}},
        DecodeCase{
            "LmxInitTimeoutCounterEnabled",
            word(0x007693, 21),
            "LMX2326",
            Latch::Initialization,
            {{"Timeout counter", 7, "31 phase detector cycles"}, {"Fastlock modes", 3, "on"}}},
        DecodeCase{"LmxReferenceR500",
                   word(0x0007D0, 21),
                   "LMX2326",
                   Latch::Reference,
                   {{"LD precision", 0}, {"R counter", 500}}},
        DecodeCase{"LmxReferenceR16383",
                   word(0x00FFFC, 21),
                   "LMX2326",
                   Latch::Reference,
                   {{"R counter", 16383}}},
        DecodeCase{"LmxNCounterFastlockB3",
                   word(0x100181, 21),
                   "LMX2326",
                   Latch::NCounter,
                   {{"Fastlock (GO bit)", 1, "on"}, {"B counter", 3}, {"A counter", 0}}},
        DecodeCase{"LmxNCounterB100A31",
                   word(0x00327D, 21),
                   "LMX2326",
                   Latch::NCounter,
                   {{"Fastlock (GO bit)", 0, "off"}, {"B counter", 100}, {"A counter", 31}}},
        DecodeCase{"OtherLengthStaysRaw", word(0x1ABCD, 17), "", Latch::None, {}},
        DecodeCase{"NonBinaryTextStaysRaw", "0101111111111000100100x1", "", Latch::None, {}}),
    caseName);

// ---------------------------------------------------------------------------------------------
// Frequencies and warnings from the chip's registers

struct SynthesisCase {
    const char* name;
    // The order counts: a word for a different chip discards what was latched before it, while a
    // raw word leaves the registers alone.
    std::vector<std::string> words; // latched in this order
    double referenceMHz;
    // An empty optional means the value must be reported as unknown, which is not the same as 0:
    // an R counter latched as 0 is expected as 0, one that was not latched as nullopt.
    std::optional<std::uint32_t> R, B, A, P;
    // Known only when B, A and P all are, as N = B × P + A; for B 100, A 63 and P 16 that is 1663.
    std::optional<std::int64_t> N;
    // The phase detector runs at reference / R and the output at N times that. With 10 MHz, R 500
    // and N 48 this gives 0.02 MHz and 0.96 MHz. Either stays empty when something it depends on
    // is unknown or zero.
    std::optional<double> phaseDetectorMHz, outputMHz;
    // A fragment is enough, so a case can pin the numbers without repeating the full sentence.
    std::vector<std::string> warnings; // a part of each warning, in order
};

class Synthesize : public testing::TestWithParam<SynthesisCase> {};

// Feeds the words to one register set, as a chip would latch them one after another, and computes
// the frequencies once at the end, from whatever is then held.
TEST_P(Synthesize, GivesTheChipsFrequenciesAndWarnings)
{
    const SynthesisCase& c = GetParam();
    ChipRegisters registers;
    // `registers` carries state from word to word, so each case needs its own fresh object.
    for (const std::string& w : c.words)
        registers.apply(decodeRegister(w));
    const Synthesis s = synthesize(registers, c.referenceMHz);

    // These compare optionals as a whole: two empty ones are equal, and an empty one differs from
    // one that holds 0.
    EXPECT_EQ(s.R, c.R);
    EXPECT_EQ(s.B, c.B);
    EXPECT_EQ(s.A, c.A);
    EXPECT_EQ(s.P, c.P);
    EXPECT_EQ(s.N, c.N);
    // Presence is settled first, and fatally, so that neither side is dereferenced while empty
    // below.
    ASSERT_EQ(s.phaseDetectorMHz.has_value(), c.phaseDetectorMHz.has_value());
    if (c.phaseDetectorMHz) {
        // Allows a few units in the last place, since quotients such as 10.0 / 16383 have no exact
        // binary form and the order of multiplying and dividing may round differently.
        EXPECT_DOUBLE_EQ(*s.phaseDetectorMHz, *c.phaseDetectorMHz);
    }
    ASSERT_EQ(s.outputMHz.has_value(), c.outputMHz.has_value());
    if (c.outputMHz) {
        EXPECT_DOUBLE_EQ(*s.outputMHz, *c.outputMHz);
    }
    // Equal counts keep the indexing below in range, and also make an unexpected extra warning
    // fail the case. The actual warnings are printed to show which one it was.
    ASSERT_EQ(s.warnings.size(), c.warnings.size()) << testing::PrintToString(s.warnings);
    // Order is part of the check: with A 8, B 5 and P 16 the A > B warning has to come before the
    // one about N = 88.
    for (std::size_t i = 0; i < c.warnings.size(); ++i)
        EXPECT_NE(s.warnings[i].find(c.warnings[i]), std::string::npos) << s.warnings[i];
}

// Its top two bits are 01, which selects the 16/17 prescaler, so cases built on this word have P =
// 16.
const std::string adfInit16 = word(0x5FF893, 24);
// 0x7D0 is 2000, which is 500 shifted left by the two control bits 00.
const std::string adfRef500 = word(0x0007D0, 24);

// Beside the worked examples, the cases cover what happens when a value is missing. Without an
// initialization latch the ADF prescaler is unknown, so N and the output stay empty while the
// phase detector frequency is still given. The LMX2326 needs no such word: its P is 32 even when
// only the reference and N latches were sent. A reference of 0 MHz removes both frequencies but
// leaves N at 1663.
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
    caseName);

// The names the virtual board's window heads the registers with.
TEST(Names, OfTheChipsAndTheLatches)
{
    EXPECT_EQ(chipName(&ADF4110_1_2_3::adf4113), "ADF4110 family");
    // A different chip row from the one above, yet both must give the same heading.
    EXPECT_EQ(chipName(&ADF4110_1_2_3::trf3270), "ADF4110 family");
    EXPECT_EQ(chipName(&LMX2326::lmx2326), "LMX2326");
    // Null stands for a word that no register map could read; the raw cases of the Decode suite
    // rely on this empty name.
    EXPECT_EQ(chipName(nullptr), "");
    EXPECT_EQ(latchName(Latch::Initialization), "Initialization latch");
    EXPECT_EQ(latchName(Latch::Function), "Function latch");
    EXPECT_EQ(latchName(Latch::Reference), "Reference latch");
    EXPECT_EQ(latchName(Latch::NCounter), "N counter latch");
    EXPECT_EQ(latchName(Latch::None), "");
}

} // namespace
