// A chip defined in this test alone, as a new chip is added: its tables and its row, no
// product file changed. Its words, their decoding, the check of its settings and its place in
// the lists all come from the row, through the command line as a user drives it.

#include "cli/clifixture.h"

#include "chips/ChipTable.h"
#include "chips/FrequencyPlan.h"
#include "chips/LatchWord.h"
#include "chips/Latches.h"
#include "convert/PortIO.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using namespace RegisterMap;
using LatchWord::lowBits;

// PLL24X: three 24-bit latches, an 18-bit R counter (wider than either real family's), a 12-bit
// B, a 4-bit A and a prescaler of 16 or 32 chosen by one bit.
constexpr FieldLayout functionFields[] = {
    {"Prescaler", 1, nullptr, Role::Plan},      {"Current", 3, nullptr, Role::Setting},
    {"Power down", 1, nullptr, Role::Fixed, 0}, {"Spare", 17, nullptr, Role::Fixed, 0},
    {"Control", 2, controlMeaning, Role::Plan},
};
constexpr FieldLayout referenceFields[] = {
    {"Lock detect", 1, nullptr, Role::Fixed, 1},
    {"Spare", 3, nullptr, Role::Fixed, 0},
    {"R counter", 18, nullptr, Role::Plan},
    {"Control", 2, controlMeaning, Role::Plan},
};
constexpr FieldLayout nCounterFields[] = {
    {"Spare", 6, nullptr, Role::Fixed, 0},
    {"B counter", 12, nullptr, Role::Plan},
    {"A counter", 4, nullptr, Role::Plan},
    {"Control", 2, controlMeaning, Role::Plan},
};
constexpr LatchLayout functionLatch{Latch::Initialization, 24, functionFields};
constexpr LatchLayout referenceLatch{Latch::Reference, 24, referenceFields};
constexpr LatchLayout nCounterLatch{Latch::NCounter, 24, nCounterFields};
const Chips::LatchRow latches[] = {{Latch::Initialization, &functionLatch},
                                   {Latch::Reference, &referenceLatch},
                                   {Latch::NCounter, &nCounterLatch}};
const std::uint32_t prescalers[] = {16, 32};

Latches build(const SynthFields& f)
{
    const auto value = [](const std::string& text, int width) {
        return lowBits(PortIO::safeStrToInt(text), width);
    };
    return {
        LatchWord::compose(functionLatch, {{"Prescaler", f.prescaler == "32" ? 1u : 0u},
                                           {"Current", value(f.currentSetting1, 3)},
                                           {"Control", 3}}),
        LatchWord::compose(referenceLatch, {{"R counter", value(f.rCounter, 18)}, {"Control", 0}}),
        LatchWord::compose(nCounterLatch, {{"B counter", value(f.bCounter, 12)},
                                           {"A counter", value(f.aCounter, 4)},
                                           {"Control", 1}})};
}

Chips::ChipRow pll24x()
{
    Chips::ChipRow row;
    row.name = "pll24x";
    row.listText = "PLL24X";
    row.listIndex = 4;
    row.registerName = "PLL24X";
    row.family = ChipFamily::Family::ADF4110; // its pages are those of the ADF4110 family
    row.wordWidth = 24;
    row.latches = latches;
    row.prescalers = prescalers;
    row.start = {{"1", "2"}, "16", false, "0", true};
    row.lock = {3, true, false};
    row.build = &build;
    row.fromFrequency = &FrequencyPlan::calcFromFrequency;
    row.fromDividers = &FrequencyPlan::calcFromDividers;
    return row;
}

class MadeUpChip : public testing::Test {
protected:
    const Chips::ChipRow row = pll24x();
    const Chips::Registration registration{row};
    CliFixture cli;
};

TEST_F(MadeUpChip, IsListedAfterTheChipsOfTheTable)
{
    EXPECT_EQ(Chips::find("PLL24X"), &row);
    EXPECT_EQ(Chips::windowList().back(), &row);
    const CliRun run = cli.run({"words", "--chip", "pll25x"});
    EXPECT_EQ(run.status, Cli::exitValue);
    EXPECT_NE(run.err.find("trf3270, lmx2326, pll24x"), std::string::npos) << run.err;
}

TEST_F(MadeUpChip, ItsWordsAreComposedAndDecodedByItsOwnTables)
{
    const CliRun run =
        cli.run({"words", "--chip", "pll24x", "--r", "20000", "--b", "100", "--a", "3", "--json"});
    ASSERT_EQ(run.status, Cli::exitDone) << run.err;
    const nlohmann::json result = nlohmann::json::parse(run.out);
    // Worked out by hand from the tables: the lock detect bit and R << 2; B << 6, A << 2, 01;
    // current setting 7 << 20, 11.
    EXPECT_EQ(result["words"][0]["hex"], "700003");
    EXPECT_EQ(result["words"][1]["hex"], "813880");
    EXPECT_EQ(result["words"][2]["hex"], "00190D");
    EXPECT_EQ(result["words"][1]["chip"], "PLL24X");
    const nlohmann::json& r = result["words"][1]["fields"][2];
    EXPECT_EQ(r["name"], "R counter");
    EXPECT_EQ(r["width"], 18);
    EXPECT_EQ(r["value"], 20000);
    EXPECT_EQ(result["R"], 20000);
    EXPECT_EQ(result["N"], 100 * 16 + 3);
}

TEST_F(MadeUpChip, ItsSettingsAreCheckedAgainstItsFields)
{
    EXPECT_EQ(cli.run({"words", "--chip", "pll24x", "--r", "262143"}).status, Cli::exitDone);
    const CliRun run = cli.run({"words", "--chip", "pll24x", "--r", "262144"});
    EXPECT_EQ(run.status, Cli::exitValue);
    EXPECT_NE(run.err.find("--r: R counter = 262144 doesn't fit the 18-bit R counter (0 to "
                           "262143)"),
              std::string::npos)
        << run.err;
    const CliRun prescaler = cli.run({"words", "--chip", "pll24x", "--prescaler", "8"});
    EXPECT_EQ(prescaler.status, Cli::exitValue);
    EXPECT_NE(prescaler.err.find("the pll24x has no prescaler 8: its prescalers are 16, 32"),
              std::string::npos)
        << prescaler.err;
}

TEST_F(MadeUpChip, TheVirtualBoardReadsItsWordsAsThatChip)
{
    const CliRun run =
        cli.run({"send", "--chip", "pll24x", "--virtual", "--pause-ms", "0", "--prescaler", "32",
                 "--r", "20000", "--b", "100", "--a", "3", "--json"});
    ASSERT_EQ(run.status, Cli::exitDone) << run.err;
    const nlohmann::json board = nlohmann::json::parse(run.out)["board"];
    EXPECT_EQ(board["chip"], "PLL24X");
    EXPECT_EQ(board["R"], 20000);
    EXPECT_EQ(board["P"], 32);
    EXPECT_EQ(board["N"], 100 * 32 + 3);
}

} // namespace
