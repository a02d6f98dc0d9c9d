// send --lock-detect: MUXOUT set to lock detect in the words, the wait for lock on each link's
// MUXOUT input as a fake plays it, what is printed and the exit status, and the usage errors.

#include "clifixture.h"

#include "links/LinkTable.h"
#include "support/CaseName.h"
#include "support/DecodeWords.h"
#include "support/fakelinks.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Script = MuxoutPlay::Script;
using std::chrono::microseconds;

// Plays MUXOUT on the input the link's text names: a status pin (ack, or busy with the
// port's inversion), a GPIO line, an FTDI pin.
void play(CliFixture& cli, const std::string& link, MuxoutPlay& muxout)
{
    // One script serves all three fakes, so a test can name any of these links and see the same
    // MUXOUT, played against the fixture's fake time.
    std::function<bool()> level = muxout.on(cli.time);
    // The functions set here are called after play has returned, so they hold copies of level and
    // link, not references to them.
    cli.port.status = [level, link] {
        // The port inverts Busy: a high pin reads as 0 in bit 7 (0x80). Locked is therefore 0x00
        // here, and a reader that forgot the inversion would see lock exactly when there is none.
        if (link.find("busy") != std::string::npos)
            return std::uint8_t(level() ? 0x00 : 0x80);
        // Ack is bit 6 (0x40) and isn't inverted, so a high pin reads as 1.
        return std::uint8_t(level() ? 0x40 : 0x00);
    };
    cli.gpio->addChip("pinctrl-bcm2711", 58).input = [level] { return level() ? 1 : 0; };
    // 0x08 is bit 3, the pin that muxout=3 names in the ftdi link below. The two must change
    // together.
    cli.ftdi->addDevice({0x0403, 0x6001}, "A50285BI").pins = [level] {
        return std::optional<std::uint8_t>(level() ? 0x08 : 0x00);
    };
}

struct LockCase {
    const char* name;
    std::string link;
    Script script;
    // Matters only to Script::LocksAfter; the stuck scripts pass 0.
    long delayUs;
    std::vector<std::string> options; // after send --chip adf4113 --link LINK
    // 0 when lock was seen, 4 when the wait ran out.
    int status;
    std::string said; // the line printed after the words
};

class SendLockDetect : public testing::TestWithParam<LockCase> {};

TEST_P(SendLockDetect, WaitsForLockOnTheLinksInput)
{
    const LockCase& c = GetParam();
    CliFixture cli;
    // Built before play and kept until the end of the test, so it is still there while the run
    // reads the levels.
    MuxoutPlay muxout{c.script, microseconds(c.delayUs)};
    play(cli, c.link, muxout);
    std::vector<std::string> arguments = {"send", "--chip",     "adf4113", "--link",
                                          c.link, "--pause-ms", "0"};
    // Added last, so a case can give the timeout joined ("--lock-detect=50"), as a separate word
    // ("--lock-detect", "50") or not at all.
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const CliRun run = cli.run(arguments);
    EXPECT_EQ(run.status, c.status) << run.err;
    // The line breaks on both sides make it a whole line. Without them "locked after 50 ms" would
    // also be found inside "not locked after 50 ms".
    EXPECT_NE(run.out.find("\n" + c.said + "\n"), std::string::npos) << run.out;
    // Not locking is a result, not an error: even with status 4 the error stream stays empty.
    EXPECT_EQ(run.err, "");
}

const std::string gpio = "gpio:gpiochip0:strobe=17,d0=27,d5=22,muxout=23";
const std::string ftdi = "ftdi:strobe=0,d0=1,d5=2,muxout=3";

// Without a value the wait is 100 ms, as FtdiStuckLow shows. The 80000 µs of
// ParportAckLocksTooLate would fit into that, so its failure proves that the given 50 ms is used;
// 40000 µs is 40 ms and fits into 50. The virtual board takes its level from none of the fakes, so
// it locks at 0 µs although its script is StuckLow.
INSTANTIATE_TEST_SUITE_P(
    Links, SendLockDetect,
    testing::Values(
        LockCase{
            "GpioStuckHigh", gpio, Script::StuckHigh, 0, {"--lock-detect"}, 0, "locked after 1 µs"},
        LockCase{"GpioLocksAfterADelay",
                 gpio,
                 Script::LocksAfter,
                 250,
                 {"--lock-detect"},
                 0,
                 "locked after 250 µs"},
        LockCase{"FtdiStuckLow",
                 ftdi,
                 Script::StuckLow,
                 0,
                 {"--lock-detect"},
                 4,
                 "not locked after 100 ms"},
        LockCase{"FtdiLocksAfterADelay",
                 ftdi,
                 Script::LocksAfter,
                 1200,
                 {"--lock-detect"},
                 0,
                 "locked after 1200 µs"},
        LockCase{"ParportBusyLocksWithinTheTimeout",
                 "parport:muxout=busy",
                 Script::LocksAfter,
                 40000,
                 {"--lock-detect=50"},
                 0,
                 "locked after 40000 µs"},
        LockCase{"ParportAckLocksTooLate",
                 "parport:muxout=ack",
                 Script::LocksAfter,
                 80000,
                 {"--lock-detect", "50"},
                 4,
                 "not locked after 50 ms"},
        LockCase{"VirtualBoardLocks",
                 "virtual",
                 Script::StuckLow,
                 0,
                 {"--lock-detect"},
                 0,
                 "locked after 0 µs"}),
    caseName);

TEST(SendLockDetect, SendsMuxoutAtDigitalLockDetect)
{
    CliFixture cli;
    const CliRun run = cli.run({"send", "--chip", "adf4113", "--link", "virtual", "--lock-detect"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The search below starts here, so the line must be in what the board received; the same text
    // earlier in the output wouldn't count.
    const auto received = run.out.find("The virtual board received");
    ASSERT_NE(received, std::string::npos);
    EXPECT_NE(run.out.find("Muxout control         001   1      digital lock detect", received),
              std::string::npos)
        << run.out;
}

TEST(SendLockDetect, GivesLockedAndLockTimeInJson)
{
    for (const Script script : {Script::LocksAfter, Script::StuckLow}) {
        // A new fixture for each script, so that neither the fake time nor the levels of the first
        // run carry over into the second.
        CliFixture cli;
        MuxoutPlay muxout{script, microseconds(300)};
        play(cli, gpio, muxout);
        const CliRun run = cli.run({"send", "--chip", "adf4113", "--link", gpio, "--lock-detect",
                                    "--json", "--pause-ms", "0"});
        const nlohmann::json result = nlohmann::json::parse(run.out);
        const bool locks = script == Script::LocksAfter;
        EXPECT_EQ(run.status, locks ? 0 : 4);
        EXPECT_EQ(result["locked"], locks);
        // nlohmann::json() is null: without lock the key is still there, but it holds no number
        // that could be taken for a time.
        EXPECT_EQ(result["lock_us"], locks ? nlohmann::json(300) : nlohmann::json());
        // All three words are sent in both cases, since the wait comes after them.
        EXPECT_EQ(result["sent"].size(), 3u);
    }
}

// A send that Ctrl+C or a port fault cuts short before its wait has seen no lock: its JSON
// still has locked and lock_us.
TEST(SendLockDetect, CutShortItsJsonSaysNotLocked)
{
    for (const bool interrupted : {true, false}) {
        CliFixture cli;
        // Ack is high from the start, so a wait that did run would report lock at once. That makes
        // "locked": false below evidence that the wait was not reached. Each read moves the fake
        // time on by a microsecond.
        cli.port.status = [&cli] {
            cli.time.now += std::chrono::microseconds(1);
            return std::uint8_t{0x40}; // Ack high whatever is sent
        };
        // In the second word: pauses 49 to 96, writes 77 to 152.
        if (interrupted)
            cli.port.atPause = [](std::size_t pause) {
                // The 12th of the second word's 48 pauses, so one word is complete and the next is
                // partly out. std::raise runs the handler before it returns, and the interrupt
                // therefore arrives at exactly this pause.
                if (pause == 60)
                    std::raise(SIGINT);
            };
        else
            cli.port.failOnWrite(76 + 10, "The port was unplugged.");
        const CliRun run = cli.run({"send", "--chip", "adf4113", "--link", "parport:muxout=ack",
                                    "--lock-detect", "--json", "--pause-ms", "1"});
        EXPECT_EQ(run.status, interrupted ? Cli::exitInterrupted : Cli::exitPortOrFile) << run.err;
        const nlohmann::json result = nlohmann::json::parse(run.out);
        EXPECT_EQ(result["locked"], false) << result;
        // contains is asked first because result is const, and operator[] may be used on it only
        // with a key that exists.
        EXPECT_TRUE(result.contains("lock_us") && result["lock_us"].is_null()) << result;
    }
}

// A row of the link table that can't read MUXOUT back.
LinkKind blindRow()
{
    // Copied from a row that works, so that the refusal can come only from readsMuxout. find's
    // result is dereferenced unchecked: the table must have a row named "virtual".
    LinkKind row = *LinkTable::find("virtual");
    row.name = "blind";
    row.form = "blind";
    row.readsMuxout = false;
    // This text, not the row's name, is what the expected message quotes: "the link blind board
    // can't read".
    row.describe = [](const LinkChoice&) { return std::string("blind board"); };
    return row;
}

struct UsageCase {
    const char* name;
    // The link's name must be at index 4, as in send, --chip, adf4113, --link, parport: the test
    // reads it from there.
    std::vector<std::string> arguments;
    std::string said;
};

class LockDetectUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(LockDetectUsage, IsRefusedSayingWhy)
{
    const UsageCase& c = GetParam();
    const LinkKind blind = blindRow();
    // Has to come before the run, or --link blind would name no row. The row is declared first and
    // so outlives its registration.
    const LinkTable::Registration here(blind);
    CliFixture cli;
    const CliRun run = cli.run(c.arguments);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("demoboard-cli: " + c.said), std::string::npos) << run.err;
    // Looks at the port's events only for the case whose link is parport; for the others the
    // second half is already true.
    EXPECT_TRUE(cli.port.events().empty() || c.arguments[4] != "parport") << "nothing was sent";
}

// The first two cases keep apart a link that can't read MUXOUT at all and one that could if its
// input were named. In the last two the message gives the field under the chip's own name, Muxout
// control or Fo/LD, and the conflicting setting as its number: DVDD is 3, active low is 7.
INSTANTIATE_TEST_SUITE_P(
    Options, LockDetectUsage,
    testing::Values(
        UsageCase{"LinkThatCantRead",
                  {"send", "--chip", "adf4113", "--link", "blind", "--lock-detect"},
                  "--lock-detect: the link blind board can't read the chip's MUXOUT pin back"},
        UsageCase{"LinkWithoutTheInput",
                  {"send", "--chip", "adf4113", "--link", "parport", "--lock-detect"},
                  "--lock-detect: the link parallel port has no MUXOUT input: name it in "
                  "--link, for example parport:muxout=ack"},
        UsageCase{"FieldSetsMuxoutOtherwise",
                  {"send", "--chip", "adf4113", "--link", "virtual", "--field",
                   "Muxout control=DVDD", "--lock-detect"},
                  "--lock-detect sets Muxout control to digital lock detect, but --field sets "
                  "it to 3"},
        UsageCase{"LmxFieldSetsFoLdOtherwise",
                  {"send", "--chip", "lmx2326", "--link", "virtual", "--field", "Fo/LD=active low",
                   "--lock-detect"},
                  "--lock-detect sets Fo/LD to digital lock detect, but --field sets it to 7"}),
    caseName);

// The conflict is between values, so a --field that sets the same value as --lock-detect passes.
TEST(LockDetectUsage, AFieldAtLockDetectAlreadyIsNoConflict)
{
    CliFixture cli;
    const CliRun run = cli.run({"send", "--chip", "adf4113", "--link", "virtual", "--field",
                                "Muxout control=digital lock detect", "--lock-detect"});
    EXPECT_EQ(run.status, 0) << run.err;
}

// A chip on the GPIO fake that loses lock at each step's word and locks again after the next
// of `delays` (none: never), on the fake time, each read a microsecond.
void lockEachStepAfter(CliFixture& cli, const std::vector<std::optional<long>>& delays)
{
    FakeGpioChipState& chip = cli.gpio->addChip("pinctrl-bcm2711", 58);
    // The function can't change what it captures by value, and std::function may copy it. Shared
    // pointers let the count, the lock time and the step change from read to read and stay common
    // to all copies.
    auto seen = std::make_shared<std::size_t>(0);
    auto lockAt = std::make_shared<std::optional<Runner::Clock::time_point>>();
    auto step = std::make_shared<std::size_t>(0);
    chip.input = [&chip, &time = cli.time, delays, seen, lockAt, step] {
        // Without this the time would stand still while MUXOUT is read, and a wait for a step that
        // doesn't lock couldn't run out.
        time.now += microseconds(1);
        // Lines set since the last read mean that a new word went out. However many sets there
        // were, they count as one step, and remembering the new size keeps the next read from
        // starting the delay again.
        if (chip.sets.size() != *seen) {
            *seen = chip.sets.size();
            // Steps beyond the end of delays don't lock, the same as an entry of nullopt.
            const std::optional<long> delay = *step < delays.size() ? delays[*step] : std::nullopt;
            ++*step;
            *lockAt = delay ? std::optional(time.now + microseconds(*delay)) : std::nullopt;
        }
        // The first star reaches the optional, the second its time, which is read only if there is
        // one. With a delay of 100, the first read at 1 µs sets the lock time to 101 µs, so the
        // read at 101 µs is the first to return 1.
        return *lockAt && time.now >= **lockAt ? 1 : 0;
    };
}

TEST(StepLockDetect, TimesEachStepOfASweepAndSumsThemUp)
{
    CliFixture cli;
    // One entry for each of the sweep's three steps, 750, 750.2 and 750.4.
    lockEachStepAfter(cli, {100, 300, std::nullopt});
    const CliRun run =
        cli.run({"sweep", "--chip", "adf4113", "--from", "750", "--to", "750.4", "--step", "200",
                 "--link", gpio, "--pause-ms", "0", "--lock-detect=5"});
    // Unlike send, a sweep in which a step didn't lock still ends with 0.
    EXPECT_EQ(run.status, 0) << run.err;
    // Each time is the delay plus the microsecond of the first read. The step without lock counts
    // in the summary but not in its times, and of the two times left, 101 and 301, the median
    // given is the upper one.
    for (const char* line :
         {"step 1  locked after 101 µs", "step 2  locked after 301 µs",
          "step 3  not locked after 5 ms",
          "lock detect: 2 locked (min 101 µs, median 301 µs, max 301 µs), 1 "
          "not locked within 5 ms; resolution about 1.000 µs, the time between two reads of "
          "MUXOUT"})
        EXPECT_NE(run.out.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n"
                                                                                    << run.out;
}

TEST(StepLockDetect, GivesEachHopsLockAndTheSummaryInJson)
{
    CliFixture cli;
    // The second hop is the faster one, so the minimum can't simply be the first time seen.
    lockEachStepAfter(cli, {40, 20});
    const CliRun run = cli.run({"hop", "--chip", "adf4113", "--f1", "750", "--f2", "760", "--count",
                                "2", "--link", gpio, "--pause-ms", "0", "--lock-detect", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<nlohmann::json> locks;
    nlohmann::json last;
    std::istringstream lines(run.out);
    // The output is one JSON object per line, not one document, so each line is parsed by itself.
    for (std::string line; std::getline(lines, line);) {
        last = nlohmann::json::parse(line);
        // Picks out the lines of the hops. The summary has its "locked" inside "lock_detect" and
        // isn't taken for one; as the final line it is what remains in last.
        if (last.contains("locked"))
            locks.push_back(last);
    }
    // Must hold before the two entries are read by index.
    ASSERT_EQ(locks.size(), 2u) << run.out;
    EXPECT_EQ(locks[0]["lock_us"], 41);
    EXPECT_EQ(locks[1]["step"], 2);
    EXPECT_EQ(locks[1]["lock_us"], 21);
    EXPECT_EQ(last["lock_detect"]["locked"], 2);
    EXPECT_EQ(last["lock_detect"]["min_us"], 21);
    EXPECT_EQ(last["lock_detect"]["max_us"], 41);
    EXPECT_EQ(last["lock_detect"]["not_locked"], 0);
}

TEST(StepLockDetect, HasTheUsageErrorsOfSend)
{
    CliFixture cli;
    // The link names no MUXOUT input, and sweep has to refuse that with the same words and status
    // as send.
    const CliRun run = cli.run({"sweep", "--chip", "adf4113", "--from", "750", "--to", "751",
                                "--step", "200", "--link", "parport", "--lock-detect"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--lock-detect: the link parallel port has no MUXOUT input"),
              std::string::npos)
        << run.err;
}

} // namespace
