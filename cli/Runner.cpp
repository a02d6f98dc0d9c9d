#include "cli/Runner.h"

#include "board/PortError.h"
#include "board/Wires.h"
#include "chips/ChipDrivers.h"
#include "chips/ChipTable.h"
#include "chips/CustomSynth.h"
#include "chips/FrequencyPlan.h"
#include "chips/Latches.h"
#include "chips/PlanNotes.h"
#include "cli/Interrupt.h"
#include "cli/Progress.h"
#include "convert/PortIO.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <tuple>
#include <utility>

namespace Runner {

namespace {

using Settings::SettingError;

constexpr auto sliceOfWait = std::chrono::milliseconds(20);

std::string latchNameOf(std::size_t index, std::size_t count)
{
    if (count == 1)
        return "N counter latch";
    static const char* const names[] = {"initialization latch", "reference latch",
                                        "N counter latch"};
    return names[index < 3 ? index : 2];
}

// Sends the words through the family's driver, one call per word so that a failure names its
// word. The words sent before stay sent.
bool stopRequested(const Target& target)
{
    return target.interrupted && target.interrupted();
}

// `where` names the step of a sweep or hop ("" for a plain send). Ctrl+C ends the sending
// between two words: false when it came, true when every word was sent.
// `chip` is the synthesizer whose latch words these are; nullptr for custom words.
bool sendWords(Target& target, const Chips::ChipRow* chip, const std::vector<std::string>& words,
               std::size_t step, const std::string& where, const std::string& frequency)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (stopRequested(target))
            return false;
        const std::string& word = words[i];
        try {
            const LogSink none;
            if (!chip)
                TCUSYNTH(target.link, target.port, target.pauseMs).sendCustomRegisters({word});
            else if (chip->family == ChipFamily::Family::LMX2326)
                TLMX2326(target.link, target.port, none, target.pauseMs).sendLatches({}, {}, word);
            else
                TADF4110(target.link, target.port, none, target.pauseMs).sendLatches({}, {}, word);
        } catch (const PortError& error) {
            const std::string what = !chip ? "custom word" : latchNameOf(i, words.size());
            throw RunError(where + (where.empty() ? "W" : ", w") + "ord " + std::to_string(i + 1) +
                           " of " + std::to_string(words.size()) + " (" + what + " " +
                           PortIO::binToHex(word) + ") failed: " + error.what());
        }
        if (target.sent)
            target.sent(step, word, frequency);
        if (target.progress)
            target.progress->wordSent(frequency);
    }
    return true;
}

std::string stepName(std::size_t step, std::size_t steps, const std::string& frequency)
{
    return "Step " + std::to_string(step + 1) + (steps ? " of " + std::to_string(steps) : "") +
           " (" + frequency + " MHz)";
}

// The plan of a step of a sweep or a hop: the first from the set-up, every further one from
// the step before, whose reference divider stands, since only the output changes from step to
// step.
Settings::Resolved planned(const Settings::Resolved& before, const std::string& frequency,
                           std::size_t step, std::size_t steps)
{
    try {
        return step == 0 ? Settings::withOutput(before, frequency)
                         : Settings::withNextOutput(before, frequency);
    } catch (const SettingError& error) {
        throw SettingError(error.kind, stepName(step, steps, frequency) + ": " + error.what());
    }
}

// One step of a sweep or a hop at its output frequency: the first programs the chip fully,
// every further one sends its N word alone. `setting` is the set-up before the first step and
// the step before's plan after it; it becomes this step's. Counts the step in the outcome when
// it was sent whole; false when Ctrl+C ended it between two words.
bool sendStep(Target& target, Settings::Resolved& setting, const std::string& frequency,
              std::size_t step, std::size_t steps, Outcome& outcome)
{
    setting = planned(setting, frequency, step, steps);
    if (!sendWords(target, setting.row, wordsOf(setting, step > 0), step,
                   stepName(step, steps, frequency), frequency)) {
        outcome.interrupted = true;
        return false;
    }
    ++outcome.steps;
    if (target.stepSent)
        target.stepSent(step);
    return true;
}

} // namespace

Timing realTiming()
{
    return {[] { return Clock::now(); },
            [](Clock::time_point deadline) {
                for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
                    if (Interrupt::requested())
                        return false;
                    std::this_thread::sleep_for(
                        std::min<Clock::duration>(deadline - now, sliceOfWait));
                }
                return !Interrupt::requested();
            }};
}

std::vector<std::string> wordsOf(const Settings::Resolved& setting, bool nOnly)
{
    const Latches latches = setting.row->build(setting.fields);
    if (nOnly)
        return {latches.nLatch};
    return {latches.initLatch, latches.referenceLatch, latches.nLatch};
}

bool send(Target& target, const Settings::Resolved& setting, bool nOnly)
{
    return sendWords(target, setting.row, wordsOf(setting, nOnly), 0, "", setting.fields.output);
}

bool sendWords(Target& target, const Settings::Resolved& setting,
               const std::vector<std::string>& words)
{
    return sendWords(target, setting.row, words, 0, "", "");
}

std::vector<std::string> customWords(const std::vector<std::string>& texts)
{
    std::vector<std::string> words;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& text = texts[i];
        const std::string origin = "custom word " + std::to_string(i + 1) + " '" + text + "'";
        const auto bad = [&origin](const std::string& problem) {
            return SettingError(SettingError::Kind::Value, origin + ": " + problem);
        };
        const std::size_t slash = text.find('/');
        if (slash == std::string::npos) {
            if (text.empty() || text.find_first_not_of("01") != std::string::npos)
                throw bad("give binary digits (101100) or hex with its length in bits "
                          "(0x5FF893/24)");
            words.push_back(text);
            continue;
        }
        std::string hex = text.substr(0, slash);
        if (hex.starts_with("0x") || hex.starts_with("0X"))
            hex.erase(0, 2);
        const std::string length = text.substr(slash + 1);
        if (hex.empty())
            throw bad("no hex digits before the '/'");
        std::optional<std::string> binary;
        try {
            binary = CustomSynth::cusUpdateBinary(hex, length);
        } catch (const std::exception& error) {
            throw bad(error.what());
        }
        if (!binary)
            throw bad("'" + length +
                      "' is not a length: give the register's length in bits, "
                      "a whole number above 0");
        words.push_back(*binary);
    }
    return words;
}

bool sendCustom(Target& target, const std::vector<std::string>& words)
{
    return sendWords(target, nullptr, words, 0, "", "");
}

SweepSteps sweepSteps(const std::string& from, const std::string& to, const std::string& stepKHz,
                      const SweepNames& names)
{
    const auto read = [](const std::string& text, const std::string& option) {
        try {
            return FrequencyPlan::readFrequency(text);
        } catch (const PortIO::ConversionError& error) {
            throw SettingError(SettingError::Kind::Value, option + ": " + error.what());
        }
    };
    SweepSteps steps;
    // In whole hertz, so that the steps don't drift: the frequencies have three decimals.
    steps.fromHz = std::llround(read(from, names.from) * 1e6);
    const std::int64_t toHz = std::llround(read(to, names.to) * 1e6);
    steps.stepHz = std::llround(read(stepKHz, names.step) * 1e3);
    // An end at 0 MHz or below is refused as an output of it is, before the sweep starts
    // rather than at the step that reaches it.
    for (const auto& [text, option] : {std::pair{&from, &names.from}, std::pair{&to, &names.to}})
        if (const std::optional<std::string> refusal = Settings::outputRefusal(*text))
            throw SettingError(SettingError::Kind::Value, *option + ": " + *refusal);
    if (steps.stepHz <= 0)
        throw SettingError(SettingError::Kind::Value, names.step + ": '" + stepKHz + "' kHz" +
                                                          Chips::readAsZero(stepKHz, "kHz") +
                                                          " is no step: give a step above 0 kHz");
    const std::int64_t span = toHz >= steps.fromHz ? toHz - steps.fromHz : steps.fromHz - toHz;
    if (span > 0 && steps.stepHz > span)
        throw SettingError(SettingError::Kind::Value,
                           names.step + ": " + stepKHz + " kHz is longer than the span from " +
                               from + " to " + to + " MHz (" +
                               FrequencyPlan::formatShort(static_cast<double>(span) / 1e3) +
                               " kHz): the sweep would never leave " + from +
                               " MHz; give a step of at most the span");
    steps.direction = toHz >= steps.fromHz ? 1 : -1;
    // A span that the step cuts into more steps than a sweep takes is refused before anything
    // is sent.
    const std::int64_t count = span / steps.stepHz + 1;
    if (count > static_cast<std::int64_t>(maxSweepSteps))
        throw SettingError(SettingError::Kind::Value,
                           names.step + ": " + stepKHz + " kHz from " + from + " to " + to +
                               " MHz makes " + std::to_string(count) + " steps, more than the " +
                               std::to_string(maxSweepSteps) +
                               " a sweep takes: choose a larger step or a shorter span");
    steps.count = static_cast<std::size_t>(count);
    return steps;
}

std::vector<std::string> sweepNotes(const SweepSteps& steps, const std::string& from,
                                    const std::string& to, const std::string& stepKHz,
                                    const Settings::Resolved& setting)
{
    std::vector<std::string> notes;
    // --from is the first step's output, whose notes are the plan's.
    for (const auto& [what, text, unit] :
         {std::tuple{"sweep's end", &to, "MHz"}, std::tuple{"sweep's step", &stepKHz, "kHz"}})
        if (std::optional<std::string> note = Chips::roundingNote(what, *text, unit))
            notes.push_back(std::move(*note));
    const std::string last = steps.frequency(steps.count - 1);
    const std::int64_t lastHz =
        steps.fromHz + steps.direction * static_cast<std::int64_t>(steps.count - 1) * steps.stepHz;
    if (lastHz != std::llround(FrequencyPlan::readFrequency(to) * 1e6))
        notes.push_back("the steps of " + stepKHz + " kHz from " + from + " MHz don't land on " +
                        to + " MHz: the sweep ends at " + last + " MHz");
    const std::int64_t channelHz =
        std::llround(FrequencyPlan::readFrequency(setting.fields.channel) * 1e3);
    if (steps.count > 1 && channelHz > 0 && steps.stepHz % channelHz != 0)
        notes.push_back("the step of " + stepKHz + " kHz is not a whole number of " +
                        FrequencyPlan::formatShort(static_cast<double>(channelHz) / 1e3) +
                        " kHz channels: a step off the channel grid is sent at the channel at or "
                        "below it");
    return notes;
}

std::string SweepSteps::frequency(std::size_t step) const
{
    const std::int64_t offset = static_cast<std::int64_t>(step) * stepHz;
    return FrequencyPlan::formatFrequency(static_cast<double>(fromHz + direction * offset) / 1e6);
}

Outcome sweep(Target& target, const Settings::Resolved& base, const SweepSteps& steps, int dwellMs)
{
    Outcome outcome;
    Settings::Resolved setting = base;
    for (std::size_t step = 0; step < steps.count; ++step) {
        if (!sendStep(target, setting, steps.frequency(step), step, steps.count, outcome))
            return outcome;
        if (dwellMs > 0 &&
            !target.timing.waitUntil(target.timing.now() + std::chrono::milliseconds(dwellMs))) {
            outcome.interrupted = step + 1 < steps.count;
            return outcome;
        }
    }
    return outcome;
}

Outcome hop(Target& target, const Settings::Resolved& base, const std::string& f1,
            const std::string& f2, int spaceMs, std::optional<std::size_t> count)
{
    Outcome outcome;
    const std::size_t steps = count.value_or(0);
    Settings::Resolved setting = base;
    Clock::time_point next = target.timing.now();
    for (std::size_t step = 0; !count || step < *count; ++step) {
        if (!sendStep(target, setting, step % 2 == 0 ? f1 : f2, step, steps, outcome))
            return outcome;
        next += std::chrono::milliseconds(spaceMs);
        // A spacing shorter than the send: the next hop comes as soon as this one is out.
        if (next < target.timing.now())
            next = target.timing.now();
        if ((!count || step + 1 < *count) && !target.timing.waitUntil(next)) {
            outcome.interrupted = true;
            return outcome;
        }
    }
    return outcome;
}

double wordSeconds(const std::string& word, int pauseMs)
{
    return static_cast<double>(word.size()) * 2.0 * pauseMs / 1000.0;
}

LockWait waitForLock(Target& target, Clock::duration timeout)
{
    const Clock::time_point start = target.timing.now();
    for (std::size_t reads = 1;; ++reads) {
        const std::optional<bool> high = target.link.readMuxout(target.port);
        if (!high)
            throw PortError("The link has no input for the chip's MUXOUT pin.");
        const Clock::duration after = target.timing.now() - start;
        if (*high)
            return {true, after, reads};
        if (after >= timeout || (target.interrupted && target.interrupted()))
            return {false, after, reads};
    }
}

} // namespace Runner
