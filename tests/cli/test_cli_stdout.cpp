// '-' for standard output wherever demoboard-cli writes a file: --save -, --capture - and
// words --out -. Standard output then carries that file alone, the command's own output going to
// standard error; two files on it are a usage error, and a standard output that refuses the text
// is a failure (status 1) that says so.

#include "cli/clifixture.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <streambuf>

namespace {

namespace fs = std::filesystem;

// A file of the test's, removed with the object.
class TestFile {
public:
    // Needs a running test, since the name comes from current_test_info(), which is null outside
    // one. Two objects with the same extension in one test would share a path.
    explicit TestFile(const std::string& extension)
    {
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        // The name of a parameterised test holds a slash before its case, as in
        // "FailsAndSaysSo/Save", which would otherwise be taken for a directory.
        std::replace(name.begin(), name.end(), '/', '-');
        path_ = fs::temp_directory_path() /
                ("demoboard-stdout-" + std::to_string(::getpid()) + "-" + name + extension);
        // A file left by an earlier run must not pass for the command's output, so the path starts
        // out empty.
        fs::remove(path_);
    }
    ~TestFile() { fs::remove(path_); }
    TestFile(const TestFile&) = delete;
    TestFile& operator=(const TestFile&) = delete;
    std::string path() const { return path_.string(); }
    // Opens the file anew on each call, so it shows what a command has written since the object
    // was made; a missing file reads as empty.
    std::string text() const
    {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Replaces earlier content. The unnamed stream closes at the end of the statement, so a
    // command run next sees the whole text.
    void write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }

private:
    fs::path path_;
};

// The same command line with `option FILE` and with `option -`: standard output holds what the
// file does, and standard error what standard output held without the option.
struct ToStandardOutputCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string option;
};

class ToStandardOutput : public testing::TestWithParam<ToStandardOutputCase> {};

// Runs the command three times: without the option, with a file name and with "-". The first gives
// the expected report and the second the expected file, and the third must deliver both, each on
// its own stream. This works only for commands whose output is the same on every run.
TEST_P(ToStandardOutput, CarriesTheFileAloneAndTheReportGoesToStandardError)
{
    const ToStandardOutputCase& c = GetParam();
    CliFixture cli;
    const CliRun plain = cli.run(c.arguments);
    ASSERT_EQ(plain.status, Cli::exitDone) << plain.err;
    const TestFile file(".out");
    std::vector<std::string> toFile = c.arguments;
    // Option and value go last, so for the first case the line ends in "--save" and the path.
    toFile.insert(toFile.end(), {c.option, file.path()});
    const CliRun written = cli.run(toFile);
    ASSERT_EQ(written.status, Cli::exitDone) << written.err;
    // Naming a file must leave the report on standard output unchanged; only "-" moves it. The
    // test stops here otherwise, as the comparisons below would mean little.
    ASSERT_EQ(written.out, plain.out);

    std::vector<std::string> toOutput = c.arguments;
    toOutput.insert(toOutput.end(), {c.option, "-"});
    const CliRun run = cli.run(toOutput);
    ASSERT_EQ(run.status, Cli::exitDone) << run.err;
    // Equality, not a search, shows that no line of the report has slipped in among the file's
    // text.
    EXPECT_EQ(run.out, file.text());
    EXPECT_EQ(run.err, plain.out);
}

// The cases cover a plain report, one in JSON and one from a command that sends repeatedly, as
// each must move to standard error whole.
INSTANTIATE_TEST_SUITE_P(
    Options, ToStandardOutput,
    testing::Values(ToStandardOutputCase{"WordsSave",
                                         {"words", "--chip", "adf4113", "--output", "4000",
                                          "--field", "Muxout control=digital lock detect"},
                                         "--save"},
                    ToStandardOutputCase{"SendSaveAsJson",
                                         {"send", "--chip", "lmx2326", "--virtual", "--pause-ms",
                                          "0", "--fastlock", "on", "--json"},
                                         "--save"},
                    ToStandardOutputCase{"HopSave",
                                         {"hop", "--chip", "adf4113", "--f1", "760", "--f2", "761",
                                          "--count", "2", "--space", "0", "--pause-ms", "0",
                                          "--virtual"},
                                         "--save"}),
    caseName);

// The capture on standard output is a Value Change Dump of the words sent, which decode reads
// back; the report goes to standard error.
TEST(CaptureToStandardOutput, IsTheWaveformOfTheWordsSent)
{
    // These settings give the three words expected at the end of the test, so the waveform is
    // checked against known values and not just against itself.
    const std::vector<std::string> send = {"send",      "--chip", "adf4113",   "--output",   "4000",
                                           "--channel", "200",    "--virtual", "--pause-ms", "0"};
    CliFixture cli;
    const CliRun plain = cli.run(send);
    ASSERT_EQ(plain.status, Cli::exitDone) << plain.err;
    std::vector<std::string> captured = send;
    captured.insert(captured.end(), {"--capture", "-"});
    const CliRun run = cli.run(captured);
    ASSERT_EQ(run.status, Cli::exitDone) << run.err;
    EXPECT_EQ(run.err, plain.out);
    // Looking at the very start shows that nothing was printed ahead of the dump.
    EXPECT_TRUE(run.out.starts_with("$version demoboard serial link capture $end\n")) << run.out;

    // The captured text goes through a file so that decode reads it by name, which keeps this test
    // apart from reading on standard input.
    const TestFile file(".vcd");
    file.write(run.out);
    const CliRun decoded = cli.run({"decode", file.path(), "--chip", "adf4113", "--json"});
    ASSERT_EQ(decoded.status, Cli::exitDone) << decoded.err;
    // Text that isn't one whole JSON value makes parse() throw, which fails the test.
    const nlohmann::json result = nlohmann::json::parse(decoded.out);
    std::vector<std::string> hex;
    for (const nlohmann::json& word : result["words"])
        hex.push_back(word["hex"]);
    // Comparing whole vectors checks the number and the order of the words as well as their
    // values.
    EXPECT_EQ(hex, (std::vector<std::string>{"5FF893", "0000C8", "24E201"})) << decoded.out;
}

// Here the words themselves are what --out writes, so there is no separate report to move:
// standard output equals the plain run's, and standard error stays empty, unlike in the --save and
// --capture cases.
TEST(WordsOutToStandardOutput, IsTheWordsAsWithoutIt)
{
    CliFixture cli;
    const std::vector<std::string> words = {"words", "--chip", "adf4113", "--format", "hex"};
    const CliRun plain = cli.run(words);
    std::vector<std::string> out = words;
    out.insert(out.end(), {"--out", "-"});
    const CliRun run = cli.run(out);
    ASSERT_EQ(run.status, Cli::exitDone) << run.err;
    EXPECT_EQ(run.out, plain.out);
    EXPECT_EQ(run.err, "");
}

struct TwoFilesCase {
    const char* name;
    std::vector<std::string> arguments;
    // The whole of standard error, which names both clashing arguments.
    std::string err;
};

class TwoFilesOnOneStandardStream : public testing::TestWithParam<TwoFilesCase> {};

// Standard output carries one file whole, and standard input can be read only once (the second
// reader would find it empty: a diff against nothing, a send of no words).
TEST_P(TwoFilesOnOneStandardStream, IsAUsageError)
{
    CliFixture cli;
    const CliRun run = cli.run(GetParam().arguments);
    EXPECT_EQ(run.status, Cli::exitUsage);
    EXPECT_EQ(run.err, GetParam().err);
    // The refusal goes to standard error alone, so whatever reads standard output gets no part of
    // a file.
    EXPECT_EQ(run.out, "");
    // No write on the port shows that the command was refused before it sent anything, which
    // matters for the send cases without --virtual.
    EXPECT_EQ(cli.port.writesSeen(), 0U);
}

// No case puts text on standard input, because the refusal comes first. "--save=-" is caught like
// "--save -" and reported in the spaced form. The message needn't follow the command line: in
// WordsOutAndSave --save is given first, yet --out is named first.
INSTANTIATE_TEST_SUITE_P(
    Options, TwoFilesOnOneStandardStream,
    testing::Values(
        TwoFilesCase{"SaveAndCapture",
                     {"send", "--chip", "adf4113", "--save", "-", "--capture", "-"},
                     "demoboard-cli: --save - and --capture -: standard output can carry only one "
                     "of them; give the other a file name\n"},
        TwoFilesCase{"WordsOutAndSave",
                     {"words", "--chip", "adf4113", "--save=-", "--out", "-"},
                     "demoboard-cli: --out - and --save -: standard output can carry only one of "
                     "them; give the other a file name\n"},
        TwoFilesCase{
            "DiffOfTwo",
            {"diff", "-", "-", "--chip", "adf4113"},
            "demoboard-cli: the file '-' and the file '-': standard input can be read only "
            "once; give the other a file name\n"},
        TwoFilesCase{
            "DiffAndSettings",
            {"diff", "-", "--settings", "-"},
            "demoboard-cli: the file '-' and --settings -: standard input can be read only "
            "once; give the other a file name\n"},
        TwoFilesCase{"SendSettingsAndFrom",
                     {"send", "--settings", "-", "--from", "-"},
                     "demoboard-cli: --settings - and --from -: standard input can be read only "
                     "once; give the other a file name\n"},
        TwoFilesCase{"CustomSettingsAndFrom",
                     {"custom", "--from", "-", "--settings", "-", "--virtual"},
                     "demoboard-cli: --from - and --settings -: standard input can be read only "
                     "once; give the other a file name\n"}),
    caseName);

// A standard output that takes nothing, as a full disk does.
class FullBuffer : public std::streambuf {
protected:
    // The buffer never sets up a put area, so a character written singly comes straight here, and
    // the end-of-file result makes the stream set its bad bit. Flushing isn't overridden and still
    // succeeds, so the failure shows only once text is written.
    int_type overflow(int_type) override
    {
        // The system's text for this value is "No space left on device", which the Save and
        // Capture cases expect in their messages.
        errno = ENOSPC;
        return traits_type::eof();
    }
    // Takes the writes of whole blocks. Accepting 0 of the characters offered is a short write,
    // which the stream records as a failure; a write of no characters still counts as done.
    std::streamsize xsputn(const char*, std::streamsize) override
    {
        errno = ENOSPC;
        return 0;
    }
};

struct FullCase {
    const char* name;
    std::vector<std::string> arguments;
    // Only the end is compared, because a command whose file goes to standard output prints its
    // report on standard error before the failure.
    std::string err; // the end of standard error
};

class FullStandardOutput : public testing::TestWithParam<FullCase> {};

// Uses runOn() in place of run() so that the test can hand the command its own output stream, one
// that refuses everything.
TEST_P(FullStandardOutput, FailsAndSaysSo)
{
    CliFixture cli;
    FullBuffer full;
    // The stream only points to the buffer, so the buffer is declared first and outlives it.
    std::ostream out(&full);
    std::ostringstream err;
    // The command's work itself can succeed here; the lost output alone must turn the status into
    // a failure.
    EXPECT_EQ(cli.runOn(GetParam().arguments, out, err), Cli::exitPortOrFile);
    EXPECT_TRUE(err.str().ends_with(GetParam().err)) << err.str();
}

// Two wordings are expected. A settings file or capture that can't be written is named together
// with the system's reason, while ordinary output, including the words of --out, is only called
// incomplete. The sweep covers a command that prints line by line.
INSTANTIATE_TEST_SUITE_P(
    Outputs, FullStandardOutput,
    testing::Values(
        FullCase{"Save",
                 {"words", "--chip", "adf4113", "--save", "-"},
                 "demoboard-cli: Can't write the settings to standard output: No space left on "
                 "device.\n"},
        FullCase{"Capture",
                 {"send", "--chip", "adf4113", "--virtual", "--pause-ms", "0", "--capture", "-"},
                 "demoboard-cli: Can't write the waveform capture to standard output: No space "
                 "left on device.\n"},
        FullCase{"WordsOut",
                 {"words", "--chip", "adf4113", "--out", "-"},
                 "demoboard-cli: Can't write to standard output: what was printed is "
                 "incomplete.\n"},
        FullCase{"SweepLines",
                 {"sweep", "--chip", "adf4110", "--from", "750", "--to", "750.1", "--step", "50",
                  "--pause-ms", "0", "--virtual", "--json"},
                 "demoboard-cli: Can't write to standard output: what was printed is "
                 "incomplete.\n"},
        // The help and the version are printed by the parser's early end, not by a command.
        FullCase{"Help",
                 {"send", "--help"},
                 "demoboard-cli: Can't write to standard output: what was printed is "
                 "incomplete.\n"},
        FullCase{"Version",
                 {"--version"},
                 "demoboard-cli: Can't write to standard output: what was printed is "
                 "incomplete.\n"}),
    caseName);

} // namespace
