// Register sets in files: what the program writes reads back as the same words, the lists
// vendor tools export read as their words, and a line that can't be read is refused with its
// number, giving no words at all.

#include "chips/ADF4110_1_2_3.h"
#include "chips/LMX2326.h"
#include "convert/PortIO.h"
#include "settings/RegisterFile.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using RegisterFile::Format;

// Checks RegisterFile's write and read against each other and against fixed texts. The words
// function turns numbers into the binary texts that both sides are compared as, and adfDefaults is
// the set that nearly every accepted text must yield. Written sets go straight back into read,
// then two parameterized suites feed it literal texts: one compares the returned words, the other
// the whole message of the error thrown. Nothing touches the disk: read takes the content itself
// and a name for it.
std::vector<std::string> words(std::initializer_list<std::uint32_t> hex, int bits)
{
    std::vector<std::string> list;
    // intToBin takes the number of the highest bit, not a length, hence bits - 1: 23 gives a text
    // of 24 characters, so 0x000320 keeps its leading zeros. The cast changes no value here, as
    // words of 21 or 24 bits stay clear of the sign bit.
    for (const std::uint32_t value : hex)
        list.push_back(PortIO::intToBin(static_cast<std::int32_t>(value), bits - 1));
    return list;
}

// The order matters, since vectors compare item by item: initialization, reference, N counter. The
// lowest two bits of these words are 3, 0 and 1, the numbers of R3, R0 and R1 in the vendor lists
// below.
const std::vector<std::string> adfDefaults = words({0x5FF893, 0x000320, 0x23A921}, 24);

TEST(RegisterFile, WritesHexOneWordALineWithItsLatch)
{
    EXPECT_EQ(RegisterFile::write(adfDefaults, &ADF4110_1_2_3::adf4113, Format::Hex),
              "# chip: adf4113\n"
              "0x5FF893  # initialization latch\n"
              "0x000320  # reference latch\n"
              "0x23A921  # N counter latch\n");
}

TEST(RegisterFile, HexAndJsonReadBackAsTheSameWords)
{
    // 0x10EA61 has bit 20 set and so needs all 21 bits, while six hex digits alone would also suit
    // a word of 24.
    const std::vector<std::string> lmx = words({0x00F293, 0x000320, 0x10EA61}, 21);
    for (const Format format : {Format::Hex, Format::Json}) {
        // read isn't told the format, so it has to recognise hex or JSON from the content.
        EXPECT_EQ(
            RegisterFile::read(RegisterFile::write(adfDefaults, &ADF4110_1_2_3::adf4113, format),
                               "set", &ADF4110_1_2_3::adf4113),
            adfDefaults);
        EXPECT_EQ(RegisterFile::read(RegisterFile::write(lmx, &LMX2326::lmx2326, format), "set",
                                     &LMX2326::lmx2326),
                  lmx);
        // Without a chip, a 21-bit word keeps its length through "/21".
        EXPECT_EQ(RegisterFile::read(RegisterFile::write(lmx, nullptr, format), "set", nullptr),
                  lmx);
    }
}

struct ReadCase {
    const char* name;
    const char* content;
    std::vector<std::string> words;
};

class ReadsTheForms : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadsTheForms, AsTheirWords)
{
    EXPECT_EQ(RegisterFile::read(GetParam().content, "set", &ADF4110_1_2_3::adf4113),
              GetParam().words);
}

// Each text must give adfDefaults in its own order, whatever surrounds the words: R names,
// comments, blank lines, CRLF ends, or the decoded field rows of the command's output. Sets marked
// adf4110 or trf3270 are accepted for the adf4113. In the hex case the byte order mark is a
// literal of its own, because a 0 straight after \xBF would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    RegisterSets, ReadsTheForms,
    testing::Values(
        ReadCase{"VendorTabList", "R3\t0x5FF893\nR0\t0x000320\nR1\t0x23A921\n", adfDefaults},
        ReadCase{"VendorAssignments", "R3 = 0x5FF893\r\nR0 = 0x000320\r\nR1 = 0x23A921\r\n",
                 adfDefaults},
        ReadCase{"PlainHexWithComments", "# from the bench\n5FF893\n\n$000320 ; R\n23A921h\n",
                 adfDefaults},
        ReadCase{"JsonOfTheWordsCommand",
                 R"({"words": [{"binary": "010111111111100010010011"}, {"hex": "000320"},
                    {"hex": "23A921", "bits": 24}]})",
                 adfDefaults},
        ReadCase{"TextOfTheWordsCommand",
                 "Chip adf4113 (ADF4110 family), reference 10.000 MHz\n"
                 "R 200   P 16   B 937   A 8   N 15000\nWarnings: none\n\n"
                 "Initialization latch    5FF893    010111111111100010010011\n"
                 "  DB23-DB22   Prescaler              01    1      16/17\n\n"
                 "Reference latch         000320    000000000000001100100000\n"
                 "N counter latch         23A921    001000111010100100100001\n",
                 adfDefaults},
        ReadCase{"HexOfAnotherMemberOfTheFamily", "# chip: adf4110\n0x5FF893\n0x000320\n0x23A921\n",
                 adfDefaults},
        ReadCase{"HexAfterAByteOrderMark",
                 "\xEF\xBB\xBF"
                 "0x5FF893\r\n0x000320\r\n0x23A921\r\n",
                 adfDefaults},
        ReadCase{"JsonAfterAByteOrderMark",
                 "\xEF\xBB\xBF{\"words\": [{\"hex\": \"5FF893\"}, {\"hex\": \"000320\"}, "
                 "{\"hex\": \"23A921\"}]}",
                 adfDefaults},
        ReadCase{"JsonOfAnotherMemberOfTheFamily",
                 R"({"chip": "trf3270", "words": [{"hex": "5FF893"}, {"hex": "000320"},
                    {"hex": "23A921"}]})",
                 adfDefaults}),
    caseName);

struct RefusedCase {
    const char* name;
    const char* content;
    // The complete text of what(), starting with the name handed to read. Line-based input adds a
    // line number, as in set.hex:2, while a bad JSON word is named by its place, as in word 1.
    const char* message;
};

class RefusesAndReadsNothing : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusesAndReadsNothing, NamingTheLine)
{
    try {
        RegisterFile::read(GetParam().content, "set.hex", &ADF4110_1_2_3::adf4113);
        // Reached only if read returns, so a text that is wrongly accepted can't pass unnoticed.
        FAIL() << "read";
    } catch (const RegisterFile::RegisterFileError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// Some cases sit right at a limit: 0x1000000 sets bit 24 and needs 25 bits, one too many, and the
// cut-off JSON is 11 characters long, so its error is at column 12. Where the first line is a good
// word, the bad second one still makes the whole read throw. A chip name such as adf9999 gets the
// same refusal as the lmx2326.
INSTANTIATE_TEST_SUITE_P(
    RegisterSets, RefusesAndReadsNothing,
    testing::Values(
        RefusedCase{"NotAWord", "0x5FF893\nlock it\n",
                    "set.hex:2: 'lock it' is no register word: give one hex word a line, such "
                    "as 0x5FF893 or R0 0x5FF893"},
        RefusedCase{"TooWideForTheChip", "0x5FF893\n0x1000000\n",
                    "set.hex:2: 0x1000000 doesn't fit a word of 24 bits"},
        RefusedCase{"NoLatchOfTheChip", "{\"words\": [{\"binary\": \"0101\"}]}",
                    "set.hex: word 1: 4 bits, but the words of the adf4113 are 24"},
        RefusedCase{"HexOfAChipOfOtherRegisters", "# chip: lmx2326\n0x00F293\n",
                    "set.hex:1: this register set is the lmx2326's, and the adf4113 (ADF4110 "
                    "family) can't take its words: choose the lmx2326 for it, or import a set "
                    "of the adf4113"},
        RefusedCase{"JsonOfAChipOfOtherRegisters",
                    R"({"chip": "lmx2326", "words": [{"hex": "00F293", "bits": 21}]})",
                    "set.hex: this register set is the lmx2326's, and the adf4113 (ADF4110 "
                    "family) can't take its words: choose the lmx2326 for it, or import a set "
                    "of the adf4113"},
        RefusedCase{"HexOfAChipOfNoRow", "# chip: adf9999\n0x5FF893\n",
                    "set.hex:1: this register set is the adf9999's, and the adf4113 (ADF4110 "
                    "family) can't take its words: choose the adf9999 for it, or import a set "
                    "of the adf4113"},
        RefusedCase{"NotJson", "{\"words\": [",
                    "set.hex: this is not JSON: line 1, column 12: syntax error while parsing "
                    "value - unexpected end of input; expected '[', '{', or a literal"}),
    caseName);

} // namespace
