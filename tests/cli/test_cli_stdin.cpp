// '-' for standard input wherever demoboard-cli reads a file: --settings -, decode -, send
// --from - and diff -, each reading what standard input holds as the file would be read (two of
// them in one command are a usage error: test_cli_stdout.cpp).

#include "cli/clifixture.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// A file of the test's, and the process's standard input reading it while the object lives;
// the standard input before comes back after.
class StandardInput {
public:
    // Each object gets a path of its own: the process id keeps parallel test processes apart, and
    // the counter keeps objects in one process apart, so the first path made here ends in "-1" and
    // the next in "-2".
    explicit StandardInput(const std::string& text)
        : path_(fs::temp_directory_path() /
                ("demoboard-stdin-" + std::to_string(::getpid()) + "-" +
                 std::to_string(testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 std::to_string(++made_)))
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before open() below reads it. Binary mode keeps the bytes as the test gave
        // them.
        std::ofstream(path_, std::ios::binary) << text;
        // dup2() below closes whatever descriptor 0 refers to, so this copy is the only way back
        // to the standard input before.
        saved_ = ::dup(STDIN_FILENO);
        // Descriptor 0 shares this open file's offset, which starts at zero and moves with each
        // read. Text consumed from it isn't there for a second reading, so a test makes a new
        // object for each command that reads "-".
        const int file = ::open(path_.c_str(), O_RDONLY);
        ::dup2(file, STDIN_FILENO);
        ::close(file);
    }
    // The order matters: the saved descriptor must be back on 0 before it is closed, and dup2()
    // also drops the last hold on the test's file before that is removed.
    ~StandardInput()
    {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
        fs::remove(path_);
    }
    // A copy would restore standard input twice, close the same saved descriptor twice and remove
    // the file under the other object.
    StandardInput(const StandardInput&) = delete;
    StandardInput& operator=(const StandardInput&) = delete;
    std::string path() const { return path_.string(); }

private:
    // Shared by all objects and raised before use, so no two objects in a process have the same
    // number.
    static inline int made_ = 0;
    fs::path path_;
    int saved_ = -1;
};

// Returns the bytes unchanged, line ends included; a file that can't be opened gives an empty
// string.
std::string fileText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CliStandardInput, SettingsFromStandardInput)
{
    CliFixture cli;
    const StandardInput in("chip = \"lmx2326\"\noutput = \"761.25\"\nchannel = \"50\"\n");
    // Opening the file by name gives an offset separate from descriptor 0's, so this run leaves
    // standard input at its start for the next one.
    const CliRun fromFile = cli.run({"words", "--settings", in.path(), "--json"});
    ASSERT_EQ(fromFile.status, Cli::exitDone) << fromFile.err;
    const CliRun fromInput = cli.run({"words", "--settings", "-", "--json"});
    ASSERT_EQ(fromInput.status, Cli::exitDone) << fromInput.err;
    EXPECT_EQ(fromInput.out, fromFile.out);
    // Equal outputs alone would also pass if both lacked the result, so one expected key is looked
    // for.
    EXPECT_NE(fromInput.out.find("\"output_mhz\""), std::string::npos) << fromInput.out;
}

// A bad line read from standard input is placed as "standard input:LINE", whichever kind of
// file was read there.
struct BadInputCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* input;
    int status;
    // The whole of standard error, compared exactly, so the closing newline belongs to it.
    const char* message;
};

class BadStandardInput : public testing::TestWithParam<BadInputCase> {};

TEST_P(BadStandardInput, SaysWhereOnStandardInput)
{
    const BadInputCase& c = GetParam();
    CliFixture cli;
    const StandardInput in(c.input);
    const CliRun run = cli.run(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.message);
}

// The line number counts from 1: "7a0" stands in the second line of its settings, hence "standard
// input:2". The three empty sets name no line, since no single line is at fault; a comment, an
// empty JSON array and an input of no bytes all end in the same message. A bad settings value has
// its own status, while unreadable captures and register files share another.
INSTANTIATE_TEST_SUITE_P(
    Files, BadStandardInput,
    testing::Values(
        BadInputCase{"Settings",
                     {"words", "--settings", "-"},
                     "chip = \"lmx2326\"\noutput = \"7a0\"\n",
                     Cli::exitValue,
                     "demoboard-cli: standard input:2: key 'output': '7a0' is not a valid "
                     "floating point value\n"},
        BadInputCase{"Capture",
                     {"decode", "-"},
                     "garbage\n",
                     Cli::exitPortOrFile,
                     "demoboard-cli: standard input:1: this is not a Value Change Dump: "
                     "'garbage' where a declaration ($var, $scope, ...) should be.\n"},
        BadInputCase{"RegisterFile",
                     {"send", "--chip", "adf4113", "--virtual", "--from", "-"},
                     "R0 zz\n",
                     Cli::exitPortOrFile,
                     "demoboard-cli: standard input:1: 'R0 zz' is no register word: give one hex "
                     "word a line, such as 0x5FF893 or R0 0x5FF893\n"},
        // Nothing sent is no success: an empty set is refused, for every command that reads one.
        BadInputCase{"NoWords",
                     {"send", "--chip", "adf4113", "--virtual", "--from", "-"},
                     "# only a comment\n",
                     Cli::exitPortOrFile,
                     "demoboard-cli: Standard input holds no register word: give one hex word a "
                     "line, such as 0x5FF893 or R0 0x5FF893.\n"},
        BadInputCase{"NoWordsInJson",
                     {"custom", "--virtual", "--from", "-"},
                     "{\"words\": []}\n",
                     Cli::exitPortOrFile,
                     "demoboard-cli: Standard input holds no register word: give one hex word a "
                     "line, such as 0x5FF893 or R0 0x5FF893.\n"},
        BadInputCase{"NoWordsToCompare",
                     {"diff", "--chip", "adf4113", "-"},
                     "",
                     Cli::exitPortOrFile,
                     "demoboard-cli: Standard input holds no register word: give one hex word a "
                     "line, such as 0x5FF893 or R0 0x5FF893.\n"}),
    caseName);

// A virtual send writes the capture, which is then decoded twice, by name and from standard input,
// and the two reports must agree but for the name of the source.
TEST(CliStandardInput, DecodeOfStandardInputReadsItOnce)
{
    CliFixture cli;
    const fs::path capture =
        fs::temp_directory_path() / ("demoboard-stdin-" + std::to_string(::getpid()) + ".vcd");
    ASSERT_EQ(cli.run({"send", "--chip", "adf4113", "--virtual", "--pause-ms", "1", "--capture",
                       capture.string()})
                  .status,
              Cli::exitDone);
    const CliRun fromFile = cli.run({"decode", capture.string(), "--chip", "adf4113"});
    ASSERT_EQ(fromFile.status, Cli::exitDone) << fromFile.err;
    // The text is copied into this object's own file, so the capture can be removed before the
    // second decode, which then has standard input alone to read.
    const StandardInput in(fileText(capture));
    fs::remove(capture);
    const CliRun fromInput = cli.run({"decode", "-", "--chip", "adf4113"});
    ASSERT_EQ(fromInput.status, Cli::exitDone) << fromInput.err;
    std::string expected = fromFile.out;
    const std::string named = "The capture '" + capture.string() + "'";
    // The report names its source, so that phrase is exchanged before comparing. If it is absent,
    // find() gives npos and replace() throws, which fails the test.
    expected.replace(expected.find(named), named.size(), "The capture on standard input");
    EXPECT_EQ(fromInput.out, expected);
    EXPECT_NE(fromInput.out.find("The capture on standard input holds 3 words."), std::string::npos)
        << fromInput.out;
}

TEST(CliStandardInput, RegisterFilesFromStandardInput)
{
    CliFixture cli;
    {
        // The block ends this object's life, and so restores standard input, before the next block
        // puts the same three words there afresh.
        const StandardInput in("0x5FF893\n0x0000C8\n0x24E201\n");
        const CliRun sent = cli.run(
            {"send", "--chip", "adf4113", "--from", "-", "--virtual", "--pause-ms", "0", "--json"});
        ASSERT_EQ(sent.status, Cli::exitDone) << sent.err;
        // This is the last of the three lines, so finding it shows that reading went on to the end
        // of the input.
        EXPECT_NE(sent.out.find("\"hex\": \"24E201\""), std::string::npos) << sent.out;
    }
    {
        const StandardInput in("0x5FF893\n0x0000C8\n0x24E201\n");
        // An output of 4000 and a channel of 200 yield these same three words, so the comparison
        // finds no difference. The heading shows "-" just as it was given.
        const CliRun diff =
            cli.run({"diff", "-", "--chip", "adf4113", "--output", "4000", "--channel", "200"});
        ASSERT_EQ(diff.status, Cli::exitDone) << diff.err;
        EXPECT_EQ(diff.out, "Comparing - with the setting (ADF4110 family):\nNo field differs.\n");
    }
}

} // namespace
