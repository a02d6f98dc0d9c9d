// The long runs of demoboard-cli on the recording link: a sweep and a hop send the expected
// words with the expected pauses and holds, Ctrl+C ends a hop between two words, a failure in
// the middle of a sweep names its step and word, and the progress shows only on a terminal.

#include "cli/clifixture.h"

#include "capture/VcdReader.h"
#include "chips/ADF4110_1_2_3.h"
#include "chips/Latches.h"
#include "support/DecodeWords.h"

#include "support/CaseName.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>

namespace {

using Event = PortEvent;

// The N word of the ADF4110 family's start values at another output frequency.
std::string adfNWord(const std::string& output)
{
    SynthFields fields = ADF4110_1_2_3::adf4110.startFields();
    fields.output = output;
    ADF4110_1_2_3::calcFromFrequency(fields);
    return ADF4110_1_2_3::buildADF4110Latches(fields).nLatch;
}

std::vector<std::string> adfFullProgramming(const std::string& output)
{
    SynthFields fields = ADF4110_1_2_3::adf4110.startFields();
    fields.output = output;
    ADF4110_1_2_3::calcFromFrequency(fields);
    return wordsOf(ADF4110_1_2_3::buildADF4110Latches(fields));
}

std::vector<int> pausesOf(const std::vector<Event>& events)
{
    std::vector<int> pauses;
    for (const Event& e : events)
        if (e.kind == Event::Kind::Pause)
            pauses.push_back(e.milliseconds);
    return pauses;
}

std::size_t bitsIn(const std::vector<std::string>& words)
{
    std::size_t bits = 0;
    for (const std::string& word : words)
        bits += word.size();
    return bits;
}

// ---- sweeps and hops -------------------------------------------------------------------------

struct RunCase {
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::string> words; // on the wires, in order
    int pauseMs;                    // each of the clock pauses
    std::vector<long> holdsMs;      // between the words
};

class Runs : public testing::TestWithParam<RunCase> {};

TEST_P(Runs, SendTheWordsWithTheirPausesAndHolds)
{
    const RunCase& c = GetParam();
    CliFixture cli;
    const CliRun run = cli.run(c.arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(decodeWords(cli.port.events(), 0x378), c.words);
    EXPECT_EQ(pausesOf(cli.port.events()), std::vector<int>(2 * bitsIn(c.words), c.pauseMs));
    EXPECT_EQ(cli.time.holdsMs, c.holdsMs);
    EXPECT_TRUE(run.err.empty()) << "no progress off a terminal: " << run.err;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Procedures, Runs,
    testing::Values(
        // The first frequency fully, then each step's N word alone, each held from its end.
        RunCase{"SweepUp",
                {"sweep", "--chip", "adf4110", "--from", "750", "--to", "750.2", "--step", "50",
                 "--dwell", "7", "--pause-ms", "3"},
                concat(adfFullProgramming("750.000"), {adfNWord("750.050"), adfNWord("750.100"),
                                                       adfNWord("750.150"), adfNWord("750.200")}),
                3,
                {7, 7, 7, 7, 7}},
        RunCase{"SweepDownWithoutDwell",
                {"sweep", "--chip", "adf4110", "--from", "750.1", "--to", "750", "--step", "50"},
                concat(adfFullProgramming("750.100"), {adfNWord("750.050"), adfNWord("750.000")}),
                10,
                {}},
        // Hops start 1000 ms apart: the first (three 24-bit words with 2 ms pauses, 288 ms)
        // leaves 712 ms, each N word (96 ms) 904 ms; none after the last.
        RunCase{
            "HopCounted",
            {"hop", "--chip", "adf4110", "--f1", "750", "--f2", "760", "--space", "1000", "--count",
             "4", "--pause-ms", "2"},
            concat(adfFullProgramming("750"), {adfNWord("760"), adfNWord("750"), adfNWord("760")}),
            2,
            {712, 904, 904}},
        // A spacing shorter than a send: the next hop follows at once (the first hop takes
        // 144 ms), and the spacing counts from there: the 48 ms hop after it waits 2 ms.
        RunCase{"HopFasterThanTheSends",
                {"hop", "--chip", "adf4110", "--f1", "750", "--f2", "760", "--space", "50",
                 "--count", "3", "--pause-ms", "1"},
                concat(adfFullProgramming("750"), {adfNWord("760"), adfNWord("750")}),
                1,
                {0, 2}}),
    caseName);

TEST(Runs, AsJsonEachWordIsALineAsItIsSentAndTheLastSaysHowItEnded)
{
    CliFixture cli;
    const CliRun run = cli.run({"sweep", "--chip", "adf4110", "--from", "750", "--to", "750.1",
                                "--step", "50", "--pause-ms", "0", "--virtual", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<nlohmann::json> parsed = jsonLines(run.out);
    ASSERT_EQ(parsed.size(), 6u);
    const std::vector<std::string> words =
        concat(adfFullProgramming("750.000"), {adfNWord("750.050"), adfNWord("750.100")});
    for (std::size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(parsed[i]["binary"], words[i]) << i;
    EXPECT_EQ(parsed[3]["step"], 2);
    EXPECT_EQ(parsed[3]["output_mhz"], 750.05);
    EXPECT_EQ(parsed[5]["status"], "done");
    EXPECT_EQ(parsed[5]["words_sent"], 5);
    EXPECT_EQ(parsed[5]["board"]["N"], 15002);
    EXPECT_EQ(parsed[5]["board"]["word_count"], 5);
}

TEST(Runs, AHopNamesEachStepsFrequencyAsASweepDoesWithTheThreeDecimalsSent)
{
    CliFixture cli;
    const CliRun run = cli.run({"hop", "--chip", "adf4110", "--f1", "750.0001", "--f2", "750.05",
                                "--count", "2", "--space", "0", "--pause-ms", "0"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "step 1  750.000 MHz  Initialization latch    5FF893    "
                       "010111111111100010010011\n"
                       "step 1  750.000 MHz  Reference latch         000320    "
                       "000000000000001100100000\n"
                       "step 1  750.000 MHz  N counter latch         23A921    "
                       "001000111010100100100001\n"
                       "step 2  750.050 MHz  N counter latch         23A925    "
                       "001000111010100100100101\n");
}

// ---- Ctrl+C ----------------------------------------------------------------------------------

TEST(Interrupt, CtrlCDuringAHopEndsItBetweenTwoWords)
{
    CliFixture cli;
    // SIGINT in the middle of the fifth word (the third hop): pauses 1 to 144 are the first
    // hop's three words, 145 to 192 the second hop's, 193 to 240 the third's.
    cli.port.atPause = [](std::size_t pause) {
        if (pause == 200)
            std::raise(SIGINT);
    };
    const CliRun run = cli.run({"hop", "--chip", "adf4110", "--f1", "750", "--f2", "760", "--space",
                                "0", "--pause-ms", "1"});
    EXPECT_EQ(run.status, 0) << "Ctrl+C is how a hop without a count ends: " << run.err;
    EXPECT_EQ(decodeWords(cli.port.events(), 0x378),
              concat(adfFullProgramming("750"), {adfNWord("760"), adfNWord("750")}));
    // The word in progress was finished: the frame closed, the clock left high.
    const std::vector<Event>& events = cli.port.events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back(), (Event{Event::Kind::Write, 0x37A, 0x01, 0}));
    EXPECT_NE(run.err.find("stopped by Ctrl+C after 3 hops."), std::string::npos) << run.err;
    // The handler went with the run: SIGINT is back to what it was.
    struct sigaction now {};
    sigaction(SIGINT, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST(Interrupt, CtrlCCutsASweepShortWithItsOwnStatus)
{
    CliFixture cli;
    cli.port.atPause = [](std::size_t pause) {
        if (pause == 150)
            std::raise(SIGINT);
    };
    const CliRun run = cli.run({"sweep", "--chip", "adf4110", "--from", "750", "--to", "751",
                                "--step", "50", "--pause-ms", "1"});
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(decodeWords(cli.port.events(), 0x378).size(), 4u);
    EXPECT_NE(run.err.find("stopped by Ctrl+C after step 2 of 21."), std::string::npos) << run.err;
}

TEST(Interrupt, CtrlCDuringASendEndsItAfterTheWordOnTheWires)
{
    CliFixture cli;
    // In the middle of the second word: pauses 49 to 96.
    cli.port.atPause = [](std::size_t pause) {
        if (pause == 60)
            std::raise(SIGINT);
    };
    const CliRun run = cli.run({"send", "--chip", "adf4110", "--pause-ms", "1"});
    EXPECT_EQ(run.status, 130);
    const std::vector<std::string> full = adfFullProgramming("750");
    EXPECT_EQ(decodeWords(cli.port.events(), 0x378), (std::vector<std::string>{full[0], full[1]}));
    EXPECT_NE(run.err.find("stopped by Ctrl+C after word 2 of 3."), std::string::npos) << run.err;
}

// SIGTERM and SIGHUP end a run as Ctrl+C does: the word on the wires is finished, the frame is
// closed, the capture is whole; the message names the signal, the status is 128 + the signal.
struct SignalCase {
    const char* name;
    int signal;
    std::vector<std::string> arguments;
    std::size_t raiseAtPause; // in the middle of a word
    std::vector<std::string> words;
    std::string message;
    int status;
};

class Signals : public testing::TestWithParam<SignalCase> {};

TEST_P(Signals, EndTheRunAfterTheWordOnTheWiresWithTheSignalsStatus)
{
    const SignalCase& c = GetParam();
    char pattern[] = "/tmp/demoboard-signal-XXXXXX";
    const std::string folder = ::mkdtemp(pattern);
    const std::string capture = folder + "/run.vcd";
    CliFixture cli;
    cli.port.atPause = [&c](std::size_t pause) {
        if (pause == c.raiseAtPause)
            std::raise(c.signal);
    };
    std::vector<std::string> arguments = c.arguments;
    arguments.insert(arguments.end(), {"--pause-ms", "1", "--capture", capture});
    const CliRun run = cli.run(arguments);

    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(decodeWords(cli.port.events(), 0x378), c.words);
    // Every line idle: the frame closed, the clock at rest.
    ASSERT_FALSE(cli.port.events().empty());
    EXPECT_EQ(cli.port.events().back(), (Event{Event::Kind::Write, 0x37A, 0x01, 0}));
    // The capture is whole: it reads back with no cut, and holds the same words.
    std::vector<std::string> captured;
    EXPECT_NO_THROW(for (const auto& word
                         : VcdReader::readCapture(capture)) captured.push_back(word.bits));
    EXPECT_EQ(captured, c.words);
    // The handlers went with the run.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
    }
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Signals,
    testing::Values(
        SignalCase{"SigtermDuringASend",
                   SIGTERM,
                   {"send", "--chip", "adf4110"},
                   60,
                   {adfFullProgramming("750")[0], adfFullProgramming("750")[1]},
                   "demoboard-cli: stopped by SIGTERM after word 2 of 3.\n",
                   128 + SIGTERM},
        SignalCase{"SighupDuringASweep",
                   SIGHUP,
                   {"sweep", "--chip", "adf4110", "--from", "750", "--to", "751", "--step", "50"},
                   150,
                   concat(adfFullProgramming("750"), {adfNWord("750.050")}),
                   "demoboard-cli: stopped by SIGHUP after step 2 of 21.\n",
                   128 + SIGHUP},
        // A closed standard output (`sweep ... | head`) stops the run between two words too.
        SignalCase{"SigpipeDuringASweep",
                   SIGPIPE,
                   {"sweep", "--chip", "adf4110", "--from", "750", "--to", "751", "--step", "50"},
                   150,
                   concat(adfFullProgramming("750"), {adfNWord("750.050")}),
                   "demoboard-cli: stopped by SIGPIPE (the reader of standard output went away) "
                   "after step 2 of 21.\n",
                   128 + SIGPIPE},
        // Ctrl+C is how a hop without a count ends (status 0); SIGTERM is not.
        SignalCase{"SigtermEndsAHopWithoutACount",
                   SIGTERM,
                   {"hop", "--chip", "adf4110", "--f1", "750", "--f2", "760", "--space", "0"},
                   200,
                   concat(adfFullProgramming("750"), {adfNWord("760"), adfNWord("750")}),
                   "demoboard-cli: stopped by SIGTERM after 3 hops.\n",
                   128 + SIGTERM}),
    caseName);

// ---- failures --------------------------------------------------------------------------------

TEST(Failure, AFailureInTheMiddleOfASweepNamesTheStepAndTheWord)
{
    CliFixture cli;
    // Step 1 writes 3 x 76, step 2 76: step 3's word begins at write 304.
    cli.port.failOnWrite(304 + 10, "The port was unplugged.");
    const CliRun run = cli.run({"sweep", "--chip", "adf4110", "--from", "750", "--to", "750.2",
                                "--step", "50", "--pause-ms", "0"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("demoboard-cli: Step 3 of 5 (750.100 MHz), word 1 of 1 (N counter "
                           "latch 23A929) failed: The port was unplugged."),
              std::string::npos)
        << run.err;
    // What was sent before stays sent, and was printed.
    EXPECT_EQ(decodeWords(cli.port.events(), 0x378).size(), 4u);
    EXPECT_NE(run.out.find("step 2  750.050 MHz"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("step 3"), std::string::npos) << run.out;
}

TEST(Failure, AStepWhosePlanDoesntFitNamesTheStepBeforeItIsSent)
{
    CliFixture cli;
    const CliRun run = cli.run({"sweep", "--chip", "adf4110", "--from", "6550", "--to", "6560",
                                "--step", "5000", "--pause-ms", "0"});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("Step 2 of 3 (6555.000 MHz): the frequency plan for 6555.000 MHz: B "
                           "counter = 8193 doesn't fit"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(decodeWords(cli.port.events(), 0x378).size(), 3u);
}

TEST(Failure, NoneForASweepOrAHopWhereTheStartOutputWouldntFit)
{
    // With a 1 kHz channel the window's start output, 750 MHz, needs a B of 11718: more than
    // its field. A sweep or a hop never sends it, so only their own frequencies count.
    const std::vector<std::string> chip{"--chip",      "adf4110", "--channel",  "1",
                                        "--prescaler", "64",      "--pause-ms", "0"};
    for (std::vector<std::string> run :
         {std::vector<std::string>{"sweep", "--from", "100", "--to", "100.001", "--step", "1"},
          std::vector<std::string>{"hop", "--f1", "100", "--f2", "100.001", "--count", "2"}}) {
        run.insert(run.end(), chip.begin(), chip.end());
        CliFixture cli;
        const CliRun result = cli.run(run);
        EXPECT_EQ(result.status, 0) << run[0] << ": " << result.err;
        EXPECT_EQ(decodeWords(cli.port.events(), 0x378).size(), 4u) << run[0];
    }
}

TEST(Failure, AStepWhosePlanDoesntFitEndsTheJsonWithItsLastLine)
{
    CliFixture cli;
    const CliRun run = cli.run({"sweep", "--chip", "adf4110", "--from", "6550", "--to", "6560",
                                "--step", "5000", "--pause-ms", "0", "--virtual", "--json"});
    EXPECT_EQ(run.status, 3);
    const std::vector<nlohmann::json> parsed = jsonLines(run.out);
    ASSERT_EQ(parsed.size(), 4u) << run.out;
    EXPECT_EQ(parsed[3]["status"], "failed");
    EXPECT_EQ(parsed[3]["words_sent"], 3);
    EXPECT_EQ(parsed[3]["board"]["word_count"], 3);
    EXPECT_NE(parsed[3]["error"].get<std::string>().find("Step 2 of 3 (6555.000 MHz)"),
              std::string::npos)
        << parsed[3];
    EXPECT_NE(run.err.find("Step 2 of 3 (6555.000 MHz)"), std::string::npos) << run.err;
}

TEST(Failure, AHopFrequencyWhosePlanDoesntFitIsRefusedBeforeAnythingIsSent)
{
    CliFixture cli;
    const CliRun run = cli.run({"hop", "--chip", "adf4110", "--f1", "750", "--f2", "99999",
                                "--count", "2", "--pause-ms", "0"});
    EXPECT_EQ(run.status, 3);
    EXPECT_NE(run.err.find("--f2: the frequency plan for 99999 MHz: B counter = 124998 doesn't "
                           "fit"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(cli.port.events().empty());
}

// ---- progress --------------------------------------------------------------------------------

TEST(Progress, ShowsOnATerminalForALongRunAndIsClearedAtTheEnd)
{
    CliFixture cli;
    cli.errIsTerminal = true;
    const CliRun run =
        cli.run({"sweep", "--chip", "adf4110", "--from", "750", "--to", "750.1", "--step", "50"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("words sent, 750.100 MHz"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("5 of 5 words sent"), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with("\r\x1b[K")) << run.err;
}

TEST(Progress, ShowsNothingForAShortRun)
{
    CliFixture cli;
    cli.errIsTerminal = true;
    const CliRun run = cli.run({"send", "--chip", "adf4110", "--n-only", "--pause-ms", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(decodeWords(cli.port.events(), 0x378), std::vector<std::string>{adfNWord("750")});
}

} // namespace
