/*
 * Implements the program's commands and the table that names them. Each command is an object used
 * in two steps: define binds options to its fields, and after the parse run reads those fields, so
 * the same object has to serve both. The commands that send resolve a setting, work out the number
 * of words and the expected time, and give a BoardRun a body that does the sending and returns the
 * exit status. In that body the results are filled in as the run goes, so that one cut short still
 * has them. Checks that need no board come before the BoardRun is built.
 */
#include "cli/Commands.h"

#include "cli/CommandLine.h"

#include "capture/VcdReader.h"
#include "chips/FieldChoices.h"
#include "chips/FrequencyPlan.h"
#include "cli/DryRun.h"
#include "cli/Interrupt.h"
#include "cli/ListCommand.h"
#include "cli/Report.h"
#include "cli/Verify.h"
#include "convert/PortIO.h"
#include "server/Serve.h"
#include "settings/RegisterFile.h"
#include "sim/RegisterDecode.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <ostream>

namespace Cli {

namespace {

using Settings::SettingError;

// The default wait of --lock-detect, milliseconds: verify's.
constexpr int defaultLockTimeoutMs = Verify::defaultLockTimeoutMs;

// The usage error of `option` for a link without the MUXOUT input it was asked to read.
SettingError noMuxoutInput(const Settings::Resolved& setting, const std::string& option)
{
    // The error is returned, not thrown, so that the check of the settings and the later check of
    // the opened link can both throw the same text.
    return SettingError(SettingError::Kind::Usage,
                        option + ": the link " + describeLink(setting.link) +
                            " has no MUXOUT input: name it in --link, for example "
                            "parport:muxout=ack or " +
                            LinkTable::example() + ",muxout=N");
}

// Raises the usage error of `option` for a link whose row can't read MUXOUT back, a link whose
// text names no MUXOUT input, or a chip without a MUXOUT field: all of them known from the
// settings, before the --save file is written and before the board is touched.
void requireMuxout(const Settings::Resolved& setting, const std::string& option)
{
    // The kind of link is checked before the link's own text. In the other order, a link that
    // can't read MUXOUT at all could be told to name an input for it.
    if (!LinkTable::of(setting.link).readsMuxout)
        throw SettingError(SettingError::Kind::Usage,
                           option + ": the link " + describeLink(setting.link) +
                               " can't read the chip's MUXOUT pin back; use one that can: "
                               "parport, gpio or ftdi with muxout=, or virtual");
    if (!LinkTable::readsMuxout(setting.link))
        throw noMuxoutInput(setting, option);
    // An empty field name is how a chip without a MUXOUT field shows itself.
    if (Chips::muxoutField(*setting.row).empty())
        throw SettingError(SettingError::Kind::Usage, option + ": the " +
                                                          std::string(setting.row->name) +
                                                          " has no MUXOUT field to read back");
}

// The setting with the chip's MUXOUT field at lock detect, for `option`. Raises a usage error
// as requireMuxout does, and for a --field that sets MUXOUT otherwise.
Settings::Resolved withLockDetect(const Settings::Resolved& setting, const std::string& option)
{
    // This has to come first: the choice looked up next needs a chip that has a MUXOUT field.
    requireMuxout(setting, option);
    const FieldChoice lockDetect =
        Chips::muxoutChoice(*setting.row, Chips::Muxout::DigitalLockDetect);
    // A field is known by its latch and its name together, so both are compared. A --field that
    // already sets MUXOUT to lock detect agrees with the option and passes; only another value is
    // a conflict.
    for (const FieldChoice& given : setting.fields.registerFields)
        if (given.latch == lockDetect.latch && given.name == lockDetect.name &&
            given.value != lockDetect.value)
            throw SettingError(SettingError::Kind::Usage,
                               option + " sets " + std::string(Chips::muxoutField(*setting.row)) +
                                   " to digital lock detect, but --field sets it to " +
                                   std::to_string(given.value) + ": leave one of them out");
    // The change is in the setting returned; the one passed in keeps its MUXOUT. Words for the
    // board have to be made from the returned setting, or the chip would never put lock detect on
    // the pin.
    return Verify::withMuxout(setting, Chips::Muxout::DigitalLockDetect);
}

// Raises the usage error of an opened link that reads no MUXOUT input after all.
void requireMuxoutInput(BoardLink& link, const Settings::Resolved& setting,
                        const std::string& option)
{
    // The earlier check went by the settings alone; this one asks the link itself with a read. It
    // therefore needs an open link, and the callers make it inside the run's body before the first
    // word is sent, so that a refusal leaves the chip as it was.
    if (!link.readMuxout(setting.port))
        throw noMuxoutInput(setting, option);
}

// A lock time in whole microseconds.
std::int64_t microseconds(Runner::Clock::duration duration)
{
    // The cast drops the fraction and doesn't round: 250.9 µs gives 250, and a wait of less than a
    // microsecond gives 0.
    return std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}

// "locked after 250 µs", "not locked after 100 ms".
std::string lockText(const Runner::LockWait& wait, int timeoutMs)
{
    // Without a lock the text gives the time allowed, not the time measured, so `timeoutMs` has to
    // be the same limit that the wait was given.
    return wait.locked ? "locked after " + std::to_string(microseconds(wait.after)) + " µs"
                       : "not locked after " + std::to_string(timeoutMs) + " ms";
}

// --lock-detect of a sweep or a hop: each step's lock time from the end of its word, and a
// summary at the end of the run.
class StepLocks {
public:
    void define(CLI::App& command)
    {
        // The value may be left out, so a bare --lock-detect is accepted; the stored text is then
        // empty and prepare puts the default in its place.
        command
            .add_option("--lock-detect", timeoutText,
                        "set MUXOUT to digital lock detect and time each step's lock from the "
                        "end of its word, waiting up to TIMEOUT_MS (100 by default) before the "
                        "hold, with a summary at the end")
            ->expected(0, 1)
            ->type_name("[TIMEOUT_MS]");
    }

    // The setting with MUXOUT at lock detect when --lock-detect is given; raises its usage
    // errors.
    Settings::Resolved prepare(const Settings::Resolved& setting)
    {
        // Call this before the words are made and before attach: it puts lock detect into the
        // setting and fixes the timeout that each step's wait uses. Without the option the setting
        // comes back unchanged.
        if (!timeoutText)
            return setting;
        timeoutMs_ = timeoutText->empty() ? defaultLockTimeoutMs
                                          : wholeNumber(*timeoutText, "--lock-detect", 1);
        return withLockDetect(setting, "--lock-detect");
    }

    // Times each step of the run, printing its line; nothing without --lock-detect.
    void attach(BoardRun& run, Context& context, const Settings::Resolved& setting)
    {
        if (!timeoutText)
            return;
        // Call this in the run's body before the sweep or hop starts, because the steps report
        // through the callback set below and those sent earlier would go untimed.
        requireMuxoutInput(run.target().link, setting, "--lock-detect");
        // The callback holds this object, the run and the context by reference, so all three have
        // to exist for as long as steps are sent. `setting` is not captured; it serves only the
        // check above.
        run.target().stepSent = [this, &run, &context](std::size_t step) {
            const Runner::LockWait wait =
                Runner::waitForLock(run.target(), std::chrono::milliseconds(timeoutMs_));
            // Reads and waiting time are added up for steps that didn't lock too, because the
            // resolution is time per read whatever the outcome. The list of lock times takes only
            // the steps that locked, so a timeout never counts as a lock time.
            reads_ += wait.reads;
            waited_ += wait.after;
            if (wait.locked)
                lockUs_.push_back(microseconds(wait.after));
            else
                ++notLocked_;
            // Steps arrive counted from 0 and are shown from 1. In JSON each step is one line, and
            // `lock_us` is null for a step that didn't lock, which keeps it apart from a lock seen
            // after 0 µs.
            if (context.json)
                run.say(context.out,
                        nlohmann::json{{"step", step + 1},
                                       {"locked", wait.locked},
                                       {"lock_us", wait.locked
                                                       ? nlohmann::json(microseconds(wait.after))
                                                       : nlohmann::json()}}
                                .dump() +
                            "\n");
            else
                run.say(context.out, "step " + std::to_string(step + 1) + "  " +
                                         lockText(wait, timeoutMs_) + "\n");
        };
    }

    // The summary: how many locked, the least, median and most lock time, how many didn't,
    // and the resolution (the time between two reads of MUXOUT, on average).
    void summarize(BoardRun& run, Context& context)
    {
        // The sweep and hop call this after an interruption as well, so it has to cope with any
        // number of timed steps, even none.
        if (!timeoutText)
            return;
        // A copy is sorted, so the member keeps the order of the steps.
        std::vector<std::int64_t> sorted = lockUs_;
        std::sort(sorted.begin(), sorted.end());
        // For example, 200 reads in 5000 µs of waiting give 25 µs. No reads give 0 instead of a
        // division by zero.
        const double resolutionUs =
            reads_ == 0 ? 0.0
                        : std::chrono::duration<double, std::micro>(waited_).count() /
                              static_cast<double>(reads_);
        nlohmann::json summary = {
            {"locked", sorted.size()}, {"not_locked", notLocked_}, {"resolution_us", resolutionUs}};
        std::string text = "lock detect: " + std::to_string(sorted.size()) + " locked";
        // With no locked step there is no least, median or most: the keys and the bracketed text
        // are left out, and front() and back() are not called on an empty list.
        if (!sorted.empty()) {
            summary["min_us"] = sorted.front();
            // For an even number this is the upper of the two middle values, not their mean: 100,
            // 120, 140 and 200 have four entries, index 2, and so a median of 140.
            summary["median_us"] = sorted[sorted.size() / 2];
            summary["max_us"] = sorted.back();
            text += " (min " + std::to_string(sorted.front()) + " µs, median " +
                    std::to_string(sorted[sorted.size() / 2]) + " µs, max " +
                    std::to_string(sorted.back()) + " µs)";
        }
        text += ", " + std::to_string(notLocked_) + " not locked within " +
                std::to_string(timeoutMs_) + " ms; resolution about " +
                PortIO::formatFloat(resolutionUs, "####0.000") +
                " µs, the time between two reads of MUXOUT";
        // The results get the summary in both modes, but the line of text is printed only without
        // --json, so that JSON output isn't mixed with plain text.
        run.results()["lock_detect"] = summary;
        if (!context.json)
            run.say(context.out, text + "\n");
    }

private:
    // Three states matter: no value means the option wasn't given and every method here does
    // nothing, an empty text means the default timeout, and any other text is the timeout to read.
    std::optional<std::string> timeoutText;
    int timeoutMs_ = defaultLockTimeoutMs;
    // One entry for each step that locked, in whole microseconds; its size is also the number of
    // locked steps.
    std::vector<std::int64_t> lockUs_;
    std::size_t notLocked_ = 0;
    std::size_t reads_ = 0;
    // The braces matter: a duration without them would start with no defined value, and each step
    // adds to it.
    Runner::Clock::duration waited_{};
};

// words: the register words of a setting, touching no port, as text, JSON or hex.
class WordsCommand final : public Command {
public:
    void define(CLI::App& command, Context& context) override
    {
        CLI::App* words = &command;
        addSettings(*words, wordsSettings);
        addSave(*words, wordsSettings, context);
        words->add_flag("--json", context.json, "print the same as one JSON object");
        needsValue(words
                       ->add_option(
                           "--format", wordsFormat,
                           "text (the default: each word with its fields), json (as --json) or hex "
                           "(one word a line, 0x5FF893, in sending order, with the latch as a "
                           "comment), which --from reads back")
                       ->type_name("FORMAT"));
        needsValue(words
                       ->add_option("--out", wordsOut,
                                    "write the words to a file instead ('-': standard "
                                    "output)")
                       ->type_name("FILE"));
    }

    int run(Context& context) override
    {
        std::ostream& out = context.out;
        // The usage is checked before the settings, whose --save is written with them.
        std::optional<RegisterFile::Format> format =
            context.json ? RegisterFile::Format::Json : RegisterFile::Format::Text;
        // --format replaces the choice that --json made, and the two may stand together only when
        // they agree: `--json --format json` passes, `--json --format hex` is refused. An unknown
        // name leaves `format` empty and is refused at once, so the uses of *format further down
        // have a value.
        if (!wordsFormat.empty()) {
            format = RegisterFile::formatNamed(wordsFormat);
            if (!format)
                throw SettingError(SettingError::Kind::Usage,
                                   "--format " + wordsFormat +
                                       ": the formats are text, json and hex");
            if (context.json && *format != RegisterFile::Format::Json)
                throw SettingError(SettingError::Kind::Usage,
                                   "--json and --format " + wordsFormat +
                                       ": --json asks for --format json; give one of them");
        }
        const Settings::Resolved setting = chipSettingsFrom(wordsSettings);
        // The second argument asks for the N word alone, as send's --n-only does; false gives all
        // the words of the setting.
        const std::vector<std::string> list = Runner::wordsOf(setting, false);
        printWarnings(context, setting.notes);
        std::string text;
        if (*format == RegisterFile::Format::Json) {
            nlohmann::json result = Report::settingJson(setting, list);
            // "warnings" holds what the words make a chip do (the lock warnings); these say
            // where the words differ from what was asked.
            if (!setting.notes.empty())
                result["setting_warnings"] = setting.notes;
            text = result.dump(2) + "\n";
        } else if (*format == RegisterFile::Format::Hex)
            text = RegisterFile::write(list, setting.row, *format);
        else
            text = Report::settingText(setting, list);
        // The text is complete before anything is written, so an error while building it leaves no
        // half-written output. No --out and `--out -` come to the same thing, the context's
        // stream.
        if (wordsOut.empty() || wordsOut == "-")
            out << text << std::flush;
        else
            writeTextFile(wordsOut, text);
        return exitDone;
    }

private:
    SettingOptions wordsSettings;
    std::string wordsFormat;
    std::string wordsOut;
};

// send: the three words of a setting, or the N word alone, or the words of a register file.
class SendCommand final : public Command {
public:
    void define(CLI::App& command, Context& context) override
    {
        CLI::App* send = &command;
        addSettings(*send, sendSettings);
        addSave(*send, sendSettings, context);
        addLink(*send, sendLink, sendSettings, context);
        send->add_flag("--n-only", nOnly, "send the N counter word alone, as \"Update Freq\" does");
        send->add_flag("--json", context.json, "print the words sent (and received) as JSON");
        // As in a sweep, the timeout may be left out; the empty text is then told from an option
        // not given by the optional around it.
        send->add_option("--lock-detect", lockTimeout,
                         "set MUXOUT to digital lock detect, send, and wait up to TIMEOUT_MS "
                         "(100 by default) for the chip to lock: exit status 4 when it doesn't")
            ->expected(0, 1)
            ->type_name("[TIMEOUT_MS]");
        needsValue(
            send->add_option(
                    "--from", sendFrom,
                    "send the words of a register file instead (hex, JSON, text, or a vendor "
                    "tool's list such as R0 0x00251C; '-': standard input), each checked against "
                    "the chip's latches")
                ->type_name("FILE"));
        send->add_flag("--dry-run", dryRunOnly,
                       "print what would be sent and on which link, touching no link and "
                       "making no capture; --save still writes the settings file");
        addVerbosity(*send, context);
    }

    int run(Context& context) override
    {
        // Declared first and so destroyed last: it spans the whole run, including the BoardRun
        // made below.
        const Interrupt::Guard interruptGuard;
        const bool lockDetect = lockTimeout.has_value();
        // The optional is read only when it holds a value. A malformed timeout is refused here,
        // before the settings are resolved.
        const int timeoutMs = lockDetect && !lockTimeout->empty()
                                  ? wholeNumber(*lockTimeout, "--lock-detect", 1)
                                  : defaultLockTimeoutMs;
        // The usage is checked before the settings, whose --save is written with them.
        if (!sendFrom.empty() && nOnly)
            throw SettingError(SettingError::Kind::Usage,
                               "--from and --n-only: the file gives the words to send; give "
                               "one of them");
        if (!sendFrom.empty() && lockDetect)
            throw SettingError(SettingError::Kind::Usage,
                               "--from and --lock-detect: the file gives the words, MUXOUT "
                               "among them; give one of them");
        Settings::Resolved setting;
        std::vector<std::string> list;
        // What depends on the resolved setting is worked out inside the callback, so a link that
        // can't read MUXOUT or a register file that can't be read is reported before this call
        // returns. The setting and the words are stored outside it for use below. The lock detect
        // change stays in `setting`: the callback gets the chosen setting as const and hands
        // nothing back.
        chipSettingsFrom(sendSettings, std::nullopt, [&](const Settings::Resolved& chosen) {
            setting = lockDetect ? withLockDetect(chosen, "--lock-detect") : chosen;
            list = sendFrom.empty() ? Runner::wordsOf(setting, nOnly)
                                    : RegisterFile::readFile(sendFrom, setting.row);
        });
        // The words of a file are sent as they are: the notes are of the setting's own words.
        const std::vector<std::string> notes =
            sendFrom.empty() ? setting.notes : std::vector<std::string>{};
        // This has to come after the settings, since a dry run still writes the --save file, and
        // before the BoardRun, which is what works with the link.
        if (dryRunOnly)
            return dryRun(context, sendLink, setting, list, notes);
        // The count and the expected time are taken from the list made above, so they fit --n-only
        // and --from as well as the full three words.
        BoardRun run(context, sendLink, setting, list.size(), secondsOf(list, setting.pauseMs));
        run.warn(notes);
        return run(
            [&] {
                if (lockDetect) {
                    requireMuxoutInput(run.target().link, setting, "--lock-detect");
                    // Not locked until the wait says so: a send cut short has seen no lock.
                    run.results()["locked"] = false;
                    run.results()["lock_us"] = nlohmann::json();
                }
                // Both kinds of send give false when they were interrupted. The body then ends
                // before the wait, and the results keep `locked` false and `lock_us` null.
                if (!(sendFrom.empty() ? Runner::send(run.target(), setting, nOnly)
                                       : Runner::sendWords(run.target(), setting, list)))
                    return run.interrupted(list.size());
                if (!lockDetect)
                    return exitDone;
                // The wait starts after the last word has gone out. Its outcome replaces the two
                // values set before the send, and also decides the exit status, so a script can
                // tell a chip that didn't lock without reading the output.
                const Runner::LockWait wait =
                    Runner::waitForLock(run.target(), std::chrono::milliseconds(timeoutMs));
                run.results()["locked"] = wait.locked;
                run.results()["lock_us"] =
                    wait.locked ? nlohmann::json(microseconds(wait.after)) : nlohmann::json();
                if (!context.json)
                    run.say(context.out, lockText(wait, timeoutMs) + "\n");
                return wait.locked ? exitDone : exitNotLocked;
            },
            true);
    }

private:
    SettingOptions sendSettings;
    LinkOptions sendLink;
    // The optional's own emptiness means that no lock is waited for at all.
    std::optional<std::string> lockTimeout; // --lock-detect; empty: the default timeout
    bool nOnly = false;
    // Empty when the words come from the setting; needsValue refuses an empty value on the command
    // line, so the two can't be confused.
    std::string sendFrom;
    bool dryRunOnly = false;
};

// custom: custom words, each once, in order, from the command line or a register file.
class CustomCommand final : public Command {
public:
    void define(CLI::App& command, Context& context) override
    {
        CLI::App* custom = &command;
        // The texts are only gathered here; run turns them into words, and nothing is sent until
        // the whole list has been read.
        custom
            ->add_option("WORD", customTexts,
                         "a word as binary digits (1011), or as hex with its length in bits "
                         "(0x5FF893/24)")
            ->type_name("");
        needsValue(
            custom
                ->add_option(
                    "--from", customFrom,
                    "send the words of a register file (hex, JSON, text, or a vendor tool's "
                    "list; '-': standard input), each as wide as its hex digits or its /BITS "
                    "say")
                ->type_name("FILE"));
        // Custom words aren't made from a chip's setting, so only the link, the port and the pause
        // are offered. Giving a list of keys also leaves out --field.
        addSettings(*custom, customSettings,
                    {Settings::Key::link, Settings::Key::port, Settings::Key::pauseMs});
        addLink(*custom, customLink, customSettings, context);
        custom->add_flag("--json", context.json, "print the words sent (and received) as JSON");
        addVerbosity(*custom, context);
    }

    int run(Context& context) override
    {
        const Interrupt::Guard interruptGuard;
        // Equal answers mean that both sources are missing or both are given. With neither, both
        // are empty and the first message is chosen; with both, neither is empty and the second
        // is.
        if (customTexts.empty() == customFrom.empty())
            throw SettingError(SettingError::Kind::Usage,
                               customFrom.empty()
                                   ? "give the words to send, or --from FILE"
                                   : "--from and words: give the words or a file, not both");
        const Settings::Resolved setting = settingsFrom(customSettings);
        // No chip is passed for the file, unlike in send: there are no latches to check the words
        // against, and their widths come from the file itself.
        const std::vector<std::string> list = customFrom.empty()
                                                  ? Runner::customWords(customTexts)
                                                  : RegisterFile::readFile(customFrom, nullptr);
        BoardRun run(context, customLink, setting, list.size(), secondsOf(list, setting.pauseMs));
        return run(
            [&] {
                // An interruption is answered with the status of run.interrupted, which gets the
                // full number of words so that it can be set against what was sent.
                return Runner::sendCustom(run.target(), list) ? exitDone
                                                              : run.interrupted(list.size());
            },
            true);
    }

private:
    SettingOptions customSettings;
    LinkOptions customLink;
    std::vector<std::string> customTexts;
    std::string customFrom;
};

// sweep: the first frequency fully, then each step's N word, each held for the dwell.
class SweepCommand final : public Command {
public:
    void define(CLI::App& command, Context& context) override
    {
        CLI::App* sweep = &command;
        // The three values are kept as text and read in run, so the settings and the plan of the
        // sweep work from exactly what was typed.
        sweep->add_option("--from", from, "first output frequency")->type_name("MHz")->required();
        sweep->add_option("--to", to, "last output frequency")->type_name("MHz")->required();
        sweep->add_option("--step", step, "step between frequencies")->type_name("kHz")->required();
        sweep->add_option("--dwell", dwell, "hold of each frequency, from the end of its send")
            ->type_name("ms")
            ->capture_default_str();
        // The output frequency comes from --from and the later steps, and the dividers follow from
        // it, so options for them would contradict the sweep.
        addSettings(*sweep, sweepSettings, {},
                    {Settings::Key::output, Settings::Key::r, Settings::Key::b, Settings::Key::a});
        addSave(*sweep, sweepSettings, context);
        addLink(*sweep, sweepLink, sweepSettings, context);
        sweep->add_flag("--json", context.json,
                        "print each word as a line of JSON as it is sent, and a last line with how "
                        "the sweep ended");
        locks.define(*sweep);
        addVerbosity(*sweep, context);
    }

    int run(Context& context) override
    {
        const Interrupt::Guard interruptGuard;
        std::ostream& err = context.err;
        Settings::Resolved setting;
        Runner::SweepSteps steps;
        int dwellMs = 0;
        // --from is handed over as the output frequency together with its option's name, so the
        // resolved setting is that of the first step. The other values are read in the callback,
        // so a wrong --to, --step or --dwell is refused before this call returns, and lock detect
        // is in the setting before any words are made from it.
        chipSettingsFrom(sweepSettings, Settings::Value{from, "--from"},
                         [&](const Settings::Resolved& chosen) {
                             setting = locks.prepare(chosen);
                             steps = Runner::sweepSteps(from, to, step);
                             dwellMs = wholeNumber(dwell, "--dwell", 0);
                         });
        const std::vector<std::string> first = Runner::wordsOf(setting, false);
        // The first step sends all its words, each later one just the last word, and every step is
        // held for the dwell. With 11 steps, 0.03 s for the first send, 0.01 s for a single word
        // and a dwell of 100 ms, that is 0.03 + 10 × 0.01 + 11 × 0.1 = 1.23 s. The subtraction is
        // unsigned, so it relies on a plan of at least one step. Time spent waiting for lock isn't
        // in it.
        const double seconds = secondsOf(first, setting.pauseMs) +
                               static_cast<double>(steps.count - 1) *
                                   Runner::wordSeconds(first.back(), setting.pauseMs) +
                               static_cast<double>(steps.count) * dwellMs / 1000.0;
        // The first step takes three words and each later one takes one, which is the number of
        // steps plus 2: 11 steps make 13 words.
        BoardRun run(context, sweepLink, setting, steps.count + 2, seconds);
        run.setStepped();
        // The longest frequency text of a sweep is at one of its two ends, as in 995.000 to
        // 1005.000, so these two cover all the steps between.
        run.progress().reserveFrequency(steps.frequency(0));
        run.progress().reserveFrequency(steps.frequency(steps.count - 1));
        // A copy, because the sweep's own notes are added to those of the setting; both are then
        // given in one call before the first word is sent.
        std::vector<std::string> notes = setting.notes;
        addNotes(notes, Runner::sweepNotes(steps, from, to, step, setting));
        run.warn(notes);
        return run(
            [&] {
                // The callback has to be in place before the sweep starts, since each step is
                // timed as it is sent.
                locks.attach(run, context, setting);
                const Runner::Outcome outcome =
                    Runner::sweep(run.target(), setting, steps, dwellMs);
                // This comes before the look at the interruption, so a sweep that was stopped
                // still sums up the steps it timed.
                locks.summarize(run, context);
                if (!outcome.interrupted)
                    return exitDone;
                // The signal is read once and used for both the message and the exit status, so
                // the two can't disagree.
                const int signal = Interrupt::signalNumber();
                run.say(err, std::string(programName) + ": stopped by " +
                                 Interrupt::causeName(signal) + " after step " +
                                 std::to_string(outcome.steps) + " of " +
                                 std::to_string(steps.count) + ".\n");
                return Interrupt::exitStatus(signal, exitInterrupted);
            },
            false);
    }

private:
    SettingOptions sweepSettings;
    LinkOptions sweepLink;
    StepLocks locks;
    std::string from;
    std::string to;
    std::string step;
    // Kept as text like the other values, so capture_default_str can show it in the help and run
    // reads it in the same way as a typed one.
    std::string dwell = "0";
};

// hop: two frequencies in turn, as the two-frequency toggle does.
class HopCommand final : public Command {
public:
    void define(CLI::App& command, Context& context) override
    {
        CLI::App* hop = &command;
        hop->add_option("--f1", f1, "first frequency (\"Frequency1\")")
            ->type_name("MHz")
            ->required();
        hop->add_option("--f2", f2, "second frequency (\"Frequency2\")")
            ->type_name("MHz")
            ->required();
        hop->add_option("--space", space,
                        "time from the start of one hop to the next (\"Hop Space\"); a send that "
                        "takes longer is followed at once")
            ->type_name("ms")
            ->capture_default_str();
        // An empty value would look like no --count at all and start a hop without an end, so it
        // is refused.
        needsValue(hop->add_option("--count", countText, "number of hops; without it, until Ctrl+C")
                       ->type_name("N"));
        // As in a sweep, the frequencies come from the command's own options, so the output and
        // the dividers are left out.
        addSettings(*hop, hopSettings, {},
                    {Settings::Key::output, Settings::Key::r, Settings::Key::b, Settings::Key::a});
        addSave(*hop, hopSettings, context);
        addLink(*hop, hopLink, hopSettings, context);
        hop->add_flag("--json", context.json,
                      "print each word as a line of JSON as it is sent, and a last line with how "
                      "the hop ended");
        locks.define(*hop);
        addVerbosity(*hop, context);
    }

    int run(Context& context) override
    {
        const Interrupt::Guard interruptGuard;
        std::ostream& err = context.err;
        Settings::Resolved setting;
        int spaceMs = 0;
        std::optional<std::size_t> count;
        std::vector<std::string> notes;
        std::vector<std::string> read;
        // The setting is resolved for --f1, so its words are those of the first hop; --f2 is tried
        // on top of it below.
        chipSettingsFrom(
            hopSettings, Settings::Value{f1, "--f1"}, [&](const Settings::Resolved& chosen) {
                setting = locks.prepare(chosen);
                spaceMs = wholeNumber(space, "--space", 0);
                // Without --count the optional stays empty, and that emptiness is what means
                // "until stopped" in the estimate, the total and the hop itself.
                if (!countText.empty())
                    count = static_cast<std::size_t>(wholeNumber(countText, "--count", 1));
                // Both frequencies are planned before the first hop, so that one the chip can't
                // take is refused before anything is sent, not at its first hop.
                // Each hop is named by the frequency as the plan reads it, to three decimals, as a
                // sweep's steps are: "750.000 MHz" for --f1 750.0001.
                notes = setting.notes;
                // The order matters: `read` ends with the text of --f1 at index 0 and that of --f2
                // at index 1, and the hop takes them by index. The setting planned with is the one
                // after locks.prepare.
                for (const auto& [text, option] :
                     {std::pair{&f1, "--f1"}, std::pair{&f2, "--f2"}}) {
                    // Errors from reading or planning don't say which of the two frequencies was
                    // meant, so the option's name is put in front. A conversion error becomes a
                    // value error, while a setting error keeps its own kind.
                    try {
                        read.push_back(
                            FrequencyPlan::formatFrequency(FrequencyPlan::readFrequency(*text)));
                        addNotes(notes, Settings::withOutput(setting, *text).notes);
                    } catch (const PortIO::ConversionError& error) {
                        throw SettingError(SettingError::Kind::Value,
                                           std::string(option) + ": " + error.what());
                    } catch (const SettingError& error) {
                        throw SettingError(error.kind, std::string(option) + ": " + error.what());
                    }
                }
            });
        const std::vector<std::string> first = Runner::wordsOf(setting, false);
        // Hops are timed from start to start, so each takes the longer of its send and the space.
        // Ten hops with a space of 1000 ms and a word of 0.01 s take 10 × 1.0 = 10 s; with a space
        // of 0 they take 10 × 0.01 = 0.1 s. Without a count the time is infinite.
        const double seconds =
            count
                ? static_cast<double>(*count) *
                      std::max(Runner::wordSeconds(first.back(), setting.pauseMs), spaceMs / 1000.0)
                : std::numeric_limits<double>::infinity();
        // The first hop sends two words more than the later ones, so 10 hops make 12 words.
        // Without a count the total stays empty, since no number would be true.
        std::optional<std::size_t> total;
        if (count)
            total = *count + 2;
        BoardRun run(context, hopLink, setting, total, seconds);
        run.setStepped();
        // These are the only two frequencies the run shows, so both are reserved before it starts.
        run.progress().reserveFrequency(read[0]);
        run.progress().reserveFrequency(read[1]);
        run.warn(notes);
        return run(
            [&] {
                locks.attach(run, context, setting);
                const Runner::Outcome outcome =
                    Runner::hop(run.target(), setting, read[0], read[1], spaceMs, count);
                // Being stopped is the usual end of a hop without a count, so the summary can't
                // wait for an uninterrupted one.
                locks.summarize(run, context);
                if (!outcome.interrupted)
                    return exitDone;
                const int signal = Interrupt::signalNumber();
                // Ctrl+C is how a hop without a count ends; SIGTERM, SIGHUP and SIGPIPE are not.
                // That end is no error: --quiet leaves its line out.
                const int status =
                    Interrupt::exitStatus(signal, count ? exitInterrupted : exitDone);
                if (!context.quiet || status != exitDone)
                    run.say(err, std::string(programName) + ": stopped by " +
                                     Interrupt::causeName(signal) + " after " +
                                     std::to_string(outcome.steps) +
                                     (outcome.steps == 1 ? " hop.\n" : " hops.\n"));
                return status;
            },
            false);
    }

private:
    SettingOptions hopSettings;
    LinkOptions hopLink;
    StepLocks locks;
    std::string f1;
    std::string f2;
    std::string space = "1000";
    std::string countText;
};

// decode: the words of a waveform capture, one at a time, with their fields.
class DecodeCommand final : public Command {
public:
    void define(CLI::App& command, Context& context) override
    {
        CLI::App* decode = &command;
        // The argument's name has to begin with FILE: checkStandardInput knows the files a command
        // reads by that.
        decode->add_option("FILE.vcd", capturePath, "the capture ('-': standard input)")
            ->type_name("")
            ->required();
        decode->add_option("--ref", decodeReference, "the board's reference oscillator")
            ->type_name("MHz")
            ->capture_default_str();
        needsValue(
            decode
                ->add_option(
                    "--chip", decodeChip,
                    "the chip on the board, whose tables read the words; without it each word "
                    "is read as the chip its length suggests (24 bits the ADF4110 family, 21 "
                    "the LMX2326), and the output says so")
                ->type_name("CHIP"));
        decode->add_flag("--json", context.json, "print the same as one JSON object");
    }

    int run(Context& context) override
    {
        std::ostream& out = context.out;
        std::ostream& err = context.err;
        // The reading is wrapped in a lambda so that the value can be const while a failure is
        // still reported under the option's name.
        const double reference = [&] {
            try {
                return FrequencyPlan::readFrequency(decodeReference);
            } catch (const PortIO::ConversionError& error) {
                throw SettingError(SettingError::Kind::Value,
                                   "--ref: " + std::string(error.what()));
            }
        }();
        // Null stands for no --chip, and each word is then read by its length.
        const Chips::ChipRow* chip = nullptr;
        if (!decodeChip.empty()) {
            chip = Chips::find(decodeChip);
            // A row that exists but is no synthesizer is refused like an unknown name, because the
            // names listed in the message are those of synthesizers only.
            if (!chip || !chip->synthesizer())
                throw SettingError(SettingError::Kind::Value, "--chip: '" + decodeChip +
                                                                  "' is not a chip of the list: " +
                                                                  Chips::synthesizerNameList());
        }
        // A file is read twice: once for what its words add up to (their number, the
        // registers a chip that took them holds), once to print them one at a time, so
        // that nothing of a capture of any size piles up. What can't be read again (a
        // pipe) keeps its words in between.
        std::error_code noFile;
        // With an error code passed in, a path that can't be examined gives false instead of an
        // exception. The code itself isn't looked at: such a path is simply read once.
        const bool readAgain = std::filesystem::is_regular_file(capturePath, noFile);
        std::vector<VcdReader::CapturedWord> kept;
        RegisterDecode::ChipRegisters registers;
        bool guessed = false;
        // The first pass prints nothing. It finds the number of words and any cut, which the head
        // of the output needs before the first word is shown. A single guessed word marks the
        // whole result as guessed, and a later word for a register takes the place of an earlier
        // one.
        const VcdReader::CaptureEnd end =
            VcdReader::readCapture(capturePath, [&](const VcdReader::CapturedWord& word) {
                const RegisterDecode::Register reg = Report::decode(chip, word.bits);
                guessed = guessed || reg.guessed;
                registers.apply(reg);
                if (!readAgain)
                    kept.push_back(word);
            });
        // Both outputs go through this, so neither has to know whether the words come from the
        // file again or from memory. They come in the order of the capture either way.
        const auto eachWord =
            [&](const std::function<void(const VcdReader::CapturedWord&)>& print) {
                if (readAgain)
                    VcdReader::readCapture(capturePath, print);
                else
                    std::for_each(kept.begin(), kept.end(), print);
            };
        // The words of the registers held: they add up to what all the words do.
        std::vector<std::string> held;
        // A register that no word has set is skipped, so `held` has from none to three words
        // however long the capture is.
        for (const auto* reg : {&registers.function, &registers.reference, &registers.nCounter})
            if (*reg)
                held.push_back((*reg)->word);
        // Texts from the file (its name, a quoted token) may be any bytes: JSON shows what
        // isn't UTF-8 as U+FFFD.
        const auto jsonText = [](const nlohmann::json& value) {
            // Without the replacing handler, dump would throw on bytes that aren't valid UTF-8,
            // and a strange file name would end the command. The third argument leaves valid
            // characters beyond ASCII as they are.
            return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        };
        if (context.json) {
            // The JSON output: one object with the words last, written a word at a time.
            nlohmann::json result = Report::receivedJson(chip, held, reference, false);
            result["word_count"] = end.words;
            result["file"] = capturePath;
            result["chip_guessed"] = guessed;
            if (end.cut)
                result["cut"] = *end.cut;
            // An indented object ends with a line break and a brace, so taking off two characters
            // reopens it for one more member. The object is never empty, since the keys above are
            // always set, and so the comma written next is always right.
            std::string head = jsonText(result);
            head.resize(head.size() - 2); // the closing "\n}"
            out << head << ",\n  \"words\": [";
            std::size_t count = 0;
            eachWord([&](const VcdReader::CapturedWord& word) {
                nlohmann::json entry = Report::wordJson(chip, word.bits);
                entry["latched_at_us"] = word.latchedAtUs;
                std::string text = jsonText(entry);
                // Each further line of the entry moves in by four blanks to sit inside the array.
                // The search goes on just past the line break it found, and the blanks add no new
                // one, so the loop ends. Line breaks within strings are escaped by dump and aren't
                // touched.
                for (std::size_t at = text.find('\n'); at != std::string::npos;
                     at = text.find('\n', at + 1))
                    text.insert(at + 1, "    ");
                // The comma goes before a word, not after it, because a word being written doesn't
                // show whether another follows.
                out << (count++ ? ",\n    " : "\n    ") << text;
            });
            // A capture without words gives an empty pair of brackets on one line; otherwise the
            // closing bracket gets a line of its own.
            out << (count ? "\n  ]" : "]") << "\n}" << std::endl;
        } else {
            out << (capturePath == "-" ? std::string("The capture on standard input")
                                       : "The capture '" + capturePath + "'")
                << " holds " << end.words << (end.words == 1 ? " word" : " words") << ".\n";
            if (guessed)
                out << "No --chip given: each word is read as the chip its length suggests, "
                       "a guess.\n";
            std::size_t count = 0;
            eachWord([&](const VcdReader::CapturedWord& word) {
                char time[64];
                // The time is kept in microseconds and shown in milliseconds: 1500 gives 1.500.
                std::snprintf(time, sizeof time, "%.3f", word.latchedAtUs / 1000.0);
                out << "\nWord " << ++count << ", latched at " << time
                    << " ms: " << Report::wordText(chip, word.bits);
            });
            // This shows the registers as they stood after the last word, not a sum of the words
            // listed above.
            out << "\n" << Report::receivedText("Taken together:", chip, held, reference, false);
        }
        // By now the output is finished, so the JSON is a complete object even for a cut capture.
        // The message goes to standard error and doesn't mix with it.
        if (end.cut) {
            // The whole words before the cut are printed, and the status says the file
            // isn't whole.
            err << programName << ": " << *end.cut << ": the capture is cut off there; the "
                << end.words
                << (end.words == 1 ? " whole word before it is printed."
                                   : " whole words before it are printed.")
                << std::endl;
            return exitPortOrFile;
        }
        return exitDone;
    }

private:
    std::string capturePath;
    // Text, as a typed value would be, so the default goes through the same reading and shows in
    // the help.
    std::string decodeReference = "10";
    std::string decodeChip;
};

// diff: what differs between two register sets, field by field by name.
class DiffCommand final : public Command {
public:
    void define(CLI::App& command, Context&) override
    {
        CLI::App* diff = &command;
        // The name FILE matters to checkStandardInput, which refuses '-' for both files. One or
        // two values are accepted, and their number chooses between the two ways to compare.
        diff->add_option("FILE", diffFiles,
                         "a register file (hex, JSON, text or a vendor list; '-': standard input)")
            ->type_name("")
            ->required()
            ->expected(1, 2);
        addSettings(*diff, diffSettings);
    }

    int run(Context& context) override
    {
        std::ostream& out = context.out;
        const bool twoFiles = diffFiles.size() == 2;
        // Two files are compared with each other: the chip alone reads them, and any other
        // setting would go unused.
        if (twoFiles) {
            // The options of the keys and of --field are searched, and the first one found is
            // named in the error: `--port` beside two files is refused, `--chip` is not.
            // --settings isn't among the keys, so it doesn't count as unused here.
            std::vector<std::string> unused;
            for (const auto& [key, option] : diffSettings.byKey)
                if (option->count() > 0 && key != Settings::Key::chip)
                    unused.push_back("--" + key);
            for (const std::string& field : diffSettings.fields)
                unused.push_back("--field " + field);
            if (!unused.empty())
                throw SettingError(SettingError::Kind::Usage,
                                   unused.front() +
                                       ": diff compares the two files with each other; give "
                                       "one file to compare it with the setting the options "
                                       "give");
        }
        // With two files only the chip's row is used from this setting; with one file its words
        // are the other side of the comparison.
        const Settings::Resolved setting =
            twoFiles ? settingsFrom(diffSettings) : chipSettingsFrom(diffSettings);
        const Chips::ChipRow* chip = setting.row;
        const std::vector<std::string> a = RegisterFile::readFile(diffFiles[0], chip);
        // The notes are about the setting's own words, so they are shown only when those words are
        // compared.
        if (!twoFiles)
            printWarnings(context, setting.notes);
        // The file comes first and the setting second, and the labels passed below have to keep
        // that order for the differences to be read the right way round.
        const std::vector<std::string> b =
            twoFiles ? RegisterFile::readFile(diffFiles[1], chip) : Runner::wordsOf(setting, false);
        out << Report::differences(chip, a, b, diffFiles[0],
                                   twoFiles ? diffFiles[1] : std::string("the setting"));
        // The status is the same whether or not the two sides differ; a script has to look at the
        // text to tell.
        return exitDone;
    }

private:
    std::vector<std::string> diffFiles;
    SettingOptions diffSettings;
};

// serve: the boards as a SCPI instrument (server/Serve), set up by the usual options.
class ServeCommand final : public Command {
public:
    void define(CLI::App& command, Context&) override
    {
        Serve::addOptions(command, serveOptions);
        addSettings(command, serveSettings);
    }

    int run(Context& context) override
    {
        Parts& parts = context.parts;
        // The server gets two functions in place of finished objects: one resolves the setting for
        // a file name, the other opens the link of a setting. It can so call them for as many
        // boards as it needs, each time with the options of the command line as the base.
        return Serve::run(serveOptions,
                          {[this](const std::string& file) {
                               // A copy is changed, so a file named for one board doesn't stay as
                               // the settings path for the next. With no name the --settings of
                               // the command line holds.
                               SettingOptions options = serveSettings;
                               if (!file.empty())
                                   options.settingsPath = file;
                               return chipSettingsFrom(options);
                           },
                           [&parts](const Settings::Resolved& setting) {
                               // The pointer returned points to the link but shares ownership of
                               // the whole OpenedLink. Everything that was opened with the link
                               // thus lives until the last holder lets go; a bare pointer would be
                               // left dangling when this function returns.
                               auto opened =
                                   std::make_shared<OpenedLink>(openLink({}, setting, parts));
                               return std::shared_ptr<BoardLink>(opened, opened->link);
                           }},
                          context.out, context.err);
    }

private:
    SettingOptions serveSettings;
    Serve::Options serveOptions;
};

// Gives each command class a plain function of one common shape, which a table row can hold. Every
// call makes a new object with its fields at their defaults.
template <typename C>
std::unique_ptr<Command> make()
{
    return std::make_unique<C>();
}

// The commands, in the order of the help.
// verify: a wiring check through the chip's MUXOUT pin, needing no instrument.
class VerifyCommand final : public Command {
public:
    void define(CLI::App& command, Context& context) override
    {
        CLI::App* verify = &command;
        addSettings(*verify, verifySettings);
        addLink(*verify, verifyLink, verifySettings, context);
        verify->add_flag("--json", context.json, "print the words and the steps as JSON");
        needsValue(verify
                       ->add_option("--timeout", timeoutText,
                                    "how long the lock detect step waits for lock (100 by default)")
                       ->type_name("MS"));
        addVerbosity(*verify, context);
    }

    int run(Context& context) override
    {
        const Interrupt::Guard interruptGuard;
        const Settings::Resolved setting = chipSettingsFrom(verifySettings);
        // This needs only the settings, so it comes before the BoardRun; the same check on the
        // open link follows in the body.
        requireMuxout(setting, "verify");
        const int timeoutMs =
            timeoutText.empty() ? defaultLockTimeoutMs : wholeNumber(timeoutText, "--timeout", 1);
        // The setting's words are sent four times: with MUXOUT high, low and at lock detect, and
        // last as given. Three words thus make 12. The expected time is four sends as well,
        // without the wait for lock.
        const std::size_t total = 4 * Runner::wordsOf(setting, false).size();
        BoardRun run(context, verifyLink, setting, total,
                     4 * secondsOf(Runner::wordsOf(setting, false), setting.pauseMs));
        run.warn(setting.notes);
        return run(
            [&] {
                Runner::Target& target = run.target();
                requireMuxoutInput(target.link, setting, "verify");
                // The result's own keys, kept up to date as the steps go, so that a verify that
                // a signal or a failure cuts short says which steps it took and that it has not
                // passed.
                nlohmann::json& result = run.results();
                result["steps"] = nlohmann::json::array();
                result["passed"] = false;
                result["locked"] = false;
                result["lock_us"] = nlohmann::json();
                // Each step goes into the results in every mode, but its line is left out with
                // --json and with --quiet. The reference to the results is used here too, so a
                // step is recorded as soon as it is known.
                const auto report = [&](const std::string& step, const std::string& read,
                                        bool passed) {
                    result["steps"].push_back({{"step", step}, {"read", read}, {"passed", passed}});
                    if (!context.json && !context.quiet)
                        run.say(context.out,
                                step + ": " + read + (passed ? ", as set\n" : ", FAILED\n"));
                };
                // The steps come through the callback while the check is still going on, which is
                // why a check that is cut short leaves those already taken in the results. It
                // returns no finding when it was interrupted.
                const std::optional<Verify::Finding> checked =
                    Verify::check(target, setting, timeoutMs, [&](const Verify::Step& step) {
                        switch (step.kind) {
                        case Verify::Step::Kind::High:
                            report("MUXOUT set high", "read " + step.seen.text(), step.passed);
                            break;
                        case Verify::Step::Kind::Low:
                            report("MUXOUT set low", "read " + step.seen.text(), step.passed);
                            break;
                        // Only this step has a lock time, so only here do the two lock values
                        // change from what they were set to at the start.
                        case Verify::Step::Kind::LockDetect:
                            report("MUXOUT set to digital lock detect",
                                   lockText(step.lock, timeoutMs), step.passed);
                            result["locked"] = step.lock.locked;
                            result["lock_us"] = step.lock.locked
                                                    ? nlohmann::json(microseconds(step.lock.after))
                                                    : nlohmann::json();
                            break;
                        }
                    });
                // `passed` is still false at this point, and stays so.
                if (!checked)
                    return run.interrupted(total);
                const Verify::Finding& finding = *checked;
                // Unlike the lines of the steps, this one is printed with --quiet too: it is the
                // result asked for.
                if (!context.json)
                    run.say(context.out, "The setting given was sent again. " +
                                             (finding.passed() ? std::string("All steps passed: "
                                                                             "the wires are right "
                                                                             "and the chip locks.")
                                                               : finding.meaning) +
                                             "\n");
                // The meaning is added only for a failure, so its presence alone tells a reader of
                // the JSON that something was wrong.
                result["passed"] = finding.passed();
                if (!finding.passed())
                    result["meaning"] = finding.meaning;
                // The status for a chip that didn't lock covers every failed step here, also a pin
                // that didn't read high or low.
                return finding.passed() ? exitDone : exitNotLocked;
            },
            false);
    }

private:
    SettingOptions verifySettings;
    LinkOptions verifyLink;
    std::string timeoutText;
};

// A row holds the name, the help text and the function that makes the command. Adding a command
// takes a row here, and commandList then names it as well, in this order.
const CommandRow table[] = {
    {"words",
     "print the chip's register words for a setting, touching no port: R, P, B, A, "
     "N, the phase-detector and output frequencies, each word in hex and binary "
     "with its fields, and the lock warnings",
     make<WordsCommand>},
    {"send", "program the board: the three words in order, as \"Send Lock Details\" does",
     make<SendCommand>},
    {"custom", "send custom register words, each once, in order, as the Custom page does",
     make<CustomCommand>},
    {"sweep",
     "program the first frequency fully, then each further step's N word alone, "
     "holding each for the dwell time from the end of its send",
     make<SweepCommand>},
    {"hop",
     "alternate between two frequencies as the two-frequency toggle does, until the "
     "count or Ctrl+C (which always ends between two words)",
     make<HopCommand>},
    {"decode",
     "print the words of a waveform capture (written by --capture, or any Value "
     "Change Dump with the wires clk, data and le) with their fields",
     make<DecodeCommand>},
    {"diff",
     "compare two register sets field by field, by name: two register files, or a "
     "file and the setting the options give",
     make<DiffCommand>},
    {"verify",
     "check the wiring through the chip's MUXOUT pin: set it high, low and to lock detect, "
     "read it back each time, say what a failure means, and send the setting given again",
     make<VerifyCommand>},
    {"serve", Serve::description, make<ServeCommand>},
    {"list",
     "list the chips (with their word widths) and the devices of this computer that a link can "
     "use (parallel ports, gpiochips, FTDI adapters, SPI devices), each with the --link that "
     "uses it",
     makeListCommand},
};

} // namespace

std::span<const CommandRow> commands()
{
    // The span owns nothing; it stays valid because the table lives as long as the program.
    return table;
}

std::string commandList()
{
    std::string text;
    const std::span<const CommandRow> all = commands();
    // The last name is joined with "and", the others with commas: three rows read "words, send and
    // custom". The first row is tested before the last, so a table of one row would give the bare
    // name.
    for (std::size_t i = 0; i < all.size(); ++i)
        text += (i == 0 ? "" : i + 1 == all.size() ? " and " : ", ") + std::string(all[i].name);
    return text;
}

} // namespace Cli
