// The words of demoboard-cli's usage messages beside the parser's: the nearest name to a
// mistyped option or command, a missing value with what it is, -V, and the help wrapped at the
// terminal's width (COLUMNS, the terminal, 80).

#include "cli/clifixture.h"

#include "cli/UsageText.h"
#include "support/CaseName.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <sstream>

namespace {

using Cli::UsageText::nearest;

// Checks the text a user gets back when a command line goes wrong or asks for help. The tables
// feed one case at a time to a test body: some call the name matching directly, others run a whole
// command line through a fresh CliFixture and compare exit status and standard error exactly. The
// help tests check wrapping by two measures taken from the output, its longest breakable line and
// its sequence of words. COLUMNS belongs to the whole process, so a scoped object sets it and puts
// it back around each run.
struct NearCase {
    const char* name;
    std::string given;
    // Empty when no name is close enough, in which case the test demands that nothing at all is
    // suggested.
    std::optional<std::string> meant;
};

class Nearest : public testing::TestWithParam<NearCase> {};

// Closeness is judged against the length of the name as well as by the number of slips. "--x" is
// one changed letter from "--a", "--b" and "--r" and must still give nothing, while "--cjip", also
// one letter off, must give "--chip".
TEST_P(Nearest, IsASlipOfTheKeyboardAway)
{
    // Holds pairs that compete: "--outp" is one letter from "--out" and two from "--output", so
    // the shorter must win, though "--output" also begins with what was typed.
    const std::vector<std::string> names = {"--output", "--out", "--chip", "--channel",
                                            "--b",      "--a",   "--ref",  "--r"};
    EXPECT_EQ(nearest(GetParam().given, names), GetParam().meant);
}

INSTANTIATE_TEST_SUITE_P(
    Names, Nearest,
    testing::Values(NearCase{"TwoLettersSwapped", "--outptu", "--output"},
                    NearCase{"ALetterLeftOut", "--chanel", "--channel"},
                    NearCase{"ALetterAdded", "--chipp", "--chip"},
                    NearCase{"ALetterChanged", "--cjip", "--chip"},
                    NearCase{"TheNearestOfTwo", "--outp", "--out"},
                    NearCase{"TooFarFromAny", "--frequency", std::nullopt},
                    NearCase{"AShortNameTooChangedToGuess", "--x", std::nullopt},
                    NearCase{"NothingOfTheKind", "--verbose-everything", std::nullopt}),
    caseName);

// The messages as the user meets them.
struct MessageCase {
    const char* name;
    // What follows the program's name on the command line, the command first where there is one.
    std::vector<std::string> arguments;
    // 2 for each case here but the port of no name, which is 3.
    int status;
    // The whole of standard error, newlines included, so a change to any wording in the program
    // has to be made here too.
    std::string err;
};

class UsageMessages : public testing::TestWithParam<MessageCase> {};

// One body serves every row, so a new message needs only a new MessageCase.
TEST_P(UsageMessages, SayWhatWasMeant)
{
    CliFixture cli;
    const CliRun run = cli.run(GetParam().arguments);
    EXPECT_EQ(run.status, GetParam().status);
    EXPECT_EQ(run.err, GetParam().err);
    // A refused command line must end before the system's link is made; several of these rows name
    // send, hop or verify, which would otherwise go on to a board.
    EXPECT_FALSE(cli.systemLinkMade);
}

// The closing hint names the command's own help once the command is known, and the program's help
// otherwise. The four rows without a hint are the two about --json, the setting beside two files
// and the port of no name. Where two options are empty, as --format and --out in EmptyFormat, only
// the first is reported.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, UsageMessages,
    testing::Values(
        MessageCase{"UnknownCommandNearOne",
                    {"wrods", "--chip", "adf4113"},
                    2,
                    "demoboard-cli: unknown command 'wrods': did you mean words? The commands are "
                    "words, send, custom, sweep, hop, decode, diff, verify, serve and list\n"
                    "Run 'demoboard-cli --help' for the options.\n"},
        MessageCase{"UnknownCommandNearNone",
                    {"program"},
                    2,
                    "demoboard-cli: unknown command 'program': the commands are words, send, "
                    "custom, sweep, hop, decode, diff, verify, serve and list\n"
                    "Run 'demoboard-cli --help' for the options.\n"},
        MessageCase{"UnknownOptionWithItsValue",
                    {"send", "--chanel=200", "--chip", "adf4113"},
                    2,
                    "demoboard-cli: unknown option '--chanel=200': did you mean --channel?\n"
                    "Run 'demoboard-cli send --help' for the options.\n"},
        MessageCase{"UnknownOptionOfTheProgram",
                    {"--verison"},
                    2,
                    "demoboard-cli: unknown option '--verison': did you mean --version?\n"
                    "Run 'demoboard-cli --help' for the options.\n"},
        MessageCase{"MissingValueInAUnit",
                    {"words", "--chip", "adf4113", "--output"},
                    2,
                    "demoboard-cli: --output needs a value in MHz\n"
                    "Run 'demoboard-cli words --help' for the options.\n"},
        MessageCase{"MissingValueOfAList",
                    {"words", "--fastlock"},
                    2,
                    "demoboard-cli: --fastlock needs a value (on|off)\n"
                    "Run 'demoboard-cli words --help' for the options.\n"},
        MessageCase{"MissingValueOfAnOptionOfItsCommand",
                    {"hop", "--f1", "760", "--f2"},
                    2,
                    "demoboard-cli: --f2 needs a value in MHz\n"
                    "Run 'demoboard-cli hop --help' for the options.\n"},
        // An empty value is no value: without this the option would count as not given (a
        // send without its settings file, a hop without end).
        MessageCase{"EmptySettingsFile",
                    {"send", "--chip", "adf4113", "--settings", ""},
                    2,
                    "demoboard-cli: --settings needs a value (FILE)\n"
                    "Run 'demoboard-cli send --help' for the options.\n"},
        MessageCase{"EmptySaveFile",
                    {"words", "--chip", "adf4113", "--save="},
                    2,
                    "demoboard-cli: --save needs a value (FILE)\n"
                    "Run 'demoboard-cli words --help' for the options.\n"},
        MessageCase{"EmptyCapture",
                    {"send", "--chip", "adf4113", "--virtual", "--capture", ""},
                    2,
                    "demoboard-cli: --capture needs a value (FILE.vcd)\n"
                    "Run 'demoboard-cli send --help' for the options.\n"},
        MessageCase{"EmptyWordsFile",
                    {"send", "--chip", "adf4113", "--from", ""},
                    2,
                    "demoboard-cli: --from needs a value (FILE)\n"
                    "Run 'demoboard-cli send --help' for the options.\n"},
        MessageCase{"EmptyCount",
                    {"hop", "--chip", "adf4113", "--f1", "760", "--f2", "761", "--count", ""},
                    2,
                    "demoboard-cli: --count needs a value (N)\n"
                    "Run 'demoboard-cli hop --help' for the options.\n"},
        MessageCase{"EmptyTimeout",
                    {"verify", "--chip", "adf4113", "--virtual", "--timeout", ""},
                    2,
                    "demoboard-cli: --timeout needs a value (MS)\n"
                    "Run 'demoboard-cli verify --help' for the options.\n"},
        MessageCase{"EmptyChipOfDecode",
                    {"decode", "-", "--chip", ""},
                    2,
                    "demoboard-cli: --chip needs a value (CHIP)\n"
                    "Run 'demoboard-cli decode --help' for the options.\n"},
        MessageCase{"EmptyFormat",
                    {"words", "--chip", "adf4113", "--format", "", "--out", ""},
                    2,
                    "demoboard-cli: --format needs a value (FORMAT)\n"
                    "Run 'demoboard-cli words --help' for the options.\n"},
        MessageCase{"OptionGivenTwice",
                    {"words", "--chip", "adf4113", "--output", "760", "--output", "761"},
                    2,
                    "demoboard-cli: --output is given 2 times: give it once\n"
                    "Run 'demoboard-cli words --help' for the options.\n"},
        MessageCase{"ArgumentsBeyondTheMost",
                    {"diff", "a.hex", "b.hex", "c.hex"},
                    2,
                    "demoboard-cli: 3 FILE arguments given: diff takes at most 2\n"
                    "Run 'demoboard-cli diff --help' for the options.\n"},
        // --json is --format json: beside another format one of the two would be dropped.
        MessageCase{"JsonBesideAnotherFormat",
                    {"words", "--chip", "adf4113", "--format", "hex", "--json"},
                    2,
                    "demoboard-cli: --json and --format hex: --json asks for --format json; give "
                    "one of them\n"},
        MessageCase{"JsonBesideTheTextFormat",
                    {"words", "--chip", "adf4113", "--json", "--format=text"},
                    2,
                    "demoboard-cli: --json and --format text: --json asks for --format json; give "
                    "one of them\n"},
        // Two files are compared with each other: a setting beside them would go unused.
        MessageCase{"SettingBesideTwoFilesOfDiff",
                    {"diff", "a.hex", "b.hex", "--chip", "adf4113", "--output", "760"},
                    2,
                    "demoboard-cli: --output: diff compares the two files with each other; give "
                    "one file to compare it with the setting the options give\n"},
        MessageCase{"PortOfNoName",
                    {"words", "--chip", "adf4113", "--port", "LPT3"},
                    3,
                    "demoboard-cli: --port: 'LPT3' is no port: give LPT1 (0x378), LPT2 (0x278) "
                    "or a hexadecimal base address such as 0x3BC or 3BC\n"}),
    caseName);

TEST(CliVersion, DashCapitalVIsVersionAtTheTopOnly)
{
    CliFixture cli;
    const CliRun version = cli.run({"-V"});
    EXPECT_EQ(version.status, Cli::exitDone);
    // The version is joined to the text as adjacent string literals, so PROJECT_VERSION has to be
    // a macro that expands to a quoted string.
    EXPECT_EQ(version.out, "demoboard-cli " PROJECT_VERSION "\n");
    // A command's -V is no option of it.
    EXPECT_EQ(cli.run({"words", "-V"}).status, Cli::exitUsage);
}

// COLUMNS for the test's lifetime; the one before, or none, back after.
class ColumnsSet {
public:
    // A null value removes COLUMNS, which is a different case from setting it to an empty string.
    explicit ColumnsSet(const char* value)
    {
        // The old value is copied into a string before anything is set, because setenv and
        // unsetenv may invalidate the pointer getenv returned.
        if (const char* before = std::getenv("COLUMNS"))
            before_ = before;
        if (value)
            ::setenv("COLUMNS", value, 1);
        else
            ::unsetenv("COLUMNS");
    }
    // Runs on an early return from a failed ASSERT too, so later tests in the same process don't
    // inherit this width.
    ~ColumnsSet()
    {
        if (before_)
            ::setenv("COLUMNS", before_->c_str(), 1);
        else
            ::unsetenv("COLUMNS");
    }
    // A copy would put the old value back a second time, possibly while another ColumnsSet is in
    // force.
    ColumnsSet(const ColumnsSet&) = delete;
    ColumnsSet& operator=(const ColumnsSet&) = delete;

private:
    // Empty means COLUMNS was unset; a COLUMNS that was set but blank is kept as an empty string
    // and comes back as one.
    std::optional<std::string> before_;
};

// The longest line that could be broken: a word longer than the room stays whole on its line.
std::size_t longestLine(const std::string& text)
{
    // Stays 0 when no line has a space after its first word. A line counts its bytes, so a
    // character outside ASCII would weigh more than one column.
    std::size_t longest = 0;
    std::istringstream lines(text);
    // The search for a space starts at the first character past the indent: "  --a b" counts as 7,
    // while an indented single word is skipped. On a blank line the start is npos, the search
    // finds nothing, and the line is skipped as well.
    for (std::string line; std::getline(lines, line);)
        if (line.find(' ', line.find_first_not_of(' ')) != std::string::npos)
            longest = std::max(longest, line.size());
    return longest;
}

// The words of a text, whatever its lines: wrapping loses and adds none.
std::string wordsOf(const std::string& text)
{
    // Extraction splits at any run of spaces or newlines, so "a  b\n  c" becomes "a b c ". A word
    // cut in two by wrapping would show up as two words and fail the comparison.
    std::istringstream in(text);
    std::string all;
    for (std::string word; in >> word;)
        all += word + " ";
    return all;
}

// The cases fix the order of precedence: a usable COLUMNS wins over the terminal (100 over 50),
// then the terminal's width, then 80. "wide" is no number and "5" is too narrow, so both are
// passed over, the latter for the terminal's 120.
TEST(CliHelp, WrapsAtTheTerminalsWidth)
{
    struct WidthCase {
        const char* columns;
        // 0 stands for no known terminal width.
        std::size_t terminal;
        std::size_t width;
    };
    std::string unwrapped;
    {
        // Scoped to this block so that the caller's COLUMNS is back before the loop sets its own.
        const ColumnsSet wide("1000");
        unwrapped = CliFixture().run({"send", "--help"}).out;
    }
    for (const WidthCase& c :
         {WidthCase{"60", 0, 60}, WidthCase{"100", 50, 100}, WidthCase{nullptr, 50, 50},
          WidthCase{nullptr, 0, 80}, WidthCase{"wide", 0, 80}, WidthCase{"5", 120, 120}}) {
        const ColumnsSet columns(c.columns);
        // Made anew for each case, since the run below takes it by move.
        Cli::Parts parts;
        parts.terminalColumns = c.terminal;
        std::ostringstream out, err;
        ASSERT_EQ(Cli::run({"send", "--help"}, out, err, std::move(parts)), Cli::exitDone);
        const std::string help = out.str();
        // Names the case in a failure message. The null check is needed because a std::string
        // can't be built from a null pointer.
        SCOPED_TRACE(std::string(c.columns ? c.columns : "unset") + ", terminal " +
                     std::to_string(c.terminal));
        EXPECT_LE(longestLine(help), c.width) << help;
        // Without a lower bound, help wrapped far too narrowly would pass: at 100 the longest line
        // must exceed 85, which rules out the fallback of 80. The widths are unsigned, so a case
        // under 15 would wrap round to a huge bound.
        EXPECT_GT(longestLine(help), c.width - 15) << help;
        EXPECT_EQ(wordsOf(help), wordsOf(unwrapped));
    }
}

TEST(CliHelp, ContinuationLinesKeepTheDescriptionsColumn)
{
    // The description starts at column 16, after two spaces, the 12 characters of "--output MHz"
    // and two more. With "the output frequency of" the line is 39 long; " the" would make it 43,
    // past the 40 allowed, so the rest moves down behind 16 spaces. The width is passed in, so
    // COLUMNS isn't set here.
    const std::string help = Cli::UsageText::wrapped(
        "Options:\n  --output MHz  the output frequency of the chip's VCO and more\n", 40);
    EXPECT_EQ(help, "Options:\n"
                    "  --output MHz  the output frequency of\n"
                    "                the chip's VCO and more\n");
}

} // namespace
