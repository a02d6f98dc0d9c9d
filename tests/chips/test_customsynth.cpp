/*
 * Checks the conversions between a custom register's binary entry and its hex view. Binary to hex
 * runs over a table of texts; hex to binary also takes a length, and any result goes back through
 * cusUpdateHex, so the two directions are checked against each other. The second direction can end
 * in a new entry, in nullopt for no change, or in an exception.
 */
#include "chips/CustomSynth.h"

#include "convert/PortIO.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

using CustomSynth::cusUpdateBinary;
using CustomSynth::cusUpdateHex;

struct HexCase {
    const char* name;
    std::string binary;
    const char* hex;
};

class BinaryToHex : public testing::TestWithParam<HexCase> {};

TEST_P(BinaryToHex, GivesHexView)
{
    EXPECT_EQ(cusUpdateHex(GetParam().binary), GetParam().hex);
}

// Six digits are the least shown, so 1010 is ten and gives 00000A, while a set bit 31 needs all
// eight digits. In 1x1 the x is dropped and 11 gives 3.
INSTANTIATE_TEST_SUITE_P(
    Custom, BinaryToHex,
    testing::Values(HexCase{"PaddedToSixDigits", "1010", "00000A"},
                    HexCase{"EmptyGivesEmpty", "", ""}, HexCase{"UpperCase", "11111111", "0000FF"},
                    HexCase{"Bit31SetGivesEightDigits", "1" + std::string(31, '0'), "80000000"},
                    HexCase{"OtherCharactersSkipped", "1x1", "000003"},
                    HexCase{"NoBitsGivesZero", "abc", "000000"}),
    caseName);

struct BinaryCase {
    const char* name;
    const char* hex;
    const char* length;
    // nullopt means the entry stays as it is; an empty string means it is cleared.
    std::optional<std::string> binary;
    const char* hexAfter; // the hex view the new binary entry then shows
};

class HexToBinary : public testing::TestWithParam<BinaryCase> {};

TEST_P(HexToBinary, GivesBinaryEntry)
{
    const auto& c = GetParam();
    const std::optional<std::string> binary = cusUpdateBinary(c.hex, c.length);
    EXPECT_EQ(binary, c.binary);
    if (binary) {
        EXPECT_EQ(cusUpdateHex(*binary), c.hexAfter);
    }
}

// The length counts bits kept from the right: 1FF is nine ones, and length 8 leaves eight, which
// read back as FF. XYZ with length 0 gives nullopt and no error, which proves the length is read
// first.
INSTANTIATE_TEST_SUITE_P(
    Custom, HexToBinary,
    testing::Values(
        BinaryCase{"LowerCaseWithLength24", "1f", "24", "000000000000000000011111", "00001F"},
        BinaryCase{"CutToLength", "1FF", "8", "11111111", "0000FF"},
        BinaryCase{"DollarAllowed", "$1F", "8", "00011111", "00001F"},
        BinaryCase{"EightDigits", "FFFFFFFF", "24", std::string(24, '1'), "FFFFFF"},
        BinaryCase{"EmptyHexClearsBinary", "", "24", "", ""},
        BinaryCase{"LongestLength", "1", "32767", std::string(32766, '0') + '1', "000001"},
        BinaryCase{"LengthZeroChangesNothing", "1f", "0", std::nullopt, ""},
        BinaryCase{"EmptyLengthChangesNothing", "1f", "", std::nullopt, ""},
        BinaryCase{"LettersInLengthChangeNothing", "1f", "abc", std::nullopt, ""},
        BinaryCase{"NegativeLengthChangesNothing", "1f", "-3", std::nullopt, ""},
        BinaryCase{"LengthReadBeforeHex", "XYZ", "0", std::nullopt, ""}),
    caseName);

TEST(HexToBinary, NotHexNamesTheTextWithItsDollar)
{
    try {
        cusUpdateBinary("XYZ", "24");
        ADD_FAILURE() << "no error";
    } catch (const PortIO::ConversionError& e) {
        EXPECT_STREQ(e.what(), "'$XYZ' is not a valid integer value");
    }
    EXPECT_THROW(cusUpdateBinary("0x1F", "24"), PortIO::ConversionError);
}

TEST(HexToBinary, LengthBeyondAnEntryIsRefused)
{
    // 32768 is one past the longest length accepted in the table above.
    for (const char* length : {"32768", "2147483647"}) {
        try {
            cusUpdateBinary("1F", length);
            ADD_FAILURE() << "no error for " << length;
        } catch (const std::length_error& e) {
            EXPECT_EQ(std::string(e.what()), "A register length of " + std::string(length) +
                                                 " bits is too long: the most is 32767 bits");
        }
    }
}

} // namespace
