#include "cli/Commands.h"

#include "capture/VcdReader.h"
#include "chips/FrequencyPlan.h"
#include "cli/DryRun.h"
#include "cli/Interrupt.h"
#include "cli/ListCommand.h"
#include "cli/Report.h"
#include "convert/PortIO.h"
#include "settings/RegisterFile.h"
#include "sim/RegisterDecode.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <ostream>

namespace Cli {

namespace {

using Settings::SettingError;

// words: the register words of a setting, touching no port, as text, JSON or hex.
class WordsCommand final : public Command {
public:
    void define(CLI::App& command, Context& context) override
    {
        CLI::App* words = &command;
        addSettings(*words, wordsSettings);
        addSave(*words, wordsSettings);
        words->add_flag("--json", context.json, "print the same as one JSON object");
        words
            ->add_option("--format", wordsFormat,
                         "text (the default: each word with its fields), json (as --json) or hex "
                         "(one word a line, 0x5FF893, in sending order, with the latch as a "
                         "comment), which --from reads back")
            ->type_name("FORMAT");
        words
            ->add_option("--out", wordsOut,
                         "write the words to a file instead ('-': standard "
                         "output)")
            ->type_name("FILE");
    }

    int run(Context& context) override
    {
        std::ostream& out = context.out;
        const Settings::Resolved setting = chipSettingsFrom(wordsSettings);
        const std::vector<std::string> list = Runner::wordsOf(setting, false);
        std::optional<RegisterFile::Format> format =
            context.json ? RegisterFile::Format::Json : RegisterFile::Format::Text;
        if (!wordsFormat.empty()) {
            format = RegisterFile::formatNamed(wordsFormat);
            if (!format)
                throw SettingError(SettingError::Kind::Usage,
                                   "--format " + wordsFormat +
                                       ": the formats are text, json and hex");
        }
        std::string text;
        if (*format == RegisterFile::Format::Json)
            text = Report::settingJson(setting, list).dump(2) + "\n";
        else if (*format == RegisterFile::Format::Hex)
            text = RegisterFile::write(list, setting.row, *format);
        else
            text = Report::settingText(setting, list);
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
        addSave(*send, sendSettings);
        addLink(*send, sendLink, sendSettings);
        send->add_flag("--n-only", nOnly, "send the N counter word alone, as \"Update Freq\" does");
        send->add_flag("--json", context.json, "print the words sent (and received) as JSON");
        send->add_option(
                "--from", sendFrom,
                "send the words of a register file instead (hex, JSON, text, or a vendor "
                "tool's list such as R0 0x00251C; '-': standard input), each checked against "
                "the chip's latches")
            ->type_name("FILE");
        send->add_flag("--dry-run", dryRunOnly,
                       "print what would be sent and on which link, touching no link");
    }

    int run(Context& context) override
    {
        const Interrupt::Guard interruptGuard;
        std::ostream& err = context.err;
        const Settings::Resolved setting = chipSettingsFrom(sendSettings);
        if (!sendFrom.empty() && nOnly)
            throw SettingError(SettingError::Kind::Usage,
                               "--from and --n-only: the file gives the words to send; give "
                               "one of them");
        const std::vector<std::string> list = sendFrom.empty()
                                                  ? Runner::wordsOf(setting, nOnly)
                                                  : RegisterFile::readFile(sendFrom, setting.row);
        if (dryRunOnly)
            return dryRun(context, sendLink, setting, list);
        BoardRun run(context, sendLink, setting, list.size(), secondsOf(list, setting.pauseMs));
        return run(
            [&] {
                return (sendFrom.empty() ? Runner::send(run.target(), setting, nOnly)
                                         : Runner::sendWords(run.target(), setting, list))
                           ? exitDone
                           : interrupted(err, run.sentWords(), list.size());
            },
            true);
    }

private:
    SettingOptions sendSettings;
    LinkOptions sendLink;
    bool nOnly = false;
    std::string sendFrom;
    bool dryRunOnly = false;
};

// custom: custom words, each once, in order, from the command line or a register file.
class CustomCommand final : public Command {
public:
    void define(CLI::App& command, Context& context) override
    {
        CLI::App* custom = &command;
        custom
            ->add_option("WORD", customTexts,
                         "a word as binary digits (1011), or as hex with its length in bits "
                         "(0x5FF893/24)")
            ->type_name("");
        custom
            ->add_option("--from", customFrom,
                         "send the words of a register file (hex, JSON, text, or a vendor tool's "
                         "list; '-': standard input), each as wide as its hex digits or its /BITS "
                         "say")
            ->type_name("FILE");
        addSettings(*custom, customSettings,
                    {Settings::Key::link, Settings::Key::port, Settings::Key::pauseMs});
        addLink(*custom, customLink, customSettings);
        custom->add_flag("--json", context.json, "print the words sent (and received) as JSON");
    }

    int run(Context& context) override
    {
        const Interrupt::Guard interruptGuard;
        std::ostream& err = context.err;
        const Settings::Resolved setting = settingsFrom(customSettings);
        if (customTexts.empty() == customFrom.empty())
            throw SettingError(SettingError::Kind::Usage,
                               customFrom.empty()
                                   ? "give the words to send, or --from FILE"
                                   : "--from and words: give the words or a file, not both");
        const std::vector<std::string> list = customFrom.empty()
                                                  ? Runner::customWords(customTexts)
                                                  : RegisterFile::readFile(customFrom, nullptr);
        BoardRun run(context, customLink, setting, list.size(), secondsOf(list, setting.pauseMs));
        return run(
            [&] {
                return Runner::sendCustom(run.target(), list)
                           ? exitDone
                           : interrupted(err, run.sentWords(), list.size());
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
        sweep->add_option("--from", from, "first output frequency")->type_name("MHz")->required();
        sweep->add_option("--to", to, "last output frequency")->type_name("MHz")->required();
        sweep->add_option("--step", step, "step between frequencies")->type_name("kHz")->required();
        sweep->add_option("--dwell", dwell, "hold of each frequency, from the end of its send")
            ->type_name("ms")
            ->capture_default_str();
        addSettings(*sweep, sweepSettings, {},
                    {Settings::Key::output, Settings::Key::r, Settings::Key::b, Settings::Key::a});
        addSave(*sweep, sweepSettings);
        addLink(*sweep, sweepLink, sweepSettings);
        sweep->add_flag("--json", context.json,
                        "print each word as a line of JSON as it is sent, and a last line with how "
                        "the sweep ended");
    }

    int run(Context& context) override
    {
        const Interrupt::Guard interruptGuard;
        std::ostream& err = context.err;
        const Settings::Resolved setting =
            chipSettingsFrom(sweepSettings, Settings::Value{from, "--from"});
        const Runner::SweepSteps steps = Runner::sweepSteps(from, to, step);
        const int dwellMs = wholeNumber(dwell, "--dwell", 0);
        const std::vector<std::string> first = Runner::wordsOf(setting, false);
        const double seconds = secondsOf(first, setting.pauseMs) +
                               static_cast<double>(steps.count - 1) *
                                   Runner::wordSeconds(first.back(), setting.pauseMs) +
                               static_cast<double>(steps.count) * dwellMs / 1000.0;
        BoardRun run(context, sweepLink, setting, steps.count + 2, seconds);
        run.setStepped();
        return run(
            [&] {
                const Runner::Outcome outcome =
                    Runner::sweep(run.target(), setting, steps, dwellMs);
                if (!outcome.interrupted)
                    return exitDone;
                const int signal = Interrupt::signalNumber();
                err << programName << ": stopped by " << Interrupt::causeName(signal)
                    << " after step " << outcome.steps << " of " << steps.count << "." << std::endl;
                return Interrupt::exitStatus(signal, exitInterrupted);
            },
            false);
    }

private:
    SettingOptions sweepSettings;
    LinkOptions sweepLink;
    std::string from;
    std::string to;
    std::string step;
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
        hop->add_option("--count", countText, "number of hops; without it, until Ctrl+C")
            ->type_name("N");
        addSettings(*hop, hopSettings, {},
                    {Settings::Key::output, Settings::Key::r, Settings::Key::b, Settings::Key::a});
        addSave(*hop, hopSettings);
        addLink(*hop, hopLink, hopSettings);
        hop->add_flag("--json", context.json,
                      "print each word as a line of JSON as it is sent, and a last line with how "
                      "the hop ended");
    }

    int run(Context& context) override
    {
        const Interrupt::Guard interruptGuard;
        std::ostream& err = context.err;
        const Settings::Resolved setting =
            chipSettingsFrom(hopSettings, Settings::Value{f1, "--f1"});
        const int spaceMs = wholeNumber(space, "--space", 0);
        std::optional<std::size_t> count;
        if (!countText.empty())
            count = static_cast<std::size_t>(wholeNumber(countText, "--count", 1));
        // Both frequencies are planned before the first hop, so that one the chip can't
        // take is refused before anything is sent, not at its first hop.
        for (const auto& [text, option] : {std::pair{&f1, "--f1"}, std::pair{&f2, "--f2"}}) {
            try {
                FrequencyPlan::readFrequency(*text);
                Settings::withOutput(setting, *text);
            } catch (const PortIO::ConversionError& error) {
                throw SettingError(SettingError::Kind::Value,
                                   std::string(option) + ": " + error.what());
            } catch (const SettingError& error) {
                throw SettingError(error.kind, std::string(option) + ": " + error.what());
            }
        }
        const std::vector<std::string> first = Runner::wordsOf(setting, false);
        const double seconds =
            count
                ? static_cast<double>(*count) *
                      std::max(Runner::wordSeconds(first.back(), setting.pauseMs), spaceMs / 1000.0)
                : std::numeric_limits<double>::infinity();
        std::optional<std::size_t> total;
        if (count)
            total = *count + 2;
        BoardRun run(context, hopLink, setting, total, seconds);
        run.setStepped();
        return run(
            [&] {
                const Runner::Outcome outcome =
                    Runner::hop(run.target(), setting, f1, f2, spaceMs, count);
                if (!outcome.interrupted)
                    return exitDone;
                const int signal = Interrupt::signalNumber();
                err << programName << ": stopped by " << Interrupt::causeName(signal) << " after "
                    << outcome.steps << (outcome.steps == 1 ? " hop." : " hops.") << std::endl;
                // Ctrl+C is how a hop without a count ends; SIGTERM and SIGHUP are not.
                return Interrupt::exitStatus(signal, count ? exitInterrupted : exitDone);
            },
            false);
    }

private:
    SettingOptions hopSettings;
    LinkOptions hopLink;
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
        decode->add_option("FILE.vcd", capturePath, "the capture ('-': standard input)")
            ->type_name("")
            ->required();
        decode->add_option("--ref", decodeReference, "the board's reference oscillator")
            ->type_name("MHz")
            ->capture_default_str();
        decode
            ->add_option("--chip", decodeChip,
                         "the chip on the board, whose tables read the words; without it each word "
                         "is read as the chip its length suggests (24 bits the ADF4110 family, 21 "
                         "the LMX2326), and the output says so")
            ->type_name("CHIP");
        decode->add_flag("--json", context.json, "print the same as one JSON object");
    }

    int run(Context& context) override
    {
        std::ostream& out = context.out;
        std::ostream& err = context.err;
        const double reference = [&] {
            try {
                return FrequencyPlan::readFrequency(decodeReference);
            } catch (const PortIO::ConversionError& error) {
                throw SettingError(SettingError::Kind::Value,
                                   "--ref: " + std::string(error.what()));
            }
        }();
        const Chips::ChipRow* chip = nullptr;
        if (!decodeChip.empty()) {
            chip = Chips::find(decodeChip);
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
        const bool readAgain = std::filesystem::is_regular_file(capturePath, noFile);
        std::vector<VcdReader::CapturedWord> kept;
        RegisterDecode::ChipRegisters registers;
        bool guessed = false;
        const VcdReader::CaptureEnd end =
            VcdReader::readCapture(capturePath, [&](const VcdReader::CapturedWord& word) {
                const RegisterDecode::Register reg = Report::decode(chip, word.bits);
                guessed = guessed || reg.guessed;
                registers.apply(reg);
                if (!readAgain)
                    kept.push_back(word);
            });
        const auto eachWord =
            [&](const std::function<void(const VcdReader::CapturedWord&)>& print) {
                if (readAgain)
                    VcdReader::readCapture(capturePath, print);
                else
                    std::for_each(kept.begin(), kept.end(), print);
            };
        // The words of the registers held: they add up to what all the words do.
        std::vector<std::string> held;
        for (const auto* reg : {&registers.function, &registers.reference, &registers.nCounter})
            if (*reg)
                held.push_back((*reg)->word);
        // Texts from the file (its name, a quoted token) may be any bytes: JSON shows what
        // isn't UTF-8 as U+FFFD.
        const auto jsonText = [](const nlohmann::json& value) {
            return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        };
        if (context.json) {
            // The document as one object with the words last, written a word at a time.
            nlohmann::json result = Report::receivedJson(chip, held, reference, false);
            result["word_count"] = end.words;
            result["file"] = capturePath;
            result["chip_guessed"] = guessed;
            if (end.cut)
                result["cut"] = *end.cut;
            std::string head = jsonText(result);
            head.resize(head.size() - 2); // the closing "\n}"
            out << head << ",\n  \"words\": [";
            std::size_t count = 0;
            eachWord([&](const VcdReader::CapturedWord& word) {
                nlohmann::json entry = Report::wordJson(chip, word.bits);
                entry["latched_at_us"] = word.latchedAtUs;
                std::string text = jsonText(entry);
                for (std::size_t at = text.find('\n'); at != std::string::npos;
                     at = text.find('\n', at + 1))
                    text.insert(at + 1, "    ");
                out << (count++ ? ",\n    " : "\n    ") << text;
            });
            out << (count ? "\n  ]" : "]") << "\n}" << std::endl;
        } else {
            out << "The capture '" << capturePath << "' holds " << end.words
                << (end.words == 1 ? " word" : " words") << ".\n";
            if (guessed)
                out << "No --chip given: each word is read as the chip its length suggests, "
                       "a guess.\n";
            std::size_t count = 0;
            eachWord([&](const VcdReader::CapturedWord& word) {
                char time[64];
                std::snprintf(time, sizeof time, "%.3f", word.latchedAtUs / 1000.0);
                out << "\nWord " << ++count << ", latched at " << time
                    << " ms: " << Report::wordText(chip, word.bits);
            });
            out << "\n" << Report::receivedText("Taken together:", chip, held, reference, false);
        }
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
    std::string decodeReference = "10";
    std::string decodeChip;
};

// diff: what differs between two register sets, field by field by name.
class DiffCommand final : public Command {
public:
    void define(CLI::App& command, Context&) override
    {
        CLI::App* diff = &command;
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
        const Settings::Resolved setting =
            twoFiles ? settingsFrom(diffSettings) : chipSettingsFrom(diffSettings);
        const Chips::ChipRow* chip = setting.row;
        const std::vector<std::string> a = RegisterFile::readFile(diffFiles[0], chip);
        const std::vector<std::string> b =
            twoFiles ? RegisterFile::readFile(diffFiles[1], chip) : Runner::wordsOf(setting, false);
        out << Report::differences(chip, a, b, diffFiles[0],
                                   twoFiles ? diffFiles[1] : std::string("the setting"));
        return exitDone;
    }

private:
    std::vector<std::string> diffFiles;
    SettingOptions diffSettings;
};

template <typename C>
std::unique_ptr<Command> make()
{
    return std::make_unique<C>();
}

// The commands, in the order of the help.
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
    {"list",
     "list the chips (with their word widths) and the devices of this computer that a link can "
     "use (parallel ports, gpiochips, FTDI adapters), each with the --link that uses it",
     makeListCommand},
};

} // namespace

std::span<const CommandRow> commands()
{
    return table;
}

std::string commandList()
{
    std::string text;
    const std::span<const CommandRow> all = commands();
    for (std::size_t i = 0; i < all.size(); ++i)
        text += (i == 0 ? "" : i + 1 == all.size() ? " and " : ", ") + std::string(all[i].name);
    return text;
}

} // namespace Cli
