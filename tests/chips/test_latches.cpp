/*
 * Checks how settings and dividers become the register words of the two chip families, and the
 * composer that lays values out by a field table. A row of a table carries a small function that
 * changes a default SynthFields; the test runs it, builds the three latches and compares whole
 * words or a range of bits. The words are strings of 0 and 1 with the highest bit first, 24
 * characters for the ADF4110 family and 21 for the LMX2326. Further tests feed unreadable texts to
 * both builders and then try the composer alone on a small made-up latch, including the inputs it
 * must refuse.
 */
#include "chips/ADF4110_1_2_3.h"
#include "chips/LMX2326.h"
#include "chips/LatchWord.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using Setup = std::function<void(SynthFields&)>;

// Tells a table row which of the three words its bits are in.
enum class Word { Init, Reference, N };

// Returns a reference into l, so the Latches object must outlive the use of the result.
const std::string& wordOf(const Latches& l, Word w)
{
    return w == Word::Init ? l.initLatch : w == Word::Reference ? l.referenceLatch : l.nLatch;
}

// Bits hi down to lo of a word, numbered as the register map numbers them (bit 0 rightmost).
std::string bitsOf(const std::string& word, int hi, int lo)
{
    // The string starts with the highest bit, so bit hi stands at index size - 1 - hi. For bits 17
    // to 15 of a 24-bit word that is index 6 and length 3. hi must be below the word's length and
    // not below lo, or the unsigned arithmetic wraps round.
    return word.substr(word.size() - 1 - static_cast<std::size_t>(hi),
                       static_cast<std::size_t>(hi) - static_cast<std::size_t>(lo) + 1);
}

// Starts from the default fields, so a row states only what it changes and relies on the defaults
// for the rest.
SynthFields fieldsWith(const Setup& setup)
{
    SynthFields f;
    setup(f);
    return f;
}

// A full set of inputs and the three complete words, which also covers the bits that no input
// changes.
struct WorkedExample {
    const char* name;
    Setup setup;
    Latches expected;
};

struct FieldCase {
    const char* name;
    Setup setup;
    Word word;
    // Both ends belong to the range, so expected has hi - lo + 1 characters.
    int hi;
    int lo;
    const char* expected;
};

// Setters for one field each, so that a row of a table reads as what it changes.
Setup text(std::string SynthFields::*field, const char* value)
{
    // The function runs long after the table is built and holds only the pointer to the text, so
    // value must live that long, as a string literal does.
    return [field, value](SynthFields& f) { f.*field = value; };
}
Setup pres(const char* v)
{
    return text(&SynthFields::prescaler, v);
}
Setup current1(const char* v)
{
    return text(&SynthFields::currentSetting1, v);
}
Setup current2(const char* v)
{
    return text(&SynthFields::currentSetting2, v);
}
Setup mode(const char* v)
{
    return text(&SynthFields::fastlockMode, v);
}
Setup count(const char* v)
{
    return text(&SynthFields::fastlockCount, v);
}
Setup r(const char* v)
{
    return text(&SynthFields::rCounter, v);
}
Setup b(const char* v)
{
    return text(&SynthFields::bCounter, v);
}
Setup a(const char* v)
{
    return text(&SynthFields::aCounter, v);
}
// The index is a position in a list of choices; -1 stands for no choice.
Setup antiBacklash(int index)
{
    return [index](SynthFields& f) { f.antiBacklash = index; };
}
Setup fastlock(bool on)
{
    return [on](SynthFields& f) { f.fastlock = on; };
}
// Sets switch and mode together, because on the LMX2326 the mode has no effect while fastlock is
// off.
Setup fastlockOn(const char* modeText)
{
    return [modeText](SynthFields& f) {
        f.fastlock = true;
        f.fastlockMode = modeText;
    };
}

// ---- ADF4110 family ----

class AdfWorkedExample : public testing::TestWithParam<WorkedExample> {};

TEST_P(AdfWorkedExample, GivesThreeWords)
{
    const Latches l = ADF4110_1_2_3::buildADF4110Latches(fieldsWith(GetParam().setup));
    EXPECT_EQ(l.initLatch, GetParam().expected.initLatch);
    EXPECT_EQ(l.referenceLatch, GetParam().expected.referenceLatch);
    EXPECT_EQ(l.nLatch, GetParam().expected.nLatch);
}

// The first init word splits into 01 for prescaler 16, 0, 111 and 111 for the two currents, 1111,
// 00 for fastlock off in mode 1, and then the fixed and control bits. R 500 is 111110100, followed
// by the two control bits 00. In the N word B was typed as 0 but shows 11, since this family
// raises a B below 3 to 3.
INSTANTIATE_TEST_SUITE_P(
    Latches, AdfWorkedExample,
    testing::Values(WorkedExample{"DefaultsBRaisedTo3",
                                  [](SynthFields& f) {
                                      f.prescaler = "16";
                                      f.currentSetting1 = "7";
                                      f.currentSetting2 = "7";
                                      f.fastlock = false;
                                      f.fastlockMode = "1";
                                      f.antiBacklash = 0;
                                      f.rCounter = "500";
                                      f.bCounter = "0";
                                      f.aCounter = "0";
                                  },
                                  {"010111111111100010010011", "000000000000011111010000",
                                   "001000000000001100000001"}},
                    WorkedExample{"FastlockOnMode2",
                                  [](SynthFields& f) {
                                      f.prescaler = "8";
                                      f.currentSetting1 = "0";
                                      f.currentSetting2 = "3";
                                      f.fastlock = true;
                                      f.fastlockMode = "2";
                                      f.antiBacklash = 1;
                                      f.rCounter = "1";
                                      f.bCounter = "100";
                                      f.aCounter = "63";
                                  },
                                  {"000011000111111010010011", "000000010000000000000100",
                                   "001000000110010011111101"}}),
    caseName);

class AdfField : public testing::TestWithParam<FieldCase> {};

TEST_P(AdfField, HoldsBits)
{
    const auto& c = GetParam();
    const Latches l = ADF4110_1_2_3::buildADF4110Latches(fieldsWith(c.setup));
    EXPECT_EQ(bitsOf(wordOf(l, c.word), c.hi, c.lo), c.expected);
}

// Values are cut to their low bits, not limited to the largest that fits: R has 14 bits, so 16383
// is all ones and 16384 all zeros. For B the minimum of 3 comes before the cut: 8192 passes it and
// then loses its only set bit in the 13-bit field, leaving 0. The prescaler is compared as text,
// so "016" matches none and gives 00. With fastlock off, mode 2 still sets bit 10; bit 9 follows
// the switch itself.
INSTANTIATE_TEST_SUITE_P(
    Latches, AdfField,
    testing::Values(
        FieldCase{"Prescaler8", pres("8"), Word::Init, 23, 22, "00"},
        FieldCase{"Prescaler32", pres("32"), Word::Init, 23, 22, "10"},
        FieldCase{"Prescaler64", pres("64"), Word::Init, 23, 22, "11"},
        FieldCase{"NoPrescalerChosenGives00", pres(""), Word::Init, 23, 22, "00"},
        FieldCase{"PrescalerComparedWhole", pres("016"), Word::Init, 23, 22, "00"},
        FieldCase{"Current1AtBits17To15", current1("5"), Word::Init, 17, 15, "101"},
        FieldCase{"Current2AtBits20To18", current2("5"), Word::Init, 20, 18, "101"},
        FieldCase{"UnreadableCurrentGivesZeros", current1("x"), Word::Init, 17, 15, "000"},
        FieldCase{"FastlockOffMode2SetsModeBit", mode("2"), Word::Init, 10, 9, "10"},
        FieldCase{"FastlockOnMode1", fastlock(true), Word::Init, 10, 9, "01"},
        FieldCase{"AntiBacklash2", antiBacklash(2), Word::Reference, 17, 16, "10"},
        FieldCase{"AntiBacklash3", antiBacklash(3), Word::Reference, 17, 16, "11"},
        FieldCase{"NoAntiBacklashItem", antiBacklash(-1), Word::Reference, 17, 16, "00"},
        FieldCase{"R16383AllOnes", r("16383"), Word::Reference, 15, 2, "11111111111111"},
        FieldCase{"R16384CutToZeros", r("16384"), Word::Reference, 15, 2, "00000000000000"},
        FieldCase{"EmptyRGivesZeros", r(""), Word::Reference, 15, 2, "00000000000000"},
        FieldCase{"B1RaisedTo3", b("1"), Word::N, 20, 8, "0000000000011"},
        FieldCase{"B2RaisedTo3", b("2"), Word::N, 20, 8, "0000000000011"},
        FieldCase{"NegativeBRaisedTo3", b("-5"), Word::N, 20, 8, "0000000000011"},
        FieldCase{"B4Kept", b("4"), Word::N, 20, 8, "0000000000100"},
        FieldCase{"B8192CutAfterMinimumRule", b("8192"), Word::N, 20, 8, "0000000000000"},
        FieldCase{"A63AllOnes", a("63"), Word::N, 7, 2, "111111"},
        FieldCase{"A64CutToZeros", a("64"), Word::N, 7, 2, "000000"},
        FieldCase{"NegativeAGivesTwosComplement", a("-1"), Word::N, 7, 2, "111111"}),
    caseName);

// ---- LMX2326 ----

class LmxWorkedExample : public testing::TestWithParam<WorkedExample> {};

TEST_P(LmxWorkedExample, GivesThreeWords)
{
    const Latches l = LMX2326::buildLMX2326Latches(fieldsWith(GetParam().setup));
    EXPECT_EQ(l.initLatch, GetParam().expected.initLatch);
    EXPECT_EQ(l.referenceLatch, GetParam().expected.referenceLatch);
    EXPECT_EQ(l.nLatch, GetParam().expected.nLatch);
}

// These words are 21 bits long, and their top N bit follows the fastlock switch. Only a B of 0 is
// raised to 3 here, unlike in the ADF4110 family: the third example keeps B 1. Its A of 32 needs
// six bits, and the field has five, so zeros remain.
INSTANTIATE_TEST_SUITE_P(
    Latches, LmxWorkedExample,
    testing::Values(
        WorkedExample{"FastlockOnBRaisedTo3",
                      [](SynthFields& f) {
                          f.fastlock = true;
                          f.fastlockMode = "1";
                          f.fastlockCount = "63";
                          f.rCounter = "500";
                          f.bCounter = "0";
                          f.aCounter = "0";
                      },
                      {"000001111001010010011", "000000000011111010000", "100000000000110000001"}},
        WorkedExample{"FastlockOffMode2",
                      [](SynthFields& f) {
                          f.fastlock = false;
                          f.fastlockMode = "2";
                          f.fastlockCount = "9";
                          f.rCounter = "1";
                          f.bCounter = "100";
                          f.aCounter = "31";
                      },
                      {"000000011000010010011", "000000000000000000100", "000000011001001111101"}},
        WorkedExample{"B1KeptA32Cut",
                      [](SynthFields& f) {
                          f.fastlock = true;
                          f.fastlockMode = "3";
                          f.fastlockCount = "17";
                          f.rCounter = "16383";
                          f.bCounter = "1";
                          f.aCounter = "32";
                      },
                      {"000000111011010010011", "000001111111111111100", "100000000000010000001"}}),
    caseName);

class LmxField : public testing::TestWithParam<FieldCase> {};

TEST_P(LmxField, HoldsBits)
{
    const auto& c = GetParam();
    const Latches l = LMX2326::buildLMX2326Latches(fieldsWith(c.setup));
    EXPECT_EQ(bitsOf(wordOf(l, c.word), c.hi, c.lo), c.expected);
}

// The count isn't stored as a number. Its four bits fill from the right, one for each threshold it
// exceeds out of 4, 8, 16 and 32: 9 is above 4 and 8 and gives 0011, while 8 itself still gives
// 0001. The mode bits end in 1 for modes 1 to 4 when fastlock is on; another mode, or none, gives
// 000. A B of -1 isn't raised, so its low 13 bits are all ones, whereas "abc" reads as 0 and
// becomes 3.
INSTANTIATE_TEST_SUITE_P(
    Latches, LmxField,
    testing::Values(
        FieldCase{"Count0", count("0"), Word::Init, 15, 12, "0000"},
        FieldCase{"Count4OnThreshold", count("4"), Word::Init, 15, 12, "0000"},
        FieldCase{"Count5", count("5"), Word::Init, 15, 12, "0001"},
        FieldCase{"Count8OnThreshold", count("8"), Word::Init, 15, 12, "0001"},
        FieldCase{"Count9", count("9"), Word::Init, 15, 12, "0011"},
        FieldCase{"Count16OnThreshold", count("16"), Word::Init, 15, 12, "0011"},
        FieldCase{"Count17", count("17"), Word::Init, 15, 12, "0111"},
        FieldCase{"Count32OnThreshold", count("32"), Word::Init, 15, 12, "0111"},
        FieldCase{"Count33", count("33"), Word::Init, 15, 12, "1111"},
        FieldCase{"Count63", count("63"), Word::Init, 15, 12, "1111"},
        FieldCase{"CountWithDecimalPointCountsZero", count("5.5"), Word::Init, 15, 12, "0000"},
        FieldCase{"NegativeCount", count("-40"), Word::Init, 15, 12, "0000"},
        FieldCase{"FastlockOffWhateverMode", mode("4"), Word::Init, 11, 9, "000"},
        FieldCase{"Mode1", fastlockOn("1"), Word::Init, 11, 9, "001"},
        FieldCase{"Mode2", fastlockOn("2"), Word::Init, 11, 9, "101"},
        FieldCase{"Mode3", fastlockOn("3"), Word::Init, 11, 9, "011"},
        FieldCase{"Mode4", fastlockOn("4"), Word::Init, 11, 9, "111"},
        FieldCase{"Mode0ActsAsFastlockOff", fastlockOn("0"), Word::Init, 11, 9, "000"},
        FieldCase{"Mode5ActsAsFastlockOff", fastlockOn("5"), Word::Init, 11, 9, "000"},
        FieldCase{"NoModeActsAsFastlockOff", fastlockOn(""), Word::Init, 11, 9, "000"},
        FieldCase{"FastlockOnSetsNTopBit", fastlockOn("1"), Word::N, 20, 20, "1"},
        FieldCase{"FastlockOffClearsNTopBit", fastlock(false), Word::N, 20, 20, "0"},
        FieldCase{"R16384CutToZeros", r("16384"), Word::Reference, 15, 2, "00000000000000"},
        FieldCase{"B2Kept", b("2"), Word::N, 19, 7, "0000000000010"},
        FieldCase{"NegativeBKeptAsTwosComplement", b("-1"), Word::N, 19, 7, "1111111111111"},
        FieldCase{"UnreadableBRaisedTo3", b("abc"), Word::N, 19, 7, "0000000000011"},
        FieldCase{"A31AllOnes", a("31"), Word::N, 6, 2, "11111"}),
    caseName);

// The four fields changed here all alter the ADF4110 words, but this chip's words have no place
// for them. Each gets a value other than its default, because otherwise equal words would prove
// nothing.
TEST(LmxLatches, IgnorePrescalerCurrentsAndAntiBacklash)
{
    const Latches before = LMX2326::buildLMX2326Latches(SynthFields{});
    SynthFields changed;
    changed.prescaler = "64";
    changed.currentSetting1 = "0";
    changed.currentSetting2 = "3";
    changed.antiBacklash = 2;
    const Latches after = LMX2326::buildLMX2326Latches(changed);
    EXPECT_EQ(after.initLatch, before.initLatch);
    EXPECT_EQ(after.referenceLatch, before.referenceLatch);
    EXPECT_EQ(after.nLatch, before.nLatch);
}

// ---- Bad input: the words keep their length and hold only bits ----

struct BadText {
    const char* name;
    const char* text;
};

class BadInput : public testing::TestWithParam<BadText> {};

// A word that is too long or short would shift the fields when it is sent, and another character,
// such as a minus sign, would not be a bit.
void expectWord(const std::string& word, std::size_t width)
{
    EXPECT_EQ(word.size(), width) << word;
    EXPECT_EQ(word.find_first_not_of("01"), std::string::npos) << word;
}

TEST_P(BadInput, WordsKeepTheirWidth)
{
    // None of these is a usable choice for the two-bit field: -1 means nothing chosen, and 4 and
    // 1000 need more than two bits.
    for (const int antiBacklash : {-1, 4, 1000}) {
        SynthFields f;
        f.antiBacklash = antiBacklash;
        // Puts the same bad text into all eight fields at once. Both builders must still return
        // words without throwing, since nothing here catches an exception.
        for (std::string* text :
             {&f.currentSetting1, &f.currentSetting2, &f.fastlockMode, &f.fastlockCount,
              &f.rCounter, &f.prescaler, &f.bCounter, &f.aCounter})
            *text = GetParam().text;
        // Both states are tried because the mode text is used differently with fastlock on.
        for (const bool fastlock : {false, true}) {
            f.fastlock = fastlock;
            const Latches adf = ADF4110_1_2_3::buildADF4110Latches(f);
            for (const std::string* w : {&adf.initLatch, &adf.referenceLatch, &adf.nLatch})
                expectWord(*w, 24);
            const Latches lmx = LMX2326::buildLMX2326Latches(f);
            for (const std::string* w : {&lmx.initLatch, &lmx.referenceLatch, &lmx.nLatch})
                expectWord(*w, 21);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Latches, BadInput,
    testing::Values(BadText{"Empty", ""}, BadText{"Letters", "abc"},
                    BadText{"Huge", "99999999999999999999"}, BadText{"Largest", "2147483647"},
                    BadText{"Smallest", "-2147483648"}, BadText{"MinusOne", "-1"},
                    BadText{"HexAllOnes", "$FFFFFFFF"}, BadText{"Decimal", "12.5"},
                    BadText{"LeadingBlank", " 7"}, BadText{"Exponent", "1e9"}),
    caseName);

// ---- The composer ----

// A small latch: a plan field, a setting and a fixed field of the same width (so that a swap
// of two of them would go unnoticed by the widths alone), and the control bits.
constexpr RegisterMap::FieldLayout smallFields[] = {
    {"Counter", 3, nullptr, RegisterMap::Role::Plan},
    {"Current", 3, nullptr, RegisterMap::Role::Setting},
    {"Mode", 3, nullptr, RegisterMap::Role::Fixed, 5},
    {"Control", 2, nullptr, RegisterMap::Role::Plan},
};
// The 11 bits must equal the sum of the widths in the table, 3 + 3 + 3 + 2. The last number in the
// Mode row is the value that field takes when none is given.
constexpr RegisterMap::LatchLayout smallLatch{RegisterMap::Latch::Reference, 11, smallFields};

// Counter 3 is 011, Current 6 is 110, Mode falls back to 5, which is 101, and Control 1 is 01. The
// word follows the order of the table, not that of the list. The second call gives Mode as 0,
// which must count as given and replace the 5.
TEST(LatchWordCompose, PlacesEachValueInItsNamedField)
{
    // Given in any order, each value lands in its own field; the fixed field takes its table
    // value unless given.
    EXPECT_EQ(LatchWord::compose(smallLatch, {{"Control", 1}, {"Current", 6}, {"Counter", 3}}),
              "011"
              "110"
              "101"
              "01");
    EXPECT_EQ(LatchWord::compose(smallLatch,
                                 {{"Counter", 3}, {"Current", 6}, {"Mode", 0}, {"Control", 1}}),
              "01111000001");
}

// A list of values with a single fault in it. Mode is left out of each row, which is allowed for a
// fixed field and so can't be what causes the refusal.
struct ComposeFault {
    const char* name;
    std::vector<LatchWord::FieldValue> values;
};

class LatchWordFaults : public testing::TestWithParam<ComposeFault> {};

TEST_P(LatchWordFaults, AreRefused)
{
    EXPECT_THROW(LatchWord::compose(smallLatch, GetParam().values), std::logic_error);
}

// The composer never cuts a value: 8 needs four bits and Counter has three, so it throws. Values
// that may be too large have to go through lowBits first.
INSTANTIATE_TEST_SUITE_P(
    Composer, LatchWordFaults,
    testing::Values(
        ComposeFault{"UnknownName", {{"Counter", 1}, {"Current", 1}, {"Control", 1}, {"Gain", 1}}},
        ComposeFault{"PlanFieldMissing", {{"Current", 1}, {"Control", 1}}},
        ComposeFault{"SettingMissing", {{"Counter", 1}, {"Control", 1}}},
        ComposeFault{"GivenTwice",
                     {{"Counter", 1}, {"Counter", 2}, {"Current", 1}, {"Control", 1}}},
        ComposeFault{"DoesNotFit", {{"Counter", 8}, {"Current", 1}, {"Control", 1}}},
        ComposeFault{"ControlDoesNotFit", {{"Counter", 1}, {"Current", 1}, {"Control", 4}}}),
    caseName);

TEST(LatchWordCompose, RefusesATableWhoseWidthsDontAddUp)
{
    // The table adds up to 11 bits but the layout claims 12. The values given are complete and
    // fit, so only the width can cause the exception.
    const RegisterMap::LatchLayout wrong{RegisterMap::Latch::Reference, 12, smallFields};
    EXPECT_THROW(LatchWord::compose(wrong, {{"Counter", 1}, {"Current", 1}, {"Control", 1}}),
                 std::logic_error);
}

// Reads the word 01111010101 back by name. Mode was not given to compose, so the 5 comes from the
// table and shows that defaults are really written into the word.
TEST(LatchWordFieldValue, ReadsBackEachFieldComposeWrote)
{
    const std::string word =
        LatchWord::compose(smallLatch, {{"Counter", 3}, {"Current", 6}, {"Control", 1}});
    EXPECT_EQ(LatchWord::fieldValue(smallLatch, word, "Counter"), 3u);
    EXPECT_EQ(LatchWord::fieldValue(smallLatch, word, "Current"), 6u);
    EXPECT_EQ(LatchWord::fieldValue(smallLatch, word, "Mode"), 5u);
    EXPECT_EQ(LatchWord::fieldValue(smallLatch, word, "Control"), 1u);
    // Reading answers an unknown name or a word of the wrong length with nullopt, where composing
    // throws.
    EXPECT_EQ(LatchWord::fieldValue(smallLatch, word, "Gain"), std::nullopt);
    EXPECT_EQ(LatchWord::fieldValue(smallLatch, word.substr(1), "Counter"), std::nullopt)
        << "a word of another width isn't read";
}

// Negative numbers are cut in two's complement, so -1 gives all ones at whatever width. Width 32
// is a case of its own, because shifting a 32-bit value by 32 to make a mask is undefined in C++.
TEST(LatchWordCompose, LowBitsCutAValueToItsField)
{
    EXPECT_EQ(LatchWord::lowBits(0x1234, 8), 0x34u);
    EXPECT_EQ(LatchWord::lowBits(-1, 3), 7u);
    EXPECT_EQ(LatchWord::lowBits(-1, 32), 0xFFFFFFFFu);
}

} // namespace
