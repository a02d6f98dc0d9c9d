// verify: the wiring check through MUXOUT. Each case plays the chip's MUXOUT pin on a link's
// input as a board wired so would drive it, and the check must point at that wire.

#include "clifixture.h"

#include "chips/ADF4110_1_2_3.h"
#include "chips/FieldChoices.h"
#include "sim/RegisterDecode.h"
#include "support/CaseName.h"
#include "support/fakelinks.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>

#include <string>
#include <vector>

namespace {

using Chips::Muxout;

const std::string gpioLink = "gpio:gpiochip0:strobe=17,d0=27,d5=22,muxout=23";
const LineMapping gpioLines = {{17, false}, {27, false}, {22, false}};

// How the board in a case drives MUXOUT.
enum class Board {
    Follows,       // as the MUXOUT field it took says, locking at once
    NeverLocks,    // the same, but lock detect stays low (no reference, no VCO)
    LocksAfter1ms, // the same, locking 1 ms after lock detect is set
    Inverted,      // the same, inverted on the way to the input
    Toggles,       // toggling whatever is set: words latched with their bits off, so that
                   // the MUXOUT bits select a divider output
    KeepsTheFirst, // as the field of the first programming says, and no later one
    StuckHigh,     // the input reads high whatever
    StuckLow,      // the input reads low whatever
};

// The MUXOUT field of the last function or initialization latch among the words; nothing
// before any.
std::optional<Muxout> muxoutOf(const std::vector<std::string>& words, std::size_t upTo)
{
    std::optional<Muxout> value;
    for (std::size_t i = 0; i < words.size() && i < upTo; ++i) {
        const RegisterDecode::Register reg =
            RegisterDecode::decodeRegister(ADF4110_1_2_3::adf4113, words[i]);
        if (const auto field = reg.value("Muxout control"))
            value = static_cast<Muxout>(*field);
    }
    return value;
}

// MUXOUT as the board of the case drives it, from the levels the GPIO link put on its lines.
std::function<int()> boardOn(Board board, FakeGpioChipState& chip, FakeTime& time)
{
    auto toggle = std::make_shared<bool>(false);
    auto lockSetAt = std::make_shared<std::optional<Runner::Clock::time_point>>();
    // The field, decoded again only when the link has set the lines since.
    auto decodedSets = std::make_shared<std::size_t>(0);
    auto field = std::make_shared<std::optional<Muxout>>();
    return [board, &chip, &time, toggle, lockSetAt, decodedSets, field]() -> int {
        time.now += std::chrono::microseconds(1);
        if (board == Board::StuckHigh)
            return 1;
        if (board == Board::StuckLow)
            return 0;
        if (board == Board::Toggles) {
            *toggle = !*toggle;
            return *toggle ? 1 : 0;
        }
        if (*decodedSets != chip.sets.size()) {
            *decodedSets = chip.sets.size();
            const std::vector<std::string> words = decodeLineLevels(chip.sets, gpioLines);
            *field = muxoutOf(words, board == Board::KeepsTheFirst ? 3 : words.size());
        }
        const std::optional<Muxout> value = *field;
        bool level = false;
        switch (value.value_or(Muxout::ThreeState)) {
        case Muxout::High:
            level = true;
            break;
        case Muxout::DigitalLockDetect:
            if (!*lockSetAt)
                *lockSetAt = time.now;
            level = board != Board::NeverLocks &&
                    (board != Board::LocksAfter1ms ||
                     time.now - **lockSetAt >= std::chrono::milliseconds(1));
            break;
        case Muxout::NDivider:
        case Muxout::RDivider:
            *toggle = !*toggle;
            level = *toggle;
            break;
        default:
            level = false;
        }
        if (value != Muxout::DigitalLockDetect)
            lockSetAt->reset();
        return (board == Board::Inverted) != level ? 1 : 0;
    };
}

struct VerifyCase {
    const char* name;
    Board board;
    int status;
    std::vector<std::string> said; // in the output, in order
};

class Verify : public testing::TestWithParam<VerifyCase> {};

TEST_P(Verify, PointsAtTheWire)
{
    const VerifyCase& c = GetParam();
    CliFixture cli;
    FakeGpioChipState& chip = cli.gpio->addChip("pinctrl-bcm2711", 58);
    chip.input = boardOn(c.board, chip, cli.time);
    const CliRun run =
        cli.run({"verify", "--chip", "adf4113", "--link", gpioLink, "--pause-ms", "0"});
    EXPECT_EQ(run.status, c.status) << run.err;
    std::size_t at = 0;
    for (const std::string& part : c.said) {
        at = run.out.find(part, at);
        EXPECT_NE(at, std::string::npos) << "lacks: " << part << "\n" << run.out;
        if (at == std::string::npos)
            break;
    }
    // The last programming is the setting given: the chip's start, MUXOUT as it has it.
    const std::vector<std::string> words = decodeLineLevels(chip.sets, gpioLines);
    ASSERT_EQ(words.size(), 12u);
    const std::string start =
        ADF4110_1_2_3::adf4113.build(ADF4110_1_2_3::adf4113.startFields()).initLatch;
    EXPECT_EQ(words[9], start);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, Verify,
    testing::Values(
        VerifyCase{"WiredRight",
                   Board::Follows,
                   0,
                   {"MUXOUT set high: read high, as set", "MUXOUT set low: read low, as set",
                    "MUXOUT set to digital lock detect: locked after 1 µs, as set",
                    "All steps passed"}},
        VerifyCase{"LocksAfterADelay",
                   Board::LocksAfter1ms,
                   0,
                   {"locked after 1001 µs, as set", "All steps passed"}},
        VerifyCase{"MuxoutWireStuckHigh",
                   Board::StuckHigh,
                   4,
                   {"MUXOUT set low: read high, FAILED",
                    "The input never changed (it read high whatever MUXOUT was set to): check "
                    "the MUXOUT wire"}},
        VerifyCase{"MuxoutWireStuckLow",
                   Board::StuckLow,
                   4,
                   {"MUXOUT set high: read low, FAILED", "The input never changed",
                    "check the MUXOUT wire"}},
        VerifyCase{"InputInverted",
                   Board::Inverted,
                   4,
                   {"MUXOUT set high: read low, FAILED", "MUXOUT set low: read high, FAILED",
                    "it is inverted on the way; put '!' before its pin"}},
        VerifyCase{"BitsOffOnTheDataOrClock",
                   Board::Toggles,
                   4,
                   {"MUXOUT set high: read toggling, FAILED",
                    "Check the data wire (d0) first, then the clock (strobe)."}},
        VerifyCase{"FramingTakesTheFirstProgrammingAlone",
                   Board::KeepsTheFirst,
                   4,
                   {"MUXOUT set high: read high, as set", "MUXOUT set low: read high, FAILED",
                    "Check the framing wire (d5, latch enable) first"}},
        VerifyCase{"NoReferenceOrVco",
                   Board::NeverLocks,
                   4,
                   {"MUXOUT set to digital lock detect: not locked after 100 ms, FAILED",
                    "check the reference oscillator", "the VCO", "the loop filter"}}),
    caseName);

TEST(VerifyOnOtherLinks, PassesOnTheVirtualBoardAndGivesItsStepsInJson)
{
    CliFixture cli;
    const CliRun run = cli.run({"verify", "--chip", "lmx2326", "--link", "virtual", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json result = nlohmann::json::parse(run.out);
    EXPECT_EQ(result["passed"], true);
    EXPECT_EQ(result["locked"], true);
    ASSERT_EQ(result["steps"].size(), 3u);
    EXPECT_EQ(result["steps"][1]["read"], "read low");
    EXPECT_EQ(result["sent"].size(), 12u);
}

TEST(VerifyOnOtherLinks, ReadsAStuckStatusPinAsTheMuxoutWire)
{
    CliFixture cli;
    cli.port.status = [&cli] {
        cli.time.now += std::chrono::microseconds(1);
        return std::uint8_t{0x00}; // Select low whatever is sent
    };
    const CliRun run = cli.run({"verify", "--chip", "adf4113", "--link", "parport:muxout=select",
                                "--timeout", "5", "--pause-ms", "0"});
    EXPECT_EQ(run.status, 4) << run.err;
    EXPECT_NE(run.out.find("not locked after 5 ms, FAILED"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("check the MUXOUT wire"), std::string::npos) << run.out;
}

// A verify that Ctrl+C or a port fault cut short has passed no check: its JSON still says so,
// with the steps it took.
TEST(VerifyOnOtherLinks, CutShortItsJsonHasTheStepsTakenAndHasNotPassed)
{
    for (const bool interrupted : {true, false}) {
        CliFixture cli;
        cli.port.status = [&cli] {
            cli.time.now += std::chrono::microseconds(1);
            return std::uint8_t{0x10}; // Select high whatever is sent
        };
        // In the second programming (MUXOUT low), after the first step was read: the fifth
        // word, as each word writes 76 times.
        if (interrupted)
            cli.port.atPause = [](std::size_t pause) {
                if (pause == 200)
                    std::raise(SIGINT);
            };
        else
            cli.port.failOnWrite(4 * 76 + 10, "The port was unplugged.");
        const CliRun run = cli.run({"verify", "--chip", "adf4113", "--link",
                                    "parport:muxout=select", "--pause-ms", "1", "--json"});
        EXPECT_EQ(run.status, interrupted ? Cli::exitInterrupted : Cli::exitPortOrFile) << run.err;
        const nlohmann::json result = nlohmann::json::parse(run.out);
        EXPECT_EQ(result["passed"], false);
        EXPECT_EQ(result["locked"], false);
        EXPECT_TRUE(result["lock_us"].is_null());
        ASSERT_EQ(result["steps"].size(), 1u) << result;
        EXPECT_EQ(result["steps"][0]["step"], "MUXOUT set high");
        EXPECT_EQ(result.contains("error"), !interrupted) << result;
    }
}

TEST(VerifyOnOtherLinks, NeedsTheMuxoutInput)
{
    CliFixture cli;
    const CliRun run =
        cli.run({"verify", "--chip", "adf4113", "--link", "ftdi:strobe=0,d0=1,d5=2"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("verify: the link FTDI (strobe 0, d0 1, d5 2) has no MUXOUT input"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(cli.ftdi->devices.empty() || cli.ftdi->devices.front().bytes.empty());
}

} // namespace
