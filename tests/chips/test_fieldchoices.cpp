// Register fields set by their datasheet names: each lands in its own bits of its own latch,
// and what can't be set so is refused with what to give instead.

#include "chips/ADF4110_1_2_3.h"
#include "chips/FieldChoices.h"
#include "chips/LMX2326.h"
#include "convert/PortIO.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One field set by name, with the whole of each word it should give. The two words the field
// doesn't belong to must come out as their start values.
struct ChoiceCase {
    const char* name;
    const Chips::ChipRow* chip;
    // Matched without regard to case or spaces, as "lockdetectprecision" shows. A latch name and a
    // colon may come first, which is needed when two latches have a field of the same name.
    const char* field;
    // Either a number, decimal or with 0x, or one of the field's meanings in words, such as
    // "negative".
    const char* value;
    // The three words with the field set, in hex, as the datasheets' bit positions give them
    // from the start values' words (ADF4113 5FF893 000320 23A921; LMX2326 00F293 000320 10EA61).
    const char* init;
    const char* reference;
    const char* nCounter;
};

class FieldByName : public testing::TestWithParam<ChoiceCase> {};

TEST_P(FieldByName, LandsInItsBitsOfItsLatch)
{
    const ChoiceCase& c = GetParam();
    SynthFields fields = c.chip->startFields();
    // The choice is only recorded in the fields here; build puts it into the words. Comparing all
    // three words afterwards catches a value that lands in the wrong latch as well as one at the
    // wrong bit.
    Chips::addChoice(fields.registerFields, Chips::chooseField(*c.chip, c.field, c.value));
    const Latches latches = c.chip->build(fields);
    EXPECT_EQ(PortIO::binToHex(latches.initLatch), c.init);
    EXPECT_EQ(PortIO::binToHex(latches.referenceLatch), c.reference);
    EXPECT_EQ(PortIO::binToHex(latches.nLatch), c.nCounter);
}

// Only addresses are taken here, which doesn't need the chip rows to be initialised first, so the
// tables below can be built at start-up in whatever order the objects come.
const Chips::ChipRow* const adf = &ADF4110_1_2_3::adf4113;
const Chips::ChipRow* const lmx = &LMX2326::lmx2326;

// For AdfMuxoutByMeaning, "R divider output" is value 4. The start word 5FF893 ends in 1001 0011,
// where DB6-4 hold 001; putting 100 there gives 1100 0011, so the word becomes 5FF8C3. For
// AdfTimerCounter, clearing DB14-11 turns F8 into 80, giving 5F8093. Rows whose start bit is
// already set choose the opposite value, such as 0 for LmxPolarity, because setting the same value
// again would leave the word unchanged and prove nothing.
INSTANTIATE_TEST_SUITE_P(
    EveryFixedField, FieldByName,
    testing::Values(
        // ADF4110 family: function latch DB21 PD2, DB14-11 timer, DB8 CP three-state, DB7 PD
        // polarity, DB6-4 MUXOUT, DB3 PD1, DB2 counter reset; reference DB23 reserved, DB22
        // delay, DB21 sync, DB20 lock detect precision, DB19-18 test modes; AB DB23-22
        // reserved, DB21 CP gain.
        ChoiceCase{"AdfMuxoutByMeaning", adf, "muxout control", "R divider output", "5FF8C3",
                   "000320", "23A921"},
        ChoiceCase{"AdfPowerDown1", adf, "Power down 1", "1", "5FF89B", "000320", "23A921"},
        ChoiceCase{"AdfPowerDown2", adf, "POWER DOWN 2", "synchronous power-down", "7FF893",
                   "000320", "23A921"},
        ChoiceCase{"AdfCounterReset", adf, "Counter reset", "1", "5FF897", "000320", "23A921"},
        ChoiceCase{"AdfCpThreeState", adf, "CP three-state", "three-state", "5FF993", "000320",
                   "23A921"},
        ChoiceCase{"AdfPdPolarity", adf, "PD polarity", "negative", "5FF813", "000320", "23A921"},
        ChoiceCase{"AdfTimerCounter", adf, "Timer counter control", "0", "5F8093", "000320",
                   "23A921"},
        ChoiceCase{"AdfReferenceReserved", adf, "reference latch: Reserved", "1", "5FF893",
                   "800320", "23A921"},
        ChoiceCase{"AdfDelay", adf, "Delay", "1", "5FF893", "400320", "23A921"},
        ChoiceCase{"AdfSync", adf, "Sync", "1", "5FF893", "200320", "23A921"},
        ChoiceCase{"AdfLockDetectPrecision", adf, "lockdetectprecision", "5 cycles below 15 ns",
                   "5FF893", "100320", "23A921"},
        ChoiceCase{"AdfTestModeBits", adf, "Test mode bits", "0x3", "5FF893", "0C0320", "23A921"},
        ChoiceCase{"AdfNReserved", adf, "N counter latch: Reserved", "3", "5FF893", "000320",
                   "E3A921"},
        ChoiceCase{"AdfCpGain", adf, "CP gain", "current setting 1", "5FF893", "000320", "03A921"},
        // LMX2326: F latch DB20 test mode, DB19 power-down mode, DB18-16 test modes, DB8 CP
        // tri-state, DB7 polarity, DB6-4 Fo/LD, DB3 power down, DB2 counter reset; R latch
        // DB20 LD precision, DB19-16 test modes.
        ChoiceCase{"LmxFoLd", lmx, "Fo/LD", "R divider output", "00F2C3", "000320", "10EA61"},
        ChoiceCase{"LmxPowerDown", lmx, "Power down", "power-down", "00F29B", "000320", "10EA61"},
        ChoiceCase{"LmxCounterReset", lmx, "Counter reset", "1", "00F297", "000320", "10EA61"},
        ChoiceCase{"LmxCpTriState", lmx, "CP tri-state", "1", "00F393", "000320", "10EA61"},
        ChoiceCase{"LmxPolarity", lmx, "Phase detector polarity", "0", "00F213", "000320",
                   "10EA61"},
        ChoiceCase{"LmxTestMode", lmx, "Test mode", "1", "10F293", "000320", "10EA61"},
        ChoiceCase{"LmxPowerDownMode", lmx, "Power down mode", "1", "08F293", "000320", "10EA61"},
        ChoiceCase{"LmxFunctionTestModes", lmx, "function latch: Test modes", "7", "07F293",
                   "000320", "10EA61"},
        ChoiceCase{"LmxLdPrecision", lmx, "LD precision", "1", "00F293", "100320", "10EA61"},
        ChoiceCase{"LmxReferenceTestModes", lmx, "reference: test modes", "15", "00F293", "0F0320",
                   "10EA61"}),
    caseName);

// A field and value that chooseField must turn down, with the full message, since the text tells
// the user which option or name to use instead.
struct RefusalCase {
    const char* name;
    const Chips::ChipRow* chip;
    const char* field;
    const char* value;
    const char* message;
};

class FieldRefused : public testing::TestWithParam<RefusalCase> {};

TEST_P(FieldRefused, SaysWhatToGiveInstead)
{
    const RefusalCase& c = GetParam();
    try {
        Chips::chooseField(*c.chip, c.field, c.value);
        // Reached only when the choice was accepted; without it, a missing refusal would pass.
        FAIL() << "taken";
    } catch (const Chips::FieldError& error) {
        EXPECT_EQ(std::string(error.what()), c.message);
    }
}

// The rows cover a field that the plan, a setting or the latch itself decides, a name that needs
// its latch, a latch that doesn't exist, and a value out of range. The message gives the field's
// name as the chip spells it, so "prescaler" comes back as 'Prescaler'. A 3-bit field takes 0 to
// 7, which makes 8 the first number refused; a word that is no meaning of the field is refused
// with the same list.
INSTANTIATE_TEST_SUITE_P(
    Refusals, FieldRefused,
    testing::Values(
        RefusalCase{"PlanField", adf, "R counter", "5",
                    "'R counter' is set by the frequency plan: give --r instead"},
        RefusalCase{"PrescalerField", adf, "prescaler", "1",
                    "'Prescaler' is set by the frequency plan: give --prescaler instead"},
        RefusalCase{"SettingField", lmx, "Fastlock (GO bit)", "1",
                    "'Fastlock (GO bit)' is set by a setting: give --fastlock instead"},
        RefusalCase{"ControlBits", adf, "control", "1",
                    "'Control' is set by the latch each word is sent as"},
        RefusalCase{"SharedNameWithoutLatch", adf, "Reserved", "1",
                    "'Reserved' is a field of more than one latch: name it 'reference latch: "
                    "Reserved' or 'N counter latch: Reserved'"},
        RefusalCase{"UnknownLatch", adf, "gain latch: Reserved", "1",
                    "'gain latch' is no latch: name the reference, N counter or function latch"},
        RefusalCase{"TooLarge", adf, "Muxout control", "8",
                    "'8' doesn't fit the 3-bit Muxout control: give 0 to 7 (0 three-state "
                    "output, 1 digital lock detect, 2 N divider output, 3 DVDD, 4 R divider "
                    "output, 5 analog lock detect (N-channel open-drain), 6 serial data output, "
                    "7 DGND)"},
        RefusalCase{"Negative", lmx, "Power down", "-1",
                    "'-1' doesn't fit the 1-bit Power down: give 0 to 1 (0 normal operation, 1 "
                    "power-down)"},
        RefusalCase{"NoSuchMeaning", lmx, "Fo/LD", "lock",
                    "'lock' doesn't fit the 3-bit Fo/LD: "
                    "give 0 to 7 (0 tri-state, 1 digital lock detect, 2 N divider output, 3 active "
                    "high, 4 R divider output, 5 N-channel open-drain lock detect, 6 serial data "
                    "output, 7 active low)"}),
    caseName);

// The list holds only fields that may be set this way, so the counters and control bits are
// absent. Test modes exists in two latches and is listed with its latch each time, while names
// found once stand alone.
TEST(FieldByName, AnUnknownNameListsTheChipsFields)
{
    try {
        Chips::chooseField(LMX2326::lmx2326, "Muxout", "1");
        FAIL() << "taken";
    } catch (const Chips::FieldError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "'Muxout' is no field of the lmx2326: its fields are Test mode, Power down "
                  "mode, initialization latch: Test modes, CP tri-state, Phase detector polarity, "
                  "Fo/LD, Power down, Counter reset, LD precision, reference latch: Test modes");
    }
}

// The two names differ only in case and must count as one field. A size of 1 shows the second
// choice replaced the first instead of being added after it. Value 0 would have given 5FF883;
// value 4 gives 5FF8C3.
TEST(FieldByName, ALaterChoiceOfTheSameFieldWins)
{
    SynthFields fields = ADF4110_1_2_3::adf4113.startFields();
    Chips::addChoice(fields.registerFields,
                     Chips::chooseField(ADF4110_1_2_3::adf4113, "Muxout control", "0"));
    Chips::addChoice(fields.registerFields,
                     Chips::chooseField(ADF4110_1_2_3::adf4113, "MUXOUT CONTROL", "4"));
    ASSERT_EQ(fields.registerFields.size(), 1u);
    EXPECT_EQ(PortIO::binToHex(ADF4110_1_2_3::buildADF4110Latches(fields).initLatch), "5FF8C3");
}

} // namespace
