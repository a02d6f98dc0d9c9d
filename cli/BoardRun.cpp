// A run on the board: the link it opens, the progress, the printing of each word and the
// report, out of the command line's options (cli/CommandLine.cpp, with CLI11): this object is
// the one that needs the link and the virtual board.

#include "cli/CommandLine.h"

#include "cli/Interrupt.h"
#include "cli/Report.h"
#include "convert/PortAddress.h"
#include "links/LinkTable.h"
#include "sim/VirtualBoard.h"

#include <chrono>
#include <cstdio>

namespace Cli {

// ---- the link ----------------------------------------------------------------------------

// The link the settings name, built as the window builds it (openBoardLink): the system's
// parallel ports (ppdev, then direct I/O), a virtual board at the port's address, GPIO lines or
// an FTDI chip; with the capture around it. Raises PortError when this build can't serve the
// link; the hardware itself is taken at the first send.
OpenedLink openLink(const LinkOptions& options, const Settings::Resolved& setting, Parts& parts)
{
    LinkSystems systems;
    systems.parport = parts.systemLink;
    systems.gpio = parts.gpio;
    systems.ftdi = parts.ftdi;
    systems.spidev = parts.spidev;
    systems.boardSleeper = parts.boardSleeper;
    OpenedLink opened =
        openBoardLink(setting.link, setting.port,
                      options.capturePath == "-" ? "" : options.capturePath, std::move(systems));
    // The board carries the chip the settings name; custom words name none.
    if (VirtualBoard* board = opened.made.virtualBoard)
        board->setChip(setting.row);
    if (options.capturePath != "-")
        return opened;
    // The capture on standard output, which the program keeps open.
    opened.capture =
        std::make_unique<VcdCapture>(*opened.link, *options.standardOutput, "standard output");
    opened.link = opened.capture.get();
    return opened;
}

// ---- the run ------------------------------------------------------------------------------

BoardRun::BoardRun(Context& context, const LinkOptions& linkOptions,
                   const Settings::Resolved& setting, std::optional<std::size_t> totalWords,
                   double expectedSeconds)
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
    start_ = target_.timing.now();
    if (context.verbose > 0)
        say(context.err, linkLine(setting));
    target_.sent = [this](std::size_t step, const std::string& word, const std::string& frequency) {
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

int BoardRun::operator()(const std::function<int()>& body, bool listReceived)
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
    if (context_.json) {
        // A stepped run ends its lines with one of how it ended; any other run prints one
        // document of what it sent. Both say what the virtual board's chip holds.
        nlohmann::json result = stepped_
                                    ? nlohmann::json{{"words_sent", sentWords_},
                                                     {"status", status == exitDone ? "done"
                                                                : failure.empty()  ? "interrupted"
                                                                                   : "failed"}}
                                    : nlohmann::json{{"sent", sent_}};
        if (const VirtualBoard* board = link_.made.virtualBoard)
            result["board"] = Report::receivedJson(chip_, board->words(), reference_, !stepped_,
                                                   &board->registers(), board->wordsReceived());
        if (!failure.empty())
            result["error"] = failure;
        result.update(results_);
        context_.out << (stepped_ ? result.dump() : result.dump(2)) << std::endl;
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

std::string BoardRun::linkLine(const Settings::Resolved& setting)
{
    const LinkKind& row = LinkTable::of(setting.link);
    // A link that clocks the bits itself takes no pause.
    return "Board link: " + describeLink(setting.link) +
           (row.hasPortAddress ? " at " + formatAddress(setting.port) : std::string()) +
           " (--link " + linkChoiceText(setting.link) + ")" +
           (row.clocksItself ? std::string()
                             : ", pauses of " + std::to_string(setting.pauseMs) + " ms") +
           "\n";
}

double BoardRun::secondsSinceStart() const
{
    return std::chrono::duration<double>(target_.timing.now() - start_).count();
}

std::string BoardRun::timedWordLine(std::size_t step, const std::string& word,
                                    const std::string& frequency) const
{
    char time[32];
    std::snprintf(time, sizeof time, "+%.4f s  ", secondsSinceStart());
    std::string line = time;
    if (stepped_)
        line += "step " + std::to_string(step + 1) + "  " + frequency + " MHz  ";
    // The word's line without its bits: the latch and the hex.
    std::string latchAndHex = Report::wordLine(chip_, word);
    latchAndHex.resize(latchAndHex.size() - word.size());
    while (!latchAndHex.empty() && latchAndHex.back() == ' ')
        latchAndHex.pop_back();
    return line + latchAndHex + "\n";
}

} // namespace Cli
