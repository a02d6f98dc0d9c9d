/*
 * Checks the arithmetic between frequencies and the R, B and A dividers, in both directions, and
 * the step to a neighbouring channel. Values travel as texts in a SynthFields: calcFromFrequency
 * reads the frequencies and writes the dividers, and calcFromDividers does the reverse. Both
 * update the struct in place, so the tests also pin down which fields are written, which stay as
 * typed, and what remains after a failed read. Stepping works on plain texts and returns a new
 * output text, which can then go into calcFromFrequency. The last table feeds awkward texts to all
 * three functions.
 */
#include "chips/FrequencyPlan.h"

#include "convert/PortIO.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace FrequencyPlan;

// The divider texts a calculation left behind.
struct Dividers {
    std::string r, b, a;
    // Compares the texts, not numbers, so "8" and "08" would differ.
    friend bool operator==(const Dividers&, const Dividers&) = default;
    // Lets GoogleTest print readable dividers when a comparison fails.
    friend std::ostream& operator<<(std::ostream& os, const Dividers& d)
    {
        return os << "R " << d.r << ", B " << d.b << ", A " << d.a;
    }
};

Dividers dividersOf(const SynthFields& f)
{
    return {f.rCounter, f.bCounter, f.aCounter};
}

// Builds the input of a calculation, with marker texts in the dividers. They aren't numbers, so a
// divider that still shows one was not written.
SynthFields frequencies(std::string ref, std::string chan, std::string out, std::string pres)
{
    SynthFields f;
    f.reference = std::move(ref);
    f.channel = std::move(chan);
    f.output = std::move(out);
    f.prescaler = std::move(pres);
    // Marks that show whether a calculation wrote a field.
    f.rCounter = "old R";
    f.bCounter = "old B";
    f.aCounter = "old A";
    return f;
}

// ---- Frequencies to dividers ----

struct FromFrequencyCase {
    const char* name;
    // Reference and output are in MHz and the channel is in kHz, here and in the tables below.
    const char* ref;
    const char* chan;
    const char* out;
    const char* pres;
    Dividers expected;
};

class FromFrequency : public testing::TestWithParam<FromFrequencyCase> {};

TEST_P(FromFrequency, WritesRBA)
{
    const auto& c = GetParam();
    SynthFields f = frequencies(c.ref, c.chan, c.out, c.pres);
    calcFromFrequency(f);
    EXPECT_EQ(dividersOf(f), c.expected);
    // The frequency texts stay exactly as typed.
    EXPECT_EQ(f.reference, c.ref);
    EXPECT_EQ(f.channel, c.chan);
    EXPECT_EQ(f.output, c.out);
}

// N is the output divided by the channel; B is N divided by the prescaler and A is the remainder.
// By default 750000 kHz / 50 kHz = 15000 = 16 * 937 + 8, and R is 10000 / 50 = 200. An output
// between two channels goes down: 750.030 gives 15000.6, used as 15000. The output is first
// rounded to three decimals, so 750.0504 becomes 750.050 and N 15001. Without a usable reference
// or channel R is 3; without a usable output, channel or prescaler B and A are 0.
INSTANTIATE_TEST_SUITE_P(
    Plan, FromFrequency,
    testing::Values(
        FromFrequencyCase{"Defaults", "10", "50", "750", "16", {"200", "937", "8"}},
        FromFrequencyCase{"PrescalerOf32", "10", "50", "750", "32", {"200", "468", "24"}},
        FromFrequencyCase{
            "OffRasterGivesRasterPointBelow", "10", "50", "750.030", "16", {"200", "937", "8"}},
        FromFrequencyCase{
            "FourthDecimalRoundedAway", "10", "50", "750.0504", "16", {"200", "937", "9"}},
        FromFrequencyCase{"EmptyOutput", "10", "50", "", "16", {"200", "0", "0"}},
        FromFrequencyCase{"NegativeOutput", "10", "50", "-750", "16", {"200", "0", "0"}},
        FromFrequencyCase{"EmptyChannel", "10", "", "750", "16", {"3", "0", "0"}},
        FromFrequencyCase{"ZeroChannel", "10", "0", "750", "16", {"3", "0", "0"}},
        FromFrequencyCase{"EmptyReference", "", "50", "750", "16", {"3", "937", "8"}},
        FromFrequencyCase{"ZeroReference", "0", "50", "750", "16", {"3", "937", "8"}},
        FromFrequencyCase{"NoPrescalerChosen", "10", "50", "750", "", {"200", "0", "0"}},
        FromFrequencyCase{"ReferenceTruncates", "10", "30", "750", "16", {"333", "1562", "8"}},
        FromFrequencyCase{
            "LastOutputOf32BitProducts", "10", "1", "2147.483", "16", {"10000", "134217", "11"}},
        FromFrequencyCase{"OutputAbove2147MHz", "10", "200", "4000", "16", {"50", "1250", "0"}},
        FromFrequencyCase{
            "OutputAbove2147MHzOffRaster", "10", "50", "2200.049", "64", {"200", "687", "32"}},
        FromFrequencyCase{
            "ReferenceAbove2147MHz", "3000", "1", "750", "16", {"3000000", "46875", "0"}},
        // N itself needs more than 32 bits; only the counters written have to fit.
        FromFrequencyCase{"NBeyond32BitsWithCountersThatFit",
                          "10",
                          "0.001",
                          "3000.001",
                          "64",
                          {"10000000", "46875015", "40"}},
        // The prescaler text reads as a real rounded to a whole number, halves up.
        FromFrequencyCase{
            "PrescalerRoundedToWholeNumber", "10", "50", "750", "16.5", {"200", "882", "6"}}),
    caseName);

// ---- Failures: what was written before the failing read stands ----

struct FailureCase {
    const char* name;
    // A complete set of inputs, built by frequencies() so that the dividers start as markers.
    SynthFields fields;
    const char* message;
    // The dividers after the exception. A marker here means the calculation stopped before it
    // wrote that one.
    Dividers after;
};

class FromFrequencyFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(FromFrequencyFailure, KeepsEarlierWrites)
{
    const auto& c = GetParam();
    SynthFields f = c.fields;
    try {
        calcFromFrequency(f);
        // Without this, a calculation that raised no error could still pass when its dividers
        // happened to match.
        ADD_FAILURE() << "no error";
    } catch (const PortIO::ConversionError& e) {
        EXPECT_STREQ(e.what(), c.message);
    }
    EXPECT_EQ(dividersOf(f), c.after);
}

// The rows fix the order of work: output, channel and prescaler are read and B and A written
// before the reference is read. So "1O" as reference leaves the new 937 and 8 beside the old R. A
// result too large for 32 bits fails like a bad text: 2147483647 kHz / 0.001 kHz / 8 gives B
// 268435455875, and nothing is written. An R that is too large comes later, when B and A already
// stand.
INSTANTIATE_TEST_SUITE_P(Plan, FromFrequencyFailure,
                         testing::Values(FailureCase{"BadOutputWritesNothing",
                                                     frequencies("10", "50", "75O", "16"),
                                                     "'75O' is not a valid floating point value",
                                                     {"old R", "old B", "old A"}},
                                         FailureCase{"BadChannelWritesNothing",
                                                     frequencies("10", "5 0", "750", "16"),
                                                     "'5 0' is not a valid floating point value",
                                                     {"old R", "old B", "old A"}},
                                         FailureCase{"BadPrescalerWritesNothing",
                                                     frequencies("10", "50", "750", "x"),
                                                     "'x' is not a valid floating point value",
                                                     {"old R", "old B", "old A"}},
                                         FailureCase{"BadReferenceKeepsNewBA",
                                                     frequencies("1O", "50", "750", "16"),
                                                     "'1O' is not a valid floating point value",
                                                     {"old R", "937", "8"}},
                                         FailureCase{"OutputBeyond32BitKHz",
                                                     frequencies("10", "50", "3000000", "16"),
                                                     "'3000000000' is not a valid integer value",
                                                     {"old R", "old B", "old A"}},
                                         FailureCase{"BCounterBeyond32Bits",
                                                     frequencies("10", "0.001", "2147483.647", "8"),
                                                     "'268435455875' is not a valid integer value",
                                                     {"old R", "old B", "old A"}},
                                         FailureCase{"RCounterBeyond32BitsKeepsNewBA",
                                                     frequencies("2147483", "0.001", "750", "16"),
                                                     "'2147483000000' is not a valid integer value",
                                                     {"old R", "46875000", "0"}}),
                         caseName);

// ---- Dividers to frequencies ----

struct FromDividersCase {
    // Dividers and a channel as typed, with the frequency texts they should give. The prescaler
    // comes second, unlike in the tables above.
    const char* name;
    const char* r;
    const char* p;
    const char* b;
    const char* a;
    const char* chan;
    const char* refText;
    const char* outText;
};

class FromDividers : public testing::TestWithParam<FromDividersCase> {};

TEST_P(FromDividers, WritesFrequencies)
{
    const auto& c = GetParam();
    SynthFields f;
    f.rCounter = c.r;
    f.prescaler = c.p;
    f.bCounter = c.b;
    f.aCounter = c.a;
    f.channel = c.chan;
    calcFromDividers(f);
    EXPECT_EQ(f.reference, c.refText);
    EXPECT_EQ(f.output, c.outText);
    // The dividers are not rewritten.
    EXPECT_EQ(dividersOf(f), (Dividers{c.r, c.b, c.a}));
}

// The output is (P * B + A) * channel and the reference is R * channel. The defaults give (16 *
// 937 + 8) * 50 kHz = 750000 kHz, shown as 750.000. A divider text that isn't a whole number
// counts as 0: with A "12.5" only 14992 channels remain, which is 749.600. The channel is rounded
// to three decimals before use, so 0.0124 becomes 0.012, and 10000 times that is 120 kHz, not 124.
// The last row needs more than 32 bits for P * B.
INSTANTIATE_TEST_SUITE_P(
    Plan, FromDividers,
    testing::Values(
        FromDividersCase{"Defaults", "200", "16", "937", "8", "50", "10.000", "750.000"},
        FromDividersCase{"PrescalerOf32", "200", "32", "468", "24", "50", "10.000", "750.000"},
        FromDividersCase{"ANeedNotBeBelowP", "200", "16", "937", "20", "50", "10.000", "750.600"},
        FromDividersCase{"NonIntegerDividerCountsZero", "200", "16", "937", "12.5", "50", "10.000",
                         "749.600"},
        // Here the prescaler text reads as an integer, so a decimal one counts as 0.
        FromDividersCase{"NonIntegerPrescalerCountsZero", "200", "16.0", "937", "8", "50", "10.000",
                         "0.400"},
        FromDividersCase{"EmptyTexts", "", "", "", "", "", "0.000", "0.000"},
        FromDividersCase{"NegativeValuesPassThrough", "-200", "16", "-1", "0", "50", "-10.000",
                         "-0.800"},
        FromDividersCase{"ChannelRoundedToThreeDecimals", "10000", "8", "1", "0", "0.0124", "0.120",
                         "0.000"},
        FromDividersCase{"OutputAbove2147MHz", "50", "16", "1250", "0", "200", "10.000",
                         "4000.000"},
        FromDividersCase{"ProductBeyond32Bits", "1", "64", "2147483647", "0", "0.001", "0.000",
                         "137438.953"}),
    caseName);

// A channel that can't be read must raise the error before either frequency is written. The
// expected "10" and "750" are the values a new SynthFields starts with.
TEST(FromDividers, BadChannelLeavesFrequencies)
{
    SynthFields f;
    f.channel = "fifty";
    EXPECT_THROW(calcFromDividers(f), PortIO::ConversionError);
    EXPECT_EQ(f.reference, "10");
    EXPECT_EQ(f.output, "750");
}

// The texts go back into fields that are read as numbers, so 4000 must come out without a
// thousands separator. Trailing zeros are kept to three places.
TEST(FormatFrequency, ThreeDecimalsNoGrouping)
{
    EXPECT_EQ(formatFrequency(10), "10.000");
    EXPECT_EQ(formatFrequency(750.05), "750.050");
    EXPECT_EQ(formatFrequency(0.05), "0.050");
    EXPECT_EQ(formatFrequency(4000), "4000.000");
    EXPECT_EQ(formatFrequency(-0.05), "-0.050");
}

// ---- One channel up or down ----

struct StepCase {
    // One step from an output text. The channel is in kHz, so 50 moves the output by 0.050 MHz.
    const char* name;
    const char* out;
    const char* chan;
    bool up;
    const char* expected;
};

class Step : public testing::TestWithParam<StepCase> {};

TEST_P(Step, GivesOutputText)
{
    const auto& c = GetParam();
    EXPECT_EQ(steppedOutputFreq(c.out, c.chan, c.up), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Plan, Step,
    testing::Values(StepCase{"Up", "750", "50", true, "750.050"},
                    StepCase{"Down", "750", "50", false, "749.950"},
                    StepCase{"EmptyOutputUp", "", "50", true, "0.000"},
                    StepCase{"EmptyOutputDown", "", "50", false, "0.000"},
                    StepCase{"LettersInOutput", "abc", "50", true, "0.000"},
                    StepCase{"LoneDecimalPointReadsZero", ".", "50", true, "0.050"},
                    StepCase{"EmptyChannelRewritesOutput", "750", "", true, "750.000"},
                    StepCase{"LettersInChannelRewriteOutput", "750", "x", false, "750.000"},
                    StepCase{"BelowZero", "0", "50", false, "-0.050"},
                    StepCase{"ReadsWithoutThreeDecimalRounding", "0.0014", "0.1", true, "0.002"},
                    StepCase{"Above2147MHz", "4000", "200", true, "4000.200"}),
    caseName);

// Runs the step and the plan one after the other, from the default fields. One channel up makes N
// 15001 = 16 * 937 + 9 and one down makes it 14999 = 16 * 937 + 7, so only A changes.
TEST(Step, ThenPlanGivesNeighbouringN)
{
    for (const auto& [up, a] : {std::pair{true, "9"}, std::pair{false, "7"}}) {
        SynthFields f;
        f.output = steppedOutputFreq(f.output, f.channel, up);
        calcFromFrequency(f);
        EXPECT_EQ(dividersOf(f), (Dividers{"200", "937", a})) << (up ? "up" : "down");
    }
}

} // namespace

// ---- Bad input: a conversion error at worst, never anything else ----

struct BadText {
    const char* name;
    const char* text;
};

class PlanBadInput : public testing::TestWithParam<BadText> {};

// Puts the bad text into one field at a time and leaves the others at their defaults, so that an
// early failure on one field can't hide how another is handled. Only ConversionError is caught; an
// exception of another type leaves the test body and GoogleTest reports it as a failure.
TEST_P(PlanBadInput, FailsOnlyWithConversionError)
{
    const std::string bad = GetParam().text;
    for (std::string SynthFields::*field :
         {&SynthFields::reference, &SynthFields::channel, &SynthFields::output,
          &SynthFields::prescaler, &SynthFields::rCounter, &SynthFields::bCounter,
          &SynthFields::aCounter}) {
        SynthFields f;
        f.*field = bad;
        try {
            calcFromFrequency(f);
        } catch (const PortIO::ConversionError&) {
        }
        // A separate try, so this calculation runs even when the first one threw. It then works on
        // whatever the first had already written.
        try {
            calcFromDividers(f);
        } catch (const PortIO::ConversionError&) {
        }
    }
    // Stepping has a stricter rule than the calculations: it may not throw even a ConversionError,
    // whichever of its two texts is bad.
    EXPECT_NO_THROW(steppedOutputFreq(bad, "50", true));
    EXPECT_NO_THROW(steppedOutputFreq("750", bad, false));
    EXPECT_NO_THROW(steppedOutputFreq(bad, bad, true));
}

// Besides plain nonsense, the texts reach past the limits of the number types: the smallest 32-bit
// integer, reals near the ends of the double range, and 1e400 and 1e-400, which lie beyond it.
INSTANTIATE_TEST_SUITE_P(
    Plan, PlanBadInput,
    testing::Values(BadText{"Empty", ""}, BadText{"Letters", "abc"}, BadText{"LoneSign", "-"},
                    BadText{"LonePoint", "."}, BadText{"Huge", "99999999999999999999"},
                    BadText{"SmallestInteger", "-2147483648"}, BadText{"LargestReal", "1e308"},
                    BadText{"SmallestReal", "-1e308"}, BadText{"Underflow", "1e-400"},
                    BadText{"Overflow", "1e400"}, BadText{"Hex", "$FF"}, BadText{"Blanks", " 7 "}),
    caseName);
