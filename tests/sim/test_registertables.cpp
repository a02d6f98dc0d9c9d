// The register tables serve both directions: every word a latch builder composes from them
// decodes, through the same tables, back to the field values its settings put in.

#include "chips/ADF4110_1_2_3.h"
#include "chips/LMX2326.h"
#include "chips/RegisterMap.h"
#include "sim/RegisterDecode.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace RegisterDecode;

// The latch is part of the key because field names repeat between latches: "Control" occurs in all
// three words, with the value 3, 0 or 1.
struct Expected {
    Latch latch;
    const char* field;
    std::uint32_t value;
};

// One group of settings, and what both chips' words must then hold. Two lists are needed because
// the chips name and encode their fields differently, and because the LMX2326 has a narrower A
// counter.
struct BuiltWordsCase {
    const char* name;
    // Changes a freshly constructed SynthFields in place. Whatever it leaves alone keeps its
    // default, so an empty function tests the defaults themselves.
    std::function<void(SynthFields&)> setup;
    std::vector<Expected> adf; // field values of the ADF4110-family words
    std::vector<Expected> lmx; // field values of the LMX2326 words
};

// What the builders always set, whatever the window shows.
const std::vector<Expected> adfFixed{
    {Latch::Initialization, "Power down 2", 0},
    {Latch::Initialization, "Timer counter control", 15},
    {Latch::Initialization, "CP three-state", 0},
    {Latch::Initialization, "PD polarity", 1},
    {Latch::Initialization, "Muxout control", 1},
    {Latch::Initialization, "Power down 1", 0},
    {Latch::Initialization, "Counter reset", 0},
    {Latch::Initialization, "Control", 3},
    {Latch::Reference, "Reserved", 0},
    {Latch::Reference, "Delay", 0},
    {Latch::Reference, "Sync", 0},
    {Latch::Reference, "Lock detect precision", 0},
    {Latch::Reference, "Test mode bits", 0},
    {Latch::Reference, "Control", 0},
    {Latch::NCounter, "Reserved", 0},
    {Latch::NCounter, "CP gain", 1},
    {Latch::NCounter, "Control", 1},
};
// The LMX2326 counterpart. Its N counter latch has only the control bits here, since the GO bit
// follows the fastlock setting and is listed case by case; the ADF's CP gain, in contrast, is 1
// whatever the settings are.
const std::vector<Expected> lmxFixed{
    {Latch::Initialization, "Test mode", 0},
    {Latch::Initialization, "Power down mode", 0},
    {Latch::Initialization, "Test modes", 0},
    {Latch::Initialization, "CP tri-state", 0},
    {Latch::Initialization, "Phase detector polarity", 1},
    {Latch::Initialization, "Fo/LD", 1},
    {Latch::Initialization, "Power down", 0},
    {Latch::Initialization, "Counter reset", 0},
    {Latch::Initialization, "Control", 3},
    {Latch::Reference, "LD precision", 0},
    {Latch::Reference, "Test modes", 0},
    {Latch::Reference, "Control", 0},
    {Latch::NCounter, "Control", 1},
};

// Decodes the three words and checks that each is the latch it is sent as, laid out as its
// table says, with the expected values.
void expectRoundTrip(const Latches& latches, const Chips::ChipRow& chip,
                     std::vector<Expected> expected, const std::vector<Expected>& fixed)
{
    // `expected` was taken by value, so the fixed entries can be appended without touching the
    // test parameter. From here on both kinds are checked by the same loop.
    expected.insert(expected.end(), fixed.begin(), fixed.end());
    // Pairs each word with the latch it is sent as. The strings are pointed to, not copied, which
    // is fine as `latches` outlives this function's use of them.
    const std::pair<const std::string*, Latch> words[] = {
        {&latches.initLatch, Latch::Initialization},
        {&latches.referenceLatch, Latch::Reference},
        {&latches.nLatch, Latch::NCounter}};
    for (const auto& [word, latch] : words) {
        SCOPED_TRACE(latchName(latch));
        // Naming the chip makes the decoder use this table instead of choosing one by the word's
        // length, so the test depends on the table the builder is paired with.
        const Register reg = decodeRegister(chip, *word);
        // Compares addresses: the register must refer to this very chip row. This and the fatal
        // checks after it return from the helper on failure, skipping the words still to come but
        // not the caller's check of the other chip.
        ASSERT_EQ(reg.chip, &chip);
        // The decoder takes the latch from the word's last two bits, so this fails if a builder
        // ends a word in the wrong control bits.
        ASSERT_EQ(reg.latch, latch);
        const RegisterMap::LatchLayout* layout = chip.layoutOf(latch);
        // The lookup yields a pointer, which has to be checked before the layout is read below.
        ASSERT_NE(layout, nullptr);
        ASSERT_EQ(word->size(), static_cast<std::size_t>(layout->wordWidth));
        // Makes one index valid for both lists in the loop below.
        ASSERT_EQ(reg.fields.size(), layout->fields.size());
        std::string joined;
        for (std::size_t i = 0; i < reg.fields.size(); ++i) {
            // Comparing names as well as widths matters: two neighbouring fields of equal width
            // could be swapped without changing the tiling.
            EXPECT_EQ(reg.fields[i].name, layout->fields[i].name);
            EXPECT_EQ(reg.fields[i].width, layout->fields[i].width);
            joined += reg.fields[i].bits();
        }
        // With the widths already matched to the table, this shows that the decoded fields
        // together hold every bit of the word, in order.
        EXPECT_EQ(joined, *word);
        // The list covers all three latches, so entries for the other two are passed over in each
        // round.
        for (const Expected& e : expected) {
            if (e.latch != latch)
                continue;
            SCOPED_TRACE(e.field);
            const Field* field = reg.field(e.field);
            // A name that the latch does not have fails here, so a misspelt expectation cannot
            // pass unnoticed.
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->value, e.value);
        }
    }
}

class BuiltWords : public testing::TestWithParam<BuiltWordsCase> {};

// Gives the same settings to both builders, the way one set of inputs serves either chip, and lets
// each chip's own table judge the result.
TEST_P(BuiltWords, EveryBuiltWordDecodesToItsSettings)
{
    // Starts from the defaults for every case, so no setting carries over from one case to
    // another.
    SynthFields fields;
    GetParam().setup(fields);
    {
        // The braces end this trace before the next chip's begins; without them an LMX2326 failure
        // would be reported under both names.
        SCOPED_TRACE("ADF4110 family");
        // The latches are a temporary bound to a const reference; it lives until the call returns,
        // which covers the pointers the helper takes into it.
        expectRoundTrip(ADF4110_1_2_3::buildADF4110Latches(fields), ADF4110_1_2_3::adf4113,
                        GetParam().adf, adfFixed);
    }
    {
        SCOPED_TRACE("LMX2326");
        expectRoundTrip(LMX2326::buildLMX2326Latches(fields), LMX2326::lmx2326, GetParam().lmx,
                        lmxFixed);
    }
}

// Short names that keep the tables of expected values below readable.
constexpr Latch Init = Latch::Initialization;
constexpr Latch Ref = Latch::Reference;
constexpr Latch NCounter = Latch::NCounter;

// The cases range from untouched defaults to full fields. The ADF prescaler settings 8, 32 and 64
// become the codes 0, 2 and 3, and the default gives 1. The LMX2326 lists have no prescaler entry
// because that chip has no such field.
INSTANTIATE_TEST_SUITE_P(Settings, BuiltWords,
                         testing::Values(BuiltWordsCase{"WindowDefaults",
                                                        [](SynthFields&) {},
                                                        {{Init, "Prescaler", 1},
                                                         {Init, "Current setting 2", 7},
                                                         {Init, "Current setting 1", 7},
                                                         {Init, "Fastlock mode", 0},
                                                         {Init, "Fastlock enable", 0},
                                                         {Ref, "Anti-backlash width", 0},
                                                         {Ref, "R counter", 500},
                                                         {NCounter, "B counter", 3},
                                                         {NCounter, "A counter", 0}},
                                                        {{Init, "Timeout counter", 0},
                                                         {Init, "Fastlock modes", 0},
                                                         {Ref, "R counter", 500},
                                                         {NCounter, "Fastlock (GO bit)", 0},
                                                         {NCounter, "B counter", 3},
                                                         {NCounter, "A counter", 0}}},
                                         BuiltWordsCase{"EveryFieldAwayFromItsDefault",
                                                        [](SynthFields& f) {
                                                            f.prescaler = "64";
                                                            // The two current settings get different values, so
                                                            // a builder that exchanged them would be caught.
                                                            f.currentSetting1 = "2";
                                                            f.currentSetting2 = "5";
                                                            // Fastlock shows up in more than one place: as the
                                                            // enable bit of the ADF initialization word, and on
                                                            // the LMX2326 both in the fastlock modes and as the
                                                            // GO bit of the N counter word.
                                                            f.fastlock = true;
                                                            // Mode 2 sets the single ADF mode bit to 1, while
                                                            // the LMX2326 expresses it as 0b101 in its three-bit
                                                            // field.
                                                            f.fastlockMode = "2";
                                                            f.fastlockCount = "17";
                                                            f.antiBacklash = 2;
                                                            f.rCounter = "12345";
                                                            f.bCounter = "4321";
                                                            // Fits the five bits of the LMX2326 as well as the
                                                            // six of the ADF family, so both words must hold 29.
                                                            f.aCounter = "29";
                                                        },
                                                        {{Init, "Prescaler", 3},
                                                         {Init, "Current setting 2", 5},
                                                         {Init, "Current setting 1", 2},
                                                         {Init, "Fastlock mode", 1},
                                                         {Init, "Fastlock enable", 1},
                                                         {Ref, "Anti-backlash width", 2},
                                                         {Ref, "R counter", 12345},
                                                         {NCounter, "B counter", 4321},
                                                         {NCounter, "A counter", 29}},
                                                        {{Init, "Timeout counter", 0b0111},
                                                         {Init, "Fastlock modes", 0b101},
                                                         {Ref, "R counter", 12345},
                                                         {NCounter, "Fastlock (GO bit)", 1},
                                                         {NCounter, "B counter", 4321},
                                                         {NCounter, "A counter", 29}}},
                                         BuiltWordsCase{"LargestValuesTheFieldsHold",
                                                        [](SynthFields& f) {
                                                            f.prescaler = "32";
                                                            f.currentSetting1 = "7";
                                                            // The low end on purpose, next to a 7 in the other
                                                            // setting: a bit spilling over from the neighbour
                                                            // would turn this 0 into something else.
                                                            f.currentSetting2 = "0";
                                                            f.fastlock = true;
                                                            // The ADF mode bit is expected to be 0 here although
                                                            // fastlock is on; the LMX2326 gets all three mode
                                                            // bits, 0b111.
                                                            f.fastlockMode = "4";
                                                            f.fastlockCount = "63";
                                                            f.antiBacklash = 3;
                                                            // All 14 bits of the R counter set: 2^14 - 1. One
                                                            // more would need a bit of the field above it.
                                                            f.rCounter = "16383";
                                                            // All 13 bits of the B counter set: 2^13 - 1.
                                                            f.bCounter = "8191";
                                                            // The limit of the five-bit LMX2326 counter, 2^5 -
                                                            // 1; the ADF field could go on to 63.
                                                            f.aCounter = "31";
                                                        },
                                                        {{Init, "Prescaler", 2},
                                                         {Init, "Current setting 2", 0},
                                                         {Init, "Current setting 1", 7},
                                                         {Init, "Fastlock mode", 0},
                                                         {Init, "Fastlock enable", 1},
                                                         {Ref, "Anti-backlash width", 3},
                                                         {Ref, "R counter", 16383},
                                                         {NCounter, "B counter", 8191},
                                                         {NCounter, "A counter", 31}},
                                                        {{Init, "Timeout counter", 0b1111},
                                                         {Init, "Fastlock modes", 0b111},
                                                         {Ref, "R counter", 16383},
                                                         {NCounter, "Fastlock (GO bit)", 1},
                                                         {NCounter, "B counter", 8191},
                                                         {NCounter, "A counter", 31}}},
                                         BuiltWordsCase{"SixBitAOnlyTheAdfHolds",
                                                        [](SynthFields& f) {
                                                            f.prescaler = "8";
                                                            f.fastlock = false;
                                                            // With fastlock off the chosen mode must not reach
                                                            // the LMX2326 word: its fastlock modes and GO bit
                                                            // are all 0. The ADF list checks only the enable bit
                                                            // in this case.
                                                            f.fastlockMode = "3";
                                                            f.fastlockCount = "5";
                                                            f.antiBacklash = 1;
                                                            f.rCounter = "1";
                                                            f.bCounter = "100";
                                                            // Fills the six bits of the ADF counter. The LMX2326
                                                            // has five, and its word is expected to hold 31,
                                                            // with B still 100: the excess bit must not run into
                                                            // the B counter next to it.
                                                            f.aCounter = "63";
                                                        },
                                                        {{Init, "Prescaler", 0},
                                                         {Init, "Fastlock enable", 0},
                                                         {Ref, "Anti-backlash width", 1},
                                                         {Ref, "R counter", 1},
                                                         {NCounter, "B counter", 100},
                                                         {NCounter, "A counter", 63}},
                                                        {{Init, "Timeout counter", 0b0001},
                                                         {Init, "Fastlock modes", 0},
                                                         {Ref, "R counter", 1},
                                                         {NCounter, "Fastlock (GO bit)", 0},
                                                         {NCounter, "B counter", 100},
                                                         {NCounter, "A counter", 31}}}),
                         caseName);

// Each table tiles its word: the widths add up to the chip's word width, and every name is
// used once within its latch, so that a value can be read by its name.
TEST(RegisterTables, FieldsAddUpToTheWordAndHaveDistinctNames)
{
    // Walks the list of chips instead of naming them, so a chip added to that list is checked
    // without a change here.
    for (const Chips::ChipRow* chip : Chips::all()) {
        for (const Chips::LatchRow& row : chip->latches) {
            const RegisterMap::LatchLayout* layout = row.layout;
            SCOPED_TRACE(std::string(chip->name) + " " + latchName(row.latch));
            int width = 0;
            // Started anew for each latch, as names need to be distinct only within one; "Control"
            // is in every one. The views refer to the names in the tables and copy nothing.
            std::vector<std::string_view> names;
            for (const RegisterMap::FieldLayout& field : layout->fields) {
                // An empty field would not change the sum of the widths, so that check could not
                // reveal it. The check after this one shifts by the width and treats 32 and up
                // apart, because shifting a 32-bit value that far is undefined in C++.
                EXPECT_GT(field.width, 0) << field.name;
                // A fixed value the builder writes fits its field.
                EXPECT_EQ(field.width >= 32 ? 0u : field.fixed >> field.width, 0u) << field.name;
                width += field.width;
                // Counts before the name is added, so the first use finds 0 and a repeated name is
                // reported where it occurs the second time.
                EXPECT_EQ(std::count(names.begin(), names.end(), field.name), 0) << field.name;
                names.push_back(field.name);
            }
            EXPECT_EQ(width, layout->wordWidth);
            // All latches of a chip share one width, which is what allows a chip to be suggested
            // from the length of a word alone.
            EXPECT_EQ(layout->wordWidth, chip->wordWidth);
            // Compares addresses, so the lookup has to return this row's own table; a latch listed
            // twice for a chip with different tables would fail for one of them.
            EXPECT_EQ(chip->layoutOf(row.latch), layout);
            // The control bits have to be the last two of the word in every latch, since they are
            // read before it is known which layout applies.
            EXPECT_EQ(layout->fields.back().name, RegisterMap::FieldName::Control);
            EXPECT_EQ(layout->fields.back().width, 2);
        }
    }
}

// The control bits a builder ends a word in are the ones the decoder reads the latch from.
TEST(RegisterTables, ControlBitsReadBackAsTheirLatch)
{
    // Latch::None is left out, as it marks a word without a latch and has no control bits to read
    // back.
    for (const Latch latch :
         {Latch::Reference, Latch::NCounter, Latch::Function, Latch::Initialization}) {
        const std::string bits = RegisterMap::controlBitsOf(latch);
        // Fatal, so that std::stoul is not given an empty string, for which it would throw.
        ASSERT_EQ(bits.size(), 2u);
        // Base 2 with the high bit first, the order in which the word ends: "11" becomes 3, the
        // initialization latch, and "10" becomes 2, the function latch.
        const auto value = static_cast<std::uint32_t>(std::stoul(bits, nullptr, 2));
        EXPECT_EQ(RegisterMap::latchOfControlBits(value), latch) << bits;
    }
}

} // namespace
