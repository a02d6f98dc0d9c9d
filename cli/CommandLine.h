#pragma once

// What the commands of demoboard-cli share: the settings their options give (the options
// themselves are cli/CommandOptions.h), and a run on the board with its progress and its report.

#include "board/PortError.h"
#include "cli/Cli.h"
#include "cli/CommandOptions.h"
#include "cli/Context.h"
#include "cli/Interrupt.h"
#include "cli/Progress.h"
#include "cli/Report.h"
#include "cli/Runner.h"
#include "cli/WireTrace.h"
#include "convert/PortIO.h"
#include "links/LinkFactory.h"
#include "settings/Settings.h"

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

namespace Cli {

// The settings the options give, over the settings file's; `output` stands in for the output
// field (the frequency a sweep or a hop starts at). Writes the --save file. Raises
// Settings::SettingError.
Settings::Resolved settingsFrom(const SettingOptions& options,
                                const std::optional<Settings::Value>& output = std::nullopt);
// The same, and a chip must be chosen (a usage error otherwise, raised before the --save file
// is written). A command checks its own usage before it calls either, and what it can only
// check on the settings in `check`, which runs before the save: a command line that can't be
// used writes no --save file.
Settings::Resolved chipSettingsFrom(
    const SettingOptions& options, const std::optional<Settings::Value>& output = std::nullopt,
    const std::function<void(const Settings::Resolved&)>& check = nullptr);
// A whole number of milliseconds (or a count) by the window's integer conversion, at least
// `least`. Raises SettingError (Kind::Value) naming the option.
int wholeNumber(const std::string& text, const std::string& option, int least);
// The setting's reference frequency, MHz; the board's usual one without a chip.
double referenceOf(const Settings::Resolved& setting);
// Writes a whole text file, or raises RegisterFile::RegisterFileError saying why it can't.
void writeTextFile(const std::string& path, const std::string& text);

// The notes of what the program sends other than what was asked, each a "Warning: " line on
// standard error; nothing with --quiet.
void printWarnings(Context& context, const std::vector<std::string>& notes);
// The notes in `more` that `notes` doesn't hold yet, added at its end.
void addNotes(std::vector<std::string>& notes, const std::vector<std::string>& more);

// The link the settings name, built as the window builds it (openBoardLink), with the capture
// around it; a virtual board carries the settings' chip. In cli/BoardRun.cpp, with the run.
OpenedLink openLink(const LinkOptions& options, const Settings::Resolved& setting, Parts& parts);

// Ctrl+C (or SIGTERM, SIGHUP) ended a send between two words: says so, gives the status.
int interrupted(std::ostream& err, std::size_t sent, std::size_t total);

// A run on the board: the link, the progress, the printing of each word, and the report of
// what the virtual board received and of a failure. Out of line in cli/BoardRun.cpp, the one
// object of the command line that needs the virtual board (and with it the port link): the
// objects that define options include CLI11, and a change to the link doesn't compile them again.
class BoardRun {
public:
    BoardRun(Context& context, const LinkOptions& linkOptions, const Settings::Resolved& setting,
             std::optional<std::size_t> totalWords, double expectedSeconds);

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
    int operator()(const std::function<int()>& body, bool listReceived);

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

} // namespace Cli
