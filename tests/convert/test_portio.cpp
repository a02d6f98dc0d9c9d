#include "board/PortBits.h"
#include "convert/PortIO.h"
#include "support/CaseName.h"
#include "support/RecordingLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

using namespace PortIO;

namespace {

// The message of the ConversionError that fn raises, or nothing when it raises none.
template <typename Fn>
std::optional<std::string> conversionError(Fn fn)
{
    try {
        fn();
    } catch (const ConversionError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

std::string integerMessage(const std::string& text)
{
    return "'" + text + "' is not a valid integer value";
}

std::string floatMessage(const std::string& text)
{
    return "'" + text + "' is not a valid floating point value";
}

// ---- integer conversion ----

struct IntCase {
    const char* name;
    std::string text;
    std::optional<std::int32_t> value; // nothing: the conversion fails
};

class StrToIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(StrToIntTest, ReadsOrFailsWithTheText)
{
    const IntCase& c = GetParam();
    if (c.value) {
        EXPECT_EQ(strToInt(c.text), *c.value);
        EXPECT_EQ(safeStrToInt(c.text), *c.value);
    } else {
        EXPECT_EQ(conversionError([&] { strToInt(c.text); }), integerMessage(c.text));
        EXPECT_EQ(safeStrToInt(c.text), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    IntegerConversion, StrToIntTest,
    testing::Values(
        IntCase{"Decimal", "12", 12}, IntCase{"Negative", "-12", -12}, IntCase{"PlusSign", "+7", 7},
        IntCase{"LeadingBlanksSkipped", "   7", 7},
        IntCase{"TrailingBlankFails", "7 ", std::nullopt},
        IntCase{"BlankAfterSignFails", "- 7", std::nullopt},
        IntCase{"TwoSignsFail", "+-7", std::nullopt}, IntCase{"EmptyFails", "", std::nullopt},
        IntCase{"OnlyBlanksFail", "  ", std::nullopt}, IntCase{"OnlySignFails", "-", std::nullopt},
        IntCase{"DecimalPointFails", "12.5", std::nullopt},
        IntCase{"LettersFail", "abc", std::nullopt}, IntCase{"Int32Max", "2147483647", 2147483647},
        IntCase{"Int32Min", "-2147483648", INT32_MIN},
        IntCase{"AboveInt32MaxFails", "2147483648", std::nullopt},
        IntCase{"BelowInt32MinFails", "-2147483649", std::nullopt},
        IntCase{"HugeDecimalFails", "99999999999999999999999", std::nullopt},
        IntCase{"LeadingZerosDecimal", "0000000000000012", 12}, IntCase{"DollarHex", "$10", 16},
        IntCase{"LowerXHex", "x1f", 31}, IntCase{"UpperXHex", "X1F", 31},
        IntCase{"ZeroXHex", "0x1F", 31}, IntCase{"ZeroUpperXHex", "0XfF", 255},
        IntCase{"NegativeHex", "-$10", -16}, IntCase{"HexBlankBeforeMarker", " $A", 10},
        IntCase{"HexTopBitSetIsNegative", "$FFFFFFFF", -1},
        IntCase{"HexTopBitOnly", "$80000000", INT32_MIN},
        IntCase{"HexNineDigitsFail", "$100000000", std::nullopt},
        IntCase{"HexEightDigitsWithLeadingZeros", "$0000000F", 15},
        IntCase{"HexNineDigitsFailEvenAsLeadingZeros", "$000000001", std::nullopt},
        IntCase{"HexMarkerAloneFails", "$", std::nullopt},
        IntCase{"ZeroXAloneFails", "0x", std::nullopt},
        IntCase{"DollarThenZeroXFails", "$0x1F", std::nullopt},
        IntCase{"HexBadDigitFails", "$1G", std::nullopt}, IntCase{"Zero", "0", 0}),
    caseName);

// ---- real conversion ----

struct FloatCase {
    const char* name;
    std::string text;
    std::optional<double> value;
};

class StrToFloatTest : public testing::TestWithParam<FloatCase> {};

TEST_P(StrToFloatTest, ReadsOrFailsWithTheText)
{
    const FloatCase& c = GetParam();
    if (c.value)
        EXPECT_EQ(strToFloat(c.text), *c.value);
    else
        EXPECT_EQ(conversionError([&] { strToFloat(c.text); }), floatMessage(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    RealConversion, StrToFloatTest,
    testing::Values(FloatCase{"Integer", "750", 750.0}, FloatCase{"Fraction", "10.25", 10.25},
                    FloatCase{"BlanksAround", "  -1.5  ", -1.5}, FloatCase{"PlusSign", "+2", 2.0},
                    FloatCase{"LonePoint", ".", 0.0}, FloatCase{"TrailingPoint", "5.", 5.0},
                    FloatCase{"LeadingPoint", ".5", 0.5}, FloatCase{"Exponent", "1.5E3", 1500.0},
                    FloatCase{"NegativeExponent", "25e-1", 2.5},
                    FloatCase{"TinyReadsAsZero", "1e-400", 0.0},
                    FloatCase{"HugeFails", "1e400", std::nullopt},
                    FloatCase{"ExponentWithoutDigitsFails", "1e", std::nullopt},
                    FloatCase{"EmptyFails", "", std::nullopt},
                    FloatCase{"LoneSignFails", "-", std::nullopt},
                    FloatCase{"CommaFails", "1,5", std::nullopt},
                    FloatCase{"TwoPointsFail", "1.2.3", std::nullopt},
                    FloatCase{"BlankInsideFails", "1 5", std::nullopt},
                    FloatCase{"InfinityTextFails", "inf", std::nullopt},
                    FloatCase{"HexFails", "0x10", std::nullopt}),
    caseName);

// ---- mask formatting ----

struct FormatCase {
    const char* name;
    double value;
    std::string mask;
    std::string text;
};

class FormatFloatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatFloatTest, Formats)
{
    const FormatCase& c = GetParam();
    EXPECT_EQ(formatFloat(c.value, c.mask), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, FormatFloatTest,
    testing::Values(
        FormatCase{"ThreeDecimalsPadded", 10.0, "####0.000", "10.000"},
        FormatCase{"ThreeDecimalsHalfUp", 750.05, "####0.000", "750.050"},
        FormatCase{"LeadingZeroKept", 0.05, "##0.000", "0.050"},
        FormatCase{"ShortMaskSameText", 12345.5, "##0.000", "12345.500"},
        FormatCase{"HalfAwayFromZero", 2.5, "####0", "3"},
        FormatCase{"NegativeHalfAwayFromZero", -2.5, "####0", "-3"},
        FormatCase{"BelowHalf", 2.4999, "####0", "2"},
        FormatCase{"EmptyMaskIsInteger", 12.5, "", "13"},
        FormatCase{"NegativeRoundingToZeroHasNoSign", -0.0004, "####0.000", "0.000"},
        FormatCase{"NegativeZeroHasNoSign", -0.0, "####0", "0"},
        FormatCase{"NegativeKeepsSign", -1.25, "####0.000", "-1.250"},
        FormatCase{"CarryIntoNewDigit", 9.9996, "####0.000", "10.000"},
        // 0.0005 is stored as 0.000500000000000000010..., 1.0005 as 1.000499999999999944...:
        // the digits the mask sees are those of the stored value.
        FormatCase{"StoredValueJustAboveHalf", 0.0005, "####0.000", "0.001"},
        FormatCase{"StoredValueJustBelowHalf", 1.0005, "####0.000", "1.000"},
        // 123456789012345.0625 is exact; to 18 significant digits it is ...345.063 (the
        // 19th digit 5 rounds up), so the three-decimal text is .063, not the .062 that
        // rounding the exact value half to even would give.
        FormatCase{"RoundsThrough18Digits", 123456789012345.0625, "####0.000",
                   "123456789012345.063"},
        FormatCase{"LargeIntegerPlain", 1e20, "####0", "100000000000000000000"},
        FormatCase{"NotANumber", std::nan(""), "####0", "NAN"},
        FormatCase{"Infinity", -INFINITY, "####0", "-INF"}),
    caseName);

// Values exactly halfway between two texts, at the mask's last decimal or at the 18th
// significant digit, round away from zero; values stored just below a half round down.
INSTANTIATE_TEST_SUITE_P(
    Ties, FormatFloatTest,
    testing::Values(
        FormatCase{"HalfAtTheLastDecimal", 0.125, "0.00", "0.13"},
        FormatCase{"NegativeHalfAtTheLastDecimal", -0.125, "0.00", "-0.13"},
        FormatCase{"HalfWithAnOddDigitBefore", 0.375, "0.00", "0.38"},
        FormatCase{"HalfAtTheThirdDecimal", 0.0625, "0.000", "0.063"},
        FormatCase{"HalfOfAFrequency", 1234.5625, "####0.000", "1234.563"},
        FormatCase{"HalfToOne", 0.5, "####0", "1"},
        FormatCase{"NegativeHalfToMinusOne", -0.5, "####0", "-1"},
        FormatCase{"OneAndAHalf", 1.5, "####0", "2"},
        FormatCase{"HalfBelowTwoToThe52", 4503599627370495.5, "####0", "4503599627370496"},
        FormatCase{"HalfAboveTenToThe15", 1000000000000000.5, "####0", "1000000000000001"},
        FormatCase{"HalfAtTheNinthDecimal", 0.000244140625, "0.000000000", "0.000244141"},
        // 2.675 is stored as 2.67499999999999982..., 1.005 as 1.00499999999999989...
        FormatCase{"StoredJustBelowAHalf", 2.675, "0.00", "2.67"},
        FormatCase{"StoredJustBelowAHalfToo", 1.005, "0.00", "1.00"},
        // 2^-27 is 7.450580596923828125e-9, 19 digits: the 18-digit rounding goes up to
        // ...813 (to even it would be ...812); 2^-28 has 20, ...40625, and goes down.
        FormatCase{"HalfAtThe18thDigit", 0x1p-27, "0.00000000000000000000000000",
                   "0.00000000745058059692382813"},
        FormatCase{"QuarterAtThe18thDigit", 0x1p-28, "0.00000000000000000000000000",
                   "0.00000000372529029846191406"},
        // 32768001 / 2^15 is 1000.000030517578125 exactly, a half at its 18th digit.
        FormatCase{"HalfAtThe18thDigitOfAThousand", 1000.000030517578125, "0.000000000000000",
                   "1000.000030517578130"},
        FormatCase{"NegativeHalfAtThe18thDigit", -1000.000030517578125, "0.000000000000000",
                   "-1000.000030517578130"}),
    caseName);

TEST(FormatFloat, RejectsAMaskItCantShow)
{
    EXPECT_THROW(formatFloat(1.0, "#,##0.00"), std::invalid_argument);
}

// ---- rounding through the mask ----

struct RoundedCase {
    const char* name;
    std::string text;
    std::string mask;
    double value;
};

class RoundedStrToFloatTest : public testing::TestWithParam<RoundedCase> {};

TEST_P(RoundedStrToFloatTest, RoundsToTheMask)
{
    const RoundedCase& c = GetParam();
    EXPECT_EQ(roundedStrToFloat(c.text, c.mask), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Rounding, RoundedStrToFloatTest,
    testing::Values(RoundedCase{"DropsFourthDecimal", "750.0004", "####0.000", 750.0},
                    RoundedCase{"RoundsThirdDecimalUp", "750.0006", "####0.000", 750.001},
                    RoundedCase{"EmptyIsZero", "", "####0.000", 0.0},
                    RoundedCase{"EmptyIsZeroWithEmptyMask", "", "", 0.0},
                    RoundedCase{"EmptyMaskRoundsToInteger", "12.5", "", 13.0},
                    RoundedCase{"IntegerMask", "16.4", "####0", 16.0},
                    RoundedCase{"NegativeZeroReadsAsZero", "-0.0001", "####0.000", 0.0}),
    caseName);

TEST(RoundedStrToFloat, FailsOnTextThatIsNoNumber)
{
    EXPECT_EQ(conversionError([] { roundedStrToFloat("12a", "####0.000"); }), floatMessage("12a"));
    EXPECT_EQ(conversionError([] { roundedStrToFloat(" ", "####0.000"); }), floatMessage(" "));
}

struct RoundToIntCase {
    const char* name;
    double value;
    std::optional<std::int32_t> result;
    std::string failingText; // the formatted value in the message
};

class RoundToIntTest : public testing::TestWithParam<RoundToIntCase> {};

TEST_P(RoundToIntTest, RoundsHalfAwayFromZeroOrFails)
{
    const RoundToIntCase& c = GetParam();
    if (c.result)
        EXPECT_EQ(roundToInt(c.value), *c.result);
    else
        EXPECT_EQ(conversionError([&] { roundToInt(c.value); }), integerMessage(c.failingText));
}

INSTANTIATE_TEST_SUITE_P(
    Rounding, RoundToIntTest,
    testing::Values(RoundToIntCase{"HalfUp", 2.5, 3, ""},
                    RoundToIntCase{"NegativeHalfDown", -2.5, -3, ""},
                    RoundToIntCase{"BelowHalf", 2.4999, 2, ""},
                    RoundToIntCase{"SmallNegativeIsZero", -0.4, 0, ""},
                    RoundToIntCase{"Int32Max", 2147483647.4, 2147483647, ""},
                    RoundToIntCase{"Int32Min", -2147483648.0, INT32_MIN, ""},
                    RoundToIntCase{"AboveRangeFails", 2147483647.5, std::nullopt, "2147483648"},
                    RoundToIntCase{"BelowRangeFails", -3e9, std::nullopt, "-3000000000"},
                    RoundToIntCase{"NotANumberFails", std::nan(""), std::nullopt, "NAN"}),
    caseName);

// ---- bit strings ----

struct IntToBinCase {
    const char* name;
    std::int32_t value;
    int topBit;
    std::string bits;
};

class IntToBinTest : public testing::TestWithParam<IntToBinCase> {};

TEST_P(IntToBinTest, WritesTopBitFirst)
{
    const IntToBinCase& c = GetParam();
    EXPECT_EQ(intToBin(c.value, c.topBit), c.bits);
}

INSTANTIATE_TEST_SUITE_P(
    BitStrings, IntToBinTest,
    testing::Values(
        IntToBinCase{"Byte", 5, 7, "00000101"},
        IntToBinCase{"WiderValueKeepsLowBits", 300, 7, "00101100"},
        IntToBinCase{"NegativeTwosComplement", -1, 3, "1111"},
        IntToBinCase{"NegativeTopBitBelowThat", INT32_MIN, 31, "10000000000000000000000000000000"},
        IntToBinCase{"SingleBit", 1, 0, "1"}, IntToBinCase{"TopBitBelowZeroIsEmpty", 9, -1, ""},
        // Above bit 31 the sign bit repeats: the two's-complement form widened.
        IntToBinCase{"PositiveAbove31PadsZeros", 5, 35, "000000000000000000000000000000000101"},
        IntToBinCase{"NegativeAbove31PadsOnes", -2, 35, "111111111111111111111111111111111110"}),
    caseName);

TEST(IntToBin, HandlesAWideField)
{
    const std::string bits = intToBin(INT32_MIN, 99);
    ASSERT_EQ(bits.size(), 100u);
    EXPECT_EQ(bits, std::string(69, '1') + std::string(31, '0'));
}

struct BinToIntCase {
    const char* name;
    std::string bits;
    std::int32_t value;
};

class BinToIntTest : public testing::TestWithParam<BinToIntCase> {};

TEST_P(BinToIntTest, ReadsFromTheLastCharacter)
{
    const BinToIntCase& c = GetParam();
    EXPECT_EQ(binToInt(c.bits), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    BitStrings, BinToIntTest,
    testing::Values(
        BinToIntCase{"Empty", "", 0}, BinToIntCase{"One", "00000001", 1},
        BinToIntCase{"FramingAndData", "00100001", 0x21},
        BinToIntCase{"OtherCharacterSkipped", "1x1", 3}, BinToIntCase{"BlankSkipped", "1 01", 5},
        BinToIntCase{"DigitTwoSkipped", "102", 2},
        BinToIntCase{"TopBitSetIsNegative", "1" + std::string(31, '0'), INT32_MIN},
        BinToIntCase{"ThirtyTwoOnes", std::string(32, '1'), -1},
        // Beyond the 32nd binary digit from the right the digits don't fit and are dropped.
        BinToIntCase{"DigitsPast32Dropped", "101" + std::string(32, '0'), 0},
        BinToIntCase{"LowBitsOfALongText", std::string(40, '1') + "0", -2},
        BinToIntCase{"SkippedCharactersDontCount", "1" + std::string(300, 'x') + "0", 2}),
    caseName);

struct TextToBinCase {
    const char* name;
    std::string text;
    int topBit;
    std::string bits;
};

class DecToBinTest : public testing::TestWithParam<TextToBinCase> {};

TEST_P(DecToBinTest, NeverFails)
{
    const TextToBinCase& c = GetParam();
    EXPECT_EQ(decToBin(c.text, c.topBit), c.bits);
}

INSTANTIATE_TEST_SUITE_P(BitStrings, DecToBinTest,
                         testing::Values(TextToBinCase{"Decimal", "12", 5, "001100"},
                                         TextToBinCase{"NotANumberIsZero", "abc", 3, "0000"},
                                         TextToBinCase{"LeadingBlankAllowed", " 7", 3, "0111"},
                                         TextToBinCase{"TrailingBlankIsZero", "7 ", 3, "0000"},
                                         TextToBinCase{"EmptyIsZero", "", 2, "000"},
                                         TextToBinCase{"HexMarkerRead", "$F", 3, "1111"}),
                         caseName);

class HexToBinTest : public testing::TestWithParam<TextToBinCase> {};

TEST_P(HexToBinTest, ReadsHexadecimal)
{
    const TextToBinCase& c = GetParam();
    EXPECT_EQ(hexToBin(c.text, c.topBit), c.bits);
}

INSTANTIATE_TEST_SUITE_P(BitStrings, HexToBinTest,
                         testing::Values(TextToBinCase{"Plain", "1F", 7, "00011111"},
                                         TextToBinCase{"WithDollar", "$1F", 7, "00011111"},
                                         TextToBinCase{"LowerCase", "1f", 7, "00011111"},
                                         TextToBinCase{"EightDigits", "FFFFFFFF", 23,
                                                       std::string(24, '1')},
                                         TextToBinCase{"LongerThanField", "1FF", 7, "11111111"}),
                         caseName);

struct HexFailure {
    const char* name;
    std::string text;
    std::string messageText;
};

class HexToBinFailureTest : public testing::TestWithParam<HexFailure> {};

TEST_P(HexToBinFailureTest, NamesTheTextWithItsDollar)
{
    const HexFailure& c = GetParam();
    EXPECT_EQ(conversionError([&] { hexToBin(c.text, 7); }), integerMessage(c.messageText));
}

INSTANTIATE_TEST_SUITE_P(
    BitStrings, HexToBinFailureTest,
    testing::Values(HexFailure{"NotHex", "XYZ", "$XYZ"}, HexFailure{"ZeroXPrefix", "0x1F", "$0x1F"},
                    HexFailure{"Empty", "", "$"},
                    HexFailure{"NineDigits", "123456789", "$123456789"},
                    HexFailure{"NineDigitsWithLeadingZero", "0FFFFFFFF", "$0FFFFFFFF"},
                    HexFailure{"LeadingBlank", " 1F", "$ 1F"}),
    caseName);

TEST(IntToHex, UpperCaseZeroPadded)
{
    EXPECT_EQ(intToHex(10, 6), "00000A");
    EXPECT_EQ(intToHex(0x378, 3), "378");
    EXPECT_EQ(intToHex(0x1ABCDEF, 6), "1ABCDEF");
    EXPECT_EQ(intToHex(0xFFFFFFFFu, 6), "FFFFFFFF");
    EXPECT_EQ(intToHex(0, 0), "0");
}

struct BinToHexCase {
    const char* name;
    std::string bits;
    std::string hex;
};

class BinToHex : public testing::TestWithParam<BinToHexCase> {};

TEST_P(BinToHex, OneDigitPerFourBitsFromTheRight)
{
    EXPECT_EQ(binToHex(GetParam().bits), GetParam().hex);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BinToHex,
    testing::Values(BinToHexCase{"Empty", "", ""}, BinToHexCase{"OneBit", "1", "1"},
                    BinToHexCase{"PartialTopDigit", "10011", "13"},
                    BinToHexCase{"LeadingZerosKeepTheWidth", "000000000000000000000001", "000001"},
                    BinToHexCase{"TwentyOneBitsTakeSixDigits", "100000000000000000001", "100001"},
                    BinToHexCase{"BeyondThirtyTwoBits", "1111111111111111111111111111111111111110",
                                 "FFFFFFFFFE"},
                    BinToHexCase{"TopBitOfFortyKept", "1000000000000000000000000000000000000000",
                                 "8000000000"},
                    BinToHexCase{"OtherCharactersSkipped", "1 0x1-0", "A"},
                    BinToHexCase{"NoBinaryDigits", "abc", ""}),
    caseName);

// ---- port access ----

TEST(PortBits, ReadGivesNineCharacters)
{
    RecordingLink link;
    link.readValue = 0xA5;
    EXPECT_EQ(readPortBits(link, 0x378), "010100101");
    ASSERT_EQ(link.events().size(), 1u);
    EXPECT_EQ(link.events()[0],
              (RecordingLink::Event{RecordingLink::Event::Kind::Read, 0x378, 0xA5, 0}));
}

TEST(PortBits, WriteIsOneByteOfTheValue)
{
    RecordingLink link;
    writePortBits(link, 0x37A, "00000001");
    writePortBits(link, 0x378, "00100001");
    // Only the low 8 bits of a longer value reach the byte-wide port.
    writePortBits(link, 0x378, "100000101");
    using Kind = RecordingLink::Event::Kind;
    EXPECT_EQ(link.events(), (std::vector<RecordingLink::Event>{{Kind::Write, 0x37A, 0x01, 0},
                                                                {Kind::Write, 0x378, 0x21, 0},
                                                                {Kind::Write, 0x378, 0x05, 0}}));
}

} // namespace
