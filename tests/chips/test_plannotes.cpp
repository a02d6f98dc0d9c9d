// What the plan notes where the words make something other than what was asked: a frequency
// rounded to three decimals, an output off the channel grid, a channel spacing of none, and a
// B the chip's words raise (every B below 3 for the ADF4110 family, only 0 for the LMX2326).

#include "chips/ADF4110_1_2_3.h"
#include "chips/LMX2326.h"
#include "chips/PlanNotes.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct NoteCase {
    const char* name;
    const Chips::ChipRow* chip;
    std::function<void(SynthFields&)> ask; // over the chip's start fields
    bool fromDividers;
    std::vector<std::string> notes;
};

class PlanNotes : public testing::TestWithParam<NoteCase> {};

TEST_P(PlanNotes, SayWhatTheWordsMakeOtherThanAsked)
{
    const NoteCase& c = GetParam();
    SynthFields asked = c.chip->startFields();
    c.ask(asked);
    SynthFields planned = asked;
    (c.fromDividers ? c.chip->fromDividers : c.chip->fromFrequency)(planned);
    EXPECT_EQ(Chips::planNotes(*c.chip, asked, planned, c.fromDividers), c.notes);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, PlanNotes,
    testing::Values(
        NoteCase{"NoneOnTheGrid",
                 &ADF4110_1_2_3::adf4113,
                 [](SynthFields& f) {
                     f.channel = "200";
                     f.output = "4000";
                 },
                 false,
                 {}},
        // Rounded to 4000.000 by the plan's reading, which is a channel of the grid.
        NoteCase{"AnOutputRoundedOntoTheGrid",
                 &ADF4110_1_2_3::adf4113,
                 [](SynthFields& f) {
                     f.channel = "200";
                     f.output = "4000.0001";
                 },
                 false,
                 {"the output 4000.0001 MHz is not on the 200 kHz channel grid: 4000.000 MHz "
                  "is sent"}},
        // The plan takes the channel at or below the output.
        NoteCase{"AnOutputBetweenTwoChannels",
                 &LMX2326::lmx2326,
                 [](SynthFields& f) {
                     f.channel = "12.5";
                     f.output = "750.02";
                 },
                 false,
                 {"the output 750.02 MHz is not on the 12.5 kHz channel grid: 750.013 MHz is "
                  "sent"}},
        NoteCase{"AReferenceRounded",
                 &ADF4110_1_2_3::adf4110,
                 [](SynthFields& f) { f.reference = "10.0004"; },
                 false,
                 {"the reference frequency 10.0004 MHz is read to three decimals: 10.000 MHz"}},
        NoteCase{"AReferenceWithAnExponentRounded",
                 &ADF4110_1_2_3::adf4110,
                 [](SynthFields& f) { f.reference = "1.00004e1"; },
                 false,
                 {"the reference frequency 1.00004e1 MHz is read to three decimals: 10.000 MHz"}},
        NoteCase{"NoneForDecimalsThatAreZeros",
                 &ADF4110_1_2_3::adf4110,
                 [](SynthFields& f) { f.reference = "10.00000"; },
                 false,
                 {}},
        NoteCase{"AChannelRounded",
                 &ADF4110_1_2_3::adf4110,
                 [](SynthFields& f) { f.channel = "50.0004"; },
                 false,
                 {"the channel spacing 50.0004 kHz is read to three decimals: 50.000 kHz"}},
        NoteCase{"NoChannelSpacing",
                 &ADF4110_1_2_3::adf4110,
                 [](SynthFields& f) { f.channel = "0"; },
                 false,
                 {"the channel spacing 0 kHz is no spacing the plan can divide by: it sets B and "
                  "A to 0 and R to 3"}},
        // 1 MHz is 20 channels: B 1, A 4 with P 16; the words carry B 3, (3 x 16 + 4) x 50 kHz.
        NoteCase{"ABelow3RaisedForTheAdf4110Family",
                 &ADF4110_1_2_3::adf4110,
                 [](SynthFields& f) { f.output = "1"; },
                 false,
                 {"B 1 is raised to 3, the smallest B the adf4110 divides by: the chip makes "
                  "2.600 MHz, not 1.000 MHz"}},
        NoteCase{"ABGivenBelow3",
                 &ADF4110_1_2_3::adf4110,
                 [](SynthFields& f) {
                     f.rCounter = "200";
                     f.bCounter = "2";
                     f.aCounter = "0";
                     f.output = "750.03"; // the divider way reads no output
                 },
                 true,
                 {"B 2 is raised to 3, the smallest B the adf4110 divides by: the chip makes "
                  "2.400 MHz, not 1.600 MHz"}},
        NoteCase{"TheLmx2326RaisesAB0",
                 &LMX2326::lmx2326,
                 [](SynthFields& f) {
                     f.bCounter = "0";
                     f.aCounter = "3";
                 },
                 true,
                 {"B 0 is raised to 3, the smallest B the lmx2326 divides by: the chip makes "
                  "4.950 MHz, not 0.150 MHz"}},
        NoteCase{"TheLmx2326SendsAB2AsItIs",
                 &LMX2326::lmx2326,
                 [](SynthFields& f) {
                     f.bCounter = "2";
                     f.aCounter = "3";
                 },
                 true,
                 {}}),
    caseName);

} // namespace
