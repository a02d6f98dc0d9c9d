// The types of demoboard-cli's --json output: a number is a JSON number (a frequency the number
// its three-decimal text shows), a switch true or false, a count an integer, in every command.

#include "cli/clifixture.h"

#include "support/CaseName.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// The JSON types the table tells apart. Integer and Number are separate because the parser keeps
// them so: 4000 is read as an integer and 4000.0 as a floating-point number.
enum class Kind { Text, Integer, Number, Boolean, Null };

// Asks the parsed value how it is stored, so the result depends on how the number was written in
// the output and not on its size.
Kind kindOf(const nlohmann::json& value)
{
    if (value.is_string())
        return Kind::Text;
    if (value.is_number_integer())
        return Kind::Integer;
    if (value.is_number_float())
        return Kind::Number;
    if (value.is_boolean())
        return Kind::Boolean;
    // Arrays and objects end here too, so a row whose pointer stops at a container fails its kind
    // check.
    return Kind::Null;
}

// Runs the command line; `CAPTURE` in it stands for a capture of one send of the adf4113's
// start setting, made for the run.
CliRun runJson(std::vector<std::string> arguments)
{
    // One fixture serves both the send that makes the capture and the run under test. The capture
    // has to exist before the second run starts and is removed only after it, since decode reads
    // the file.
    CliFixture cli;
    // The process id keeps test processes that run side by side from sharing a capture file.
    const fs::path capture =
        fs::temp_directory_path() / ("demoboard-json-" + std::to_string(::getpid()) + ".vcd");
    // Only the first CAPTURE is replaced. Command lines without one skip the extra send and go
    // straight to the run.
    const auto placeholder = std::find(arguments.begin(), arguments.end(), "CAPTURE");
    if (placeholder != arguments.end()) {
        const CliRun made = cli.run({"send", "--chip", "adf4113", "--virtual", "--pause-ms", "0",
                                     "--capture", capture.string()});
        EXPECT_EQ(made.status, Cli::exitDone) << made.err;
        *placeholder = capture.string();
    }
    CliRun run = cli.run(arguments);
    // Runs for every command line; removing a file that was never made is no error.
    fs::remove(capture);
    return run;
}

// Everything the run printed as JSON: its one object, or its lines (a sweep's, a hop's).
std::vector<nlohmann::json> printed(const std::string& out)
{
    std::vector<nlohmann::json> parsed;
    // Tells the two layouts apart by their first characters. An indented object has a line break
    // after its brace, while the compact objects of a sweep or hop go straight on to a quoted key.
    // Output that changes its layout would take the wrong branch here and fail to parse.
    if (!out.starts_with("{\"")) {
        parsed.push_back(nlohmann::json::parse(out));
        return parsed;
    }
    std::istringstream lines(out);
    // getline yields no extra empty text after the last line break, so the final line of the
    // output doesn't reach the parser as an empty document, which would throw.
    for (std::string line; std::getline(lines, line);)
        parsed.push_back(nlohmann::json::parse(line));
    return parsed;
}

// One value to look up: the command to run, where the value lies in its output, and what it must
// be. Several rows may run the same command and look at different values.
struct TypeCase {
    const char* name;
    std::vector<std::string> arguments;
    std::size_t line; // the line of a sweep's or a hop's output; 0 for one object
    // A JSON Pointer: /words/0/bits is the member bits of the first element of words. A dot is an
    // ordinary character in it, so the last part of /settings/fields.Muxout control is a single
    // key, spaces included.
    const char* pointer;
    Kind kind;
    std::optional<nlohmann::json> value; // nothing: any value of the kind
};

// GoogleTest names the instantiated suite Commands/JsonTypes, so the plain tests further down can
// use the name JsonTypes without clashing with it. A test filter has to allow for the prefix.
class JsonTypes : public testing::TestWithParam<TypeCase> {};

TEST_P(JsonTypes, ValueHasItsType)
{
    const TypeCase& c = GetParam();
    const CliRun run = runJson(c.arguments);
    // The ASSERTs guard what follows them: output of a failed run may not parse, and the line and
    // the pointer must exist before they are used as an index into constant data, where a missing
    // key can't be added.
    ASSERT_EQ(run.status, Cli::exitDone) << run.err;
    const std::vector<nlohmann::json> lines = printed(run.out);
    ASSERT_LT(c.line, lines.size()) << run.out;
    const nlohmann::json::json_pointer pointer(c.pointer);
    ASSERT_TRUE(lines[c.line].contains(pointer)) << lines[c.line].dump(2);
    const nlohmann::json& value = lines[c.line][pointer];
    // The kind needs a check of its own because the library compares numbers by value: an integer
    // 4000 equals 4000.0, so the comparison below would accept the wrong type.
    EXPECT_EQ(kindOf(value), c.kind) << value.dump();
    if (c.value) {
        EXPECT_EQ(value, *c.value);
    }
}

// The output in MHz and the channel spacing in kHz used through most of the table. They give round
// numbers to check: 4000 MHz over 0.2 MHz is N = 20000, which is also 16 * 1250 + 0 for the
// prescaler 16, b 1250 and a 0 of the rows below.
const std::vector<std::string> adf4113 = {"--chip", "adf4113",   "--output",
                                          "4000",   "--channel", "200"};

// Takes the head by value and extends the copy, so the shared command lines below stay as they are
// when a row adds options to one of them.
std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Objects of one source file are initialized in the order they are written, so adf4113 has to
// stand above the lists built from it.
const std::vector<std::string> words = with(with({"words"}, adf4113), {"--json"});
const std::vector<std::string> send =
    with(with({"send"}, adf4113), {"--virtual", "--pause-ms", "0", "--json"});
const std::vector<std::string> sweep = {"sweep", "--chip",    "adf4110", "--from", "750",
                                        "--to",  "750.1",     "--step",  "50",     "--pause-ms",
                                        "0",     "--virtual", "--json"};
const std::vector<std::string> hop = {"hop",  "--chip",     "adf4113", "--f1",      "760.5",
                                      "--f2", "761",        "--count", "2",         "--space",
                                      "0",    "--pause-ms", "0",       "--virtual", "--json"};

// The line index depends on the command: rows on one-object output use 0, sweep and hop rows count
// lines from 0. Rows with std::nullopt, such as those for lock and latch times, check the type
// alone. An option typed in hexadecimal still comes out as a plain number, 0x1F as 31. A dry run
// gives the port address twice, as the integer base and as the text port, and each form has its
// row.
INSTANTIATE_TEST_SUITE_P(
    Commands, JsonTypes,
    testing::Values(
        // words: the settings typed as the settings file types them.
        TypeCase{"WordsOutputSetting", words, 0, "/settings/output", Kind::Number, 4000.0},
        TypeCase{"WordsChannelSetting", words, 0, "/settings/channel", Kind::Number, 200.0},
        TypeCase{"WordsReferenceSetting", words, 0, "/settings/ref", Kind::Number, 10.0},
        TypeCase{"WordsFractionalOutput",
                 {"words", "--chip", "lmx2326", "--output", "761.25", "--channel", "50", "--json"},
                 0,
                 "/settings/output",
                 Kind::Number,
                 761.25},
        TypeCase{"WordsChip", words, 0, "/settings/chip", Kind::Text, "adf4113"},
        TypeCase{"WordsPort", words, 0, "/settings/port", Kind::Text, "LPT1"},
        TypeCase{"WordsLink", words, 0, "/settings/link", Kind::Text, "parport"},
        TypeCase{"WordsPause", words, 0, "/settings/pause-ms", Kind::Integer, 10},
        TypeCase{"WordsPrescaler", words, 0, "/settings/prescaler", Kind::Integer, 16},
        TypeCase{"WordsCurrent", with(words, {"--cp-current1", "5"}), 0, "/settings/cp-current1",
                 Kind::Integer, 5},
        TypeCase{"WordsFastlock", with(words, {"--fastlock", "on"}), 0, "/settings/fastlock",
                 Kind::Boolean, true},
        TypeCase{"WordsFastlockOff", with(words, {"--fastlock", "off"}), 0, "/settings/fastlock",
                 Kind::Boolean, false},
        TypeCase{"WordsFastlockMode", with(words, {"--fastlock-mode", "2"}), 0,
                 "/settings/fastlock-mode", Kind::Integer, 2},
        TypeCase{"WordsFastlockCount",
                 {"words", "--chip", "lmx2326", "--fastlock-count", "0x1F", "--json"},
                 0,
                 "/settings/fastlock-count",
                 Kind::Integer,
                 31},
        TypeCase{"WordsField", with(words, {"--field", "Muxout control=digital lock detect"}), 0,
                 "/settings/fields.Muxout control", Kind::Integer, 1},
        TypeCase{"WordsDivider",
                 {"words", "--chip", "adf4113", "--r", "50", "--b", "1250", "--a", "0", "--channel",
                  "200", "--json"},
                 0,
                 "/settings/b",
                 Kind::Integer,
                 1250},
        TypeCase{"WordsOutputOfTheDividers",
                 {"words", "--chip", "adf4113", "--r", "50", "--b", "1250", "--a", "0", "--channel",
                  "200", "--json"},
                 0,
                 "/output_mhz",
                 Kind::Number,
                 4000.0},
        TypeCase{"WordsN", words, 0, "/N", Kind::Integer, 20000},
        TypeCase{"WordsPhaseDetector", words, 0, "/phase_detector_mhz", Kind::Number, 0.2},
        TypeCase{"WordsFieldValue", words, 0, "/words/0/fields/0/value", Kind::Integer, 1},
        TypeCase{"WordsFieldChanged", words, 0, "/words/0/fields/0/changed", Kind::Boolean,
                 std::nullopt},
        TypeCase{"WordsBits", words, 0, "/words/0/bits", Kind::Integer, 24},
        // send, custom and the dry run.
        TypeCase{"SendStep", send, 0, "/sent/2/step", Kind::Integer, 1},
        TypeCase{"SendBoardOutput", send, 0, "/board/output_mhz", Kind::Number, 4000.0},
        TypeCase{"SendBoardWordCount", send, 0, "/board/word_count", Kind::Integer, 3},
        TypeCase{"SendLocked", with(send, {"--lock-detect"}), 0, "/locked", Kind::Boolean, true},
        TypeCase{"SendLockTime", with(send, {"--lock-detect"}), 0, "/lock_us", Kind::Integer,
                 std::nullopt},
        TypeCase{"DryRunBase", with(send, {"--dry-run"}), 0, "/base", Kind::Integer, 0x378},
        TypeCase{"DryRunPortText", with(send, {"--dry-run"}), 0, "/port", Kind::Text, "0x378"},
        TypeCase{"DryRunPause", with(send, {"--dry-run"}), 0, "/pause_ms", Kind::Integer, 0},
        TypeCase{"DryRunSeconds", with(with({"send"}, adf4113), {"--dry-run", "--json"}), 0,
                 "/seconds", Kind::Number, std::nullopt},
        TypeCase{"CustomBits",
                 {"custom", "0x5FF893/24", "--virtual", "--pause-ms", "0", "--json"},
                 0,
                 "/sent/0/bits",
                 Kind::Integer,
                 24},
        // sweep and hop: each word's line with the step's frequency, and the last line.
        TypeCase{"SweepFirstStepOutput", sweep, 0, "/output_mhz", Kind::Number, 750.0},
        TypeCase{"SweepStepOutput", sweep, 3, "/output_mhz", Kind::Number, 750.05},
        TypeCase{"SweepStep", sweep, 3, "/step", Kind::Integer, 2},
        TypeCase{"SweepWordsSent", sweep, 5, "/words_sent", Kind::Integer, 5},
        TypeCase{"SweepBoardOutput", sweep, 5, "/board/output_mhz", Kind::Number, 750.1},
        TypeCase{"HopFirstFrequency", hop, 0, "/output_mhz", Kind::Number, 760.5},
        TypeCase{"HopSecondFrequency", hop, 3, "/output_mhz", Kind::Number, 761.0},
        // decode, verify and list.
        TypeCase{
            "DecodeWordCount", {"decode", "CAPTURE", "--json"}, 0, "/word_count", Kind::Integer, 3},
        TypeCase{"DecodeLatchTime",
                 {"decode", "CAPTURE", "--json"},
                 0,
                 "/words/2/latched_at_us",
                 Kind::Number,
                 std::nullopt},
        TypeCase{"DecodeReference",
                 {"decode", "CAPTURE", "--json"},
                 0,
                 "/reference_mhz",
                 Kind::Number,
                 10.0},
        TypeCase{"DecodeGuessed",
                 {"decode", "CAPTURE", "--json"},
                 0,
                 "/chip_guessed",
                 Kind::Boolean,
                 true},
        TypeCase{"VerifyPassed",
                 {"verify", "--chip", "adf4113", "--virtual", "--pause-ms", "0", "--json"},
                 0,
                 "/steps/0/passed",
                 Kind::Boolean,
                 true},
        TypeCase{"VerifyLockTime",
                 {"verify", "--chip", "adf4113", "--virtual", "--pause-ms", "0", "--json"},
                 0,
                 "/lock_us",
                 Kind::Integer,
                 std::nullopt},
        TypeCase{"ListWordBits",
                 {"list", "chips", "--json"},
                 0,
                 "/chips/0/word_bits",
                 Kind::Integer,
                 24}),
    caseName);

// No value anywhere in the JSON of any command is a number written as a text; the words' hex
// and binary forms and a field's bits are the texts of bit patterns.
TEST(JsonTypes, NoNumberIsAText)
{
    // Matches a text that is a decimal number from end to end, with optional blanks, sign,
    // fraction after a dot or comma, and exponent. LPT1 and 0x378 don't match because of their
    // letters, so such names and addresses may stay texts.
    const std::regex decimal(R"(\s*[-+]?[0-9]+([.,][0-9]*)?([eE][-+]?[0-9]+)?\s*)");
    // Keys whose texts may look like decimal numbers: the hex form 000320 is all digits, and so is
    // every binary form.
    const std::vector<std::string> patterns = {"hex", "binary", "bits"};
    const std::vector<std::vector<std::string>> commands = {
        words,
        with(words, {"--fastlock", "on", "--field", "Muxout control=digital lock detect"}),
        {"words", "--chip", "lmx2326", "--r", "200", "--b", "475", "--a", "4", "--json"},
        with(send, {"--lock-detect"}),
        with(send, {"--dry-run"}),
        {"custom", "0x5FF893/24", "--virtual", "--pause-ms", "0", "--json"},
        sweep,
        hop,
        {"decode", "CAPTURE", "--json"},
        {"verify", "--chip", "adf4113", "--virtual", "--pause-ms", "0", "--json"},
        {"list", "--json"}};
    for (const std::vector<std::string>& arguments : commands) {
        const CliRun run = runJson(arguments);
        ASSERT_EQ(run.status, Cli::exitDone) << arguments.front() << ": " << run.err;
        for (const nlohmann::json& line : printed(run.out)) {
            // flatten turns the nested value into one object from paths to single values, so no
            // depth is missed. It is kept in a variable because items() refers to it, and a
            // temporary could be gone before the loop body runs.
            const nlohmann::json flat = line.flatten();
            for (const auto& [path, value] : flat.items()) {
                // The part after the last slash, so /words/0/hex gives hex. flatten escapes a
                // slash inside a key, so the last one is a separator. For a text that is an array
                // element the key is its index, which isn't exempt.
                const std::string key = path.substr(path.rfind('/') + 1);
                if (value.is_string() &&
                    std::find(patterns.begin(), patterns.end(), key) == patterns.end()) {
                    EXPECT_FALSE(std::regex_match(value.get<std::string>(), decimal))
                        << arguments.front() << " " << path << ": " << value;
                }
            }
        }
    }
}

// A step's number is the very number its three-decimal text shows, steps that binary fractions
// can't hold exactly among them.
TEST(JsonTypes, StepFrequencyEqualsItsText)
{
    // Eight steps of 100 kHz, from 750 to 750.7 MHz. Tenths have no exact binary form, so a
    // frequency passed on straight from a calculation could differ from its text in the last bits.
    const std::vector<std::string> arguments = {"sweep", "--chip",     "adf4110", "--from",
                                                "750",   "--to",       "750.7",   "--step",
                                                "100",   "--pause-ms", "0",       "--virtual"};
    const CliRun text = runJson(arguments);
    const CliRun json = runJson(with(arguments, {"--json"}));
    ASSERT_EQ(text.status, Cli::exitDone) << text.err;
    ASSERT_EQ(json.status, Cli::exitDone) << json.err;
    std::istringstream lines(text.out);
    const std::vector<nlohmann::json> parsed = printed(json.out);
    std::size_t compared = 0;
    const std::regex step(R"(step (\d+)  ([0-9.]+) MHz  .*)");
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        // Skips lines that aren't about a word, such as a summary, so compared advances by word
        // lines alone and stays in step with the JSON lines.
        if (!std::regex_match(line, match, step))
            continue;
        ASSERT_LT(compared, parsed.size());
        EXPECT_EQ(parsed[compared]["step"], std::stoi(match[1]));
        // Compares the doubles exactly on purpose: the JSON number must be the one that reading
        // the printed text gives, and a tolerance would hide a number that wasn't rounded.
        EXPECT_EQ(parsed[compared]["output_mhz"].get<double>(), std::stod(match[2])) << line;
        ++compared;
    }
    // Three words for the first step and one for each of the other seven. Without this count, a
    // change in the text layout would leave the loop with nothing to compare and the test would
    // still pass.
    EXPECT_EQ(compared, 3 + 7U);
}

} // namespace
