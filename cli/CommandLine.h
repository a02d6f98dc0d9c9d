#pragma once

// What the commands of demoboard-cli share: their options of the settings and of the link,
// the settings they give, and a run on the board with its progress and its report.

#include "board/PortError.h"
#include "cli/Cli.h"
#include "cli/Interrupt.h"
#include "cli/Progress.h"
#include "cli/Report.h"
#include "cli/Runner.h"
#include "cli/WireTrace.h"
#include "convert/PortIO.h"
#include "links/LinkFactory.h"
#include "settings/Settings.h"
#include "sim/VirtualBoard.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// CLI11's parser is named only: each file that defines options includes CLI11 itself, so the
// objects that only run a command don't compile its validators again.
namespace CLI {
class App;
class Option;
} // namespace CLI

namespace Cli {

inline constexpr const char* programName = "demoboard-cli";

struct Context;

// Standard output can't take the text it was given (a full disk, a closed terminal): the
// message says what was being written.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options of the settings that a command takes, by key.
struct SettingOptions {
    std::map<std::string, CLI::Option*, std::less<>> byKey;
    std::vector<std::string> fields;     // --field NAME=VALUE, in the order given
    CLI::Option* virtualBoard = nullptr; // --virtual, the short form of --link virtual
    std::string settingsPath;
    std::string savePath;
    std::ostream* standardOutput = nullptr; // where --save - writes
};

// The settings options named after what they set, with --field and --settings; `only` takes
// just these keys, `omit` leaves out the keys the command sets itself (a sweep sets the output
// frequency, so it takes no dividers either).
void addSettings(CLI::App& command, SettingOptions& options,
                 const std::vector<std::string_view>& only = {},
                 const std::vector<std::string_view>& omit = {});
// Refuses an empty value of an option whose empty text would read as the option not given (a
// file name, a count), as a value left out is: "--save needs a value (FILE)". The parser then
// reports "NAME: missing", which the usage message words.
CLI::Option* needsValue(CLI::Option* option);
// --save FILE; '-' is the context's standard output.
void addSave(CLI::App& command, SettingOptions& options, Context& context);

// The link options beside the settings (the link, the port and the pause are settings):
// --virtual for --link virtual, and the capture of the wires.
struct LinkOptions {
    std::string capturePath;
    std::ostream* standardOutput = nullptr; // where --capture - writes
};

// --virtual and --capture; the capture '-' is the context's standard output.
void addLink(CLI::App& command, LinkOptions& options, SettingOptions& settings, Context& context);
// Whether the command's own output goes to standard error because a file option (--save or
// --capture) names '-', standard output, which then carries that file alone. Raises
// SettingError (Kind::Usage) when two file options (--out, --save, --capture) name '-'.
bool fileTakesStandardOutput(const CLI::App& command);
// Raises SettingError (Kind::Usage) when two files the command reads (--settings, --from, its
// FILE arguments) name '-', standard input, which can be read only once.
void checkStandardInput(const CLI::App& command);
// Writes the text whole to standard output, or raises OutputError saying that `what` ("the
// settings") can't be written there, and why.
void writeStandardOutput(std::ostream& out, const std::string& text, const std::string& what);

// The settings the options give, over the settings file's; `output` stands in for the output
// field (the frequency a sweep or a hop starts at). Writes the --save file. Raises
// Settings::SettingError.
Settings::Resolved settingsFrom(const SettingOptions& options,
                                const std::optional<Settings::Value>& output = std::nullopt);
// The same, and a chip must be chosen (a usage error otherwise, raised before the --save file
// is written). A command checks its own usage before it calls either.
Settings::Resolved chipSettingsFrom(const SettingOptions& options,
                                    const std::optional<Settings::Value>& output = std::nullopt);
// A whole number of milliseconds (or a count) by the window's integer conversion, at least
// `least`. Raises SettingError (Kind::Value) naming the option.
int wholeNumber(const std::string& text, const std::string& option, int least);
// The setting's reference frequency, MHz; the board's usual one without a chip.
double referenceOf(const Settings::Resolved& setting);
// Writes a whole text file, or raises RegisterFile::RegisterFileError saying why it can't.
void writeTextFile(const std::string& path, const std::string& text);

// How much a command prints, and how: what its options --json, -v and -q chose.
struct OutputChoice {
    bool json = false;
    int verbose = 0;    // -v: each word with its time; -vv: each change of the wires too
    bool quiet = false; // -q: only errors and the results the command exists for
};

// A command's streams and choices; a context on other streams takes the choices whole
// (Context{context, err, err, parts}).
struct Context : OutputChoice {
    std::ostream& out;
    std::ostream& err;
    Parts& parts;
};

// -v/--verbose and -q/--quiet of a command that talks to a board.
void addVerbosity(CLI::App& command, Context& context);
// Raises the usage error of --verbose and --quiet given together.
void checkVerbosity(const Context& context);
// The notes of what the program sends other than what was asked, each a "Warning: " line on
// standard error; nothing with --quiet.
void printWarnings(Context& context, const std::vector<std::string>& notes);
// The notes in `more` that `notes` doesn't hold yet, added at its end.
void addNotes(std::vector<std::string>& notes, const std::vector<std::string>& more);

// The link the settings name, built as the window builds it (openBoardLink), with the capture
// around it.
OpenedLink openLink(const LinkOptions& options, const Settings::Resolved& setting, Parts& parts);

// Ctrl+C (or SIGTERM, SIGHUP) ended a send between two words: says so, gives the status.
int interrupted(std::ostream& err, std::size_t sent, std::size_t total);

// A run on the board: the link, the progress, the printing of each word, and the report of
// what the virtual board received and of a failure.
class BoardRun {
public:
    BoardRun(Context& context, const LinkOptions& linkOptions, const Settings::Resolved& setting,
             std::optional<std::size_t> totalWords, double expectedSeconds)
        : context_(context),
          link_(openLink(linkOptions, setting, context.parts)),
          traced_(context.verbose > 1
                      ? std::make_unique<WireTrace>(
                            *link_.link, [this] { return secondsSinceStart(); },
                            [this](const std::string& line) { say(context_.err, line + "\n"); })
                      : nullptr),
          progress_(context.err, context.parts.errIsTerminal && !context.quiet, totalWords,
                    expectedSeconds),
          target_{traced_ ? *traced_ : *link_.link,
                  setting.port,
                  setting.pauseMs,
                  context.parts.timing ? *context.parts.timing : Runner::realTiming(),
                  &progress_,
                  {},
                  context.parts.interrupted ? context.parts.interrupted : Interrupt::requested,
                  {}},
          reference_(referenceOf(setting)),
          chip_(setting.row)
    {
        // The board carries the chip the settings name; custom words name none.
        if (VirtualBoard* board = link_.made.virtualBoard)
            board->setChip(chip_);
        start_ = target_.timing.now();
        if (context.verbose > 0)
            say(context.err, linkLine(setting));
        target_.sent = [this](std::size_t step, const std::string& word,
                              const std::string& frequency) {
            ++sentWords_;
            if (context_.verbose > 0)
                say(context_.err, timedWordLine(step, word, frequency));
            if (context_.json && stepped_) {
                // A sweep or a hop may run for days: one line per word as it is sent, so
                // that nothing piles up and a reader sees each word at once.
                const nlohmann::json entry = {{"step", step + 1},
                                              {"output_mhz", Report::frequencyJson(frequency)},
                                              {"latch", Report::wordJson(chip_, word)["latch"]},
                                              {"hex", PortIO::binToHex(word)},
                                              {"binary", word}};
                say(context_.out, entry.dump() + "\n");
                return;
            }
            if (context_.json) {
                nlohmann::json entry = Report::wordJson(chip_, word);
                entry["step"] = step + 1;
                if (!frequency.empty())
                    entry["output_mhz"] = Report::frequencyJson(frequency);
                sent_.push_back(entry);
                return;
            }
            if (context_.quiet)
                return;
            say(context_.out,
                (stepped_ ? "step " + std::to_string(step + 1) + "  " + frequency + " MHz  "
                          : std::string()) +
                    Report::wordLine(chip_, word) + "\n");
        };
    }

    Runner::Target& target() { return target_; }
    Progress& progress() { return progress_; }
    // Prints whole lines on `stream` around the progress line: it is cleared first and drawn
    // again after.
    void say(std::ostream& stream, const std::string& text)
    {
        progress_.interject([&] { stream << text << std::flush; });
    }
    // The notes of what is sent other than what was asked: "Warning: " lines on standard error
    // now (none with --quiet), and the JSON report's "warnings".
    void warn(const std::vector<std::string>& notes)
    {
        addNotes(warnings_, notes);
        progress_.interject([&] { printWarnings(context_, notes); });
    }
    // Ctrl+C ended the run between two words: says so, gives the status.
    int interrupted(std::size_t total)
    {
        progress_.finish();
        return Cli::interrupted(context_.err, sentWords_, total);
    }
    std::size_t sentWords() const { return sentWords_; }
    // More of the JSON report's last object ("locked", "lock_us"), set by the run's body.
    nlohmann::json& results() { return results_; }
    void setStepped() { stepped_ = true; }

    // Runs the run's body; prints the report; returns the exit status.
    int operator()(const std::function<int()>& body, bool listReceived)
    {
        int status = exitDone;
        std::string failure;
        try {
            status = body();
        } catch (const Runner::RunError& error) {
            failure = error.what();
            status = exitPortOrFile;
        } catch (const PortError& error) {
            failure = error.what();
            status = exitPortOrFile;
        } catch (const Settings::SettingError& error) {
            // A later step's plan failed: the steps before it were sent, and are reported.
            failure = error.what();
            status = error.kind == Settings::SettingError::Kind::Usage ? exitUsage : exitValue;
        }
        if (!warnings_.empty())
            results_["warnings"] = warnings_;
        progress_.finish();
        if (link_.capture && link_.capture->failure() && status == exitDone) {
            failure = *link_.capture->failure() + " The board was programmed; the capture stopped.";
            status = exitPortOrFile;
        }
        if (context_.json && stepped_) {
            // The last line: how the run ended, and what the virtual board's chip holds.
            nlohmann::json result = {{"words_sent", sentWords_},
                                     {"status", status == exitDone ? "done"
                                                : failure.empty()  ? "interrupted"
                                                                   : "failed"}};
            if (const VirtualBoard* board = link_.made.virtualBoard)
                result["board"] = Report::receivedJson(chip_, board->words(), reference_, false,
                                                       &board->registers(), board->wordsReceived());
            if (!failure.empty())
                result["error"] = failure;
            result.update(results_);
            context_.out << result.dump() << std::endl;
        } else if (context_.json) {
            nlohmann::json result = {{"sent", sent_}};
            if (const VirtualBoard* board = link_.made.virtualBoard)
                result["board"] = Report::receivedJson(chip_, board->words(), reference_, true,
                                                       &board->registers(), board->wordsReceived());
            if (!failure.empty())
                result["error"] = failure;
            result.update(results_);
            context_.out << result.dump(2) << std::endl;
        } else if (const VirtualBoard* board = link_.made.virtualBoard; board && !context_.quiet) {
            // The board keeps its last words alone: the count and the registers are its own.
            const auto& words = board->words();
            const std::size_t received = board->wordsReceived();
            std::string intro = "The virtual board received " + std::to_string(received) +
                                (received == 1 ? " word" : " words");
            if (listReceived && words.size() < received)
                intro += ", the last " + std::to_string(words.size()) + " of them listed";
            context_.out << "\n"
                         << Report::receivedText(intro, chip_, words, reference_, listReceived,
                                                 &board->registers());
        }
        if (!failure.empty())
            context_.err << programName << ": " << failure << std::endl;
        return status;
    }

private:
    // "+0.2020 s  step 2  750.050 MHz  N counter latch         23A925": the time since the run
    // began, the step of a sweep or a hop, the latch and the hex.
    std::string timedWordLine(std::size_t step, const std::string& word,
                              const std::string& frequency) const;
    double secondsSinceStart() const;
    // -v: "Board link: parallel port at 0x378 (--link parport), pauses of 10 ms".
    static std::string linkLine(const Settings::Resolved& setting);

    Context& context_;
    OpenedLink link_;
    std::unique_ptr<WireTrace> traced_; // -vv: the link, each change of its wires printed
    Progress progress_;
    Runner::Target target_;
    Runner::Clock::time_point start_{};
    std::vector<std::string> warnings_;
    double reference_;
    const Chips::ChipRow* chip_;
    bool stepped_ = false;
    std::size_t sentWords_ = 0;
    nlohmann::json sent_ = nlohmann::json::array();
    nlohmann::json results_ = nlohmann::json::object();
};

// How long the words take on the wires with this pause, in seconds.
double secondsOf(const std::vector<std::string>& words, int pauseMs);
// The footer of every help text: the exit statuses and how settings are read.
std::string footer();

} // namespace Cli
