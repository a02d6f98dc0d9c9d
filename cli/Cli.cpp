#include "cli/Cli.h"

#include "capture/VcdCapture.h"
#include "capture/VcdReader.h"
#include "chips/FrequencyPlan.h"
#include "cli/Interrupt.h"
#include "cli/Progress.h"
#include "cli/Report.h"
#include "convert/PortIO.h"
#include "dialogs/versioninfo.h"
#include "links/LinkFactory.h"
#include "server/Serve.h"
#include "settings/RegisterFile.h"
#include "settings/SettingsFile.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <ostream>

namespace Cli {

namespace {

using Settings::SettingError;
using Settings::SettingsFileError;

const char* const programName = "demoboard-cli";

// ---- the options -------------------------------------------------------------------------

// The options of the settings that a command takes, by key.
struct SettingOptions {
    std::map<std::string, CLI::Option*, std::less<>> byKey;
    std::vector<std::string> fields;     // --field NAME=VALUE, in the order given
    CLI::Option* virtualBoard = nullptr; // --virtual, the short form of --link virtual
    std::string settingsPath;
    std::string savePath;
};

// The settings options named after what they set; `omit` leaves out the keys the command sets
// itself (a sweep sets the output frequency, so it takes no dividers either).
void addSettings(CLI::App& command, SettingOptions& options,
                 const std::vector<std::string_view>& only = {},
                 const std::vector<std::string_view>& omit = {})
{
    for (const Settings::KeyInfo& info : Settings::keys()) {
        const auto listed = [&info](const std::vector<std::string_view>& keys) {
            return std::find(keys.begin(), keys.end(), info.key) != keys.end();
        };
        if ((!only.empty() && !listed(only)) || listed(omit))
            continue;
        CLI::Option* option =
            command.add_option("--" + std::string(info.key))
                ->description(std::string(info.help))
                ->type_name(std::string(info.valueName))
                ->group(info.key == Settings::Key::link || info.key == Settings::Key::port ||
                                info.key == Settings::Key::pauseMs
                            ? "The board"
                            : "The chip's settings (the window's start values by default)");
        options.byKey.emplace(std::string(info.key), option);
    }
    if (only.empty())
        command
            .add_option("--field", options.fields,
                        "set a register field by its datasheet name (case and spaces don't "
                        "matter) to a number or one of its meanings, for example --field "
                        "\"Muxout control=digital lock detect\"; repeatable")
            ->type_name("NAME=VALUE")
            ->group("The chip's settings (the window's start values by default)");
    command
        .add_option("--settings", options.settingsPath,
                    "read the settings from a settings file; options given beside it override "
                    "its values")
        ->type_name("FILE")
        ->group("Settings files");
}

void addSave(CLI::App& command, SettingOptions& options)
{
    command
        .add_option("--save", options.savePath,
                    "write every setting of the command (chip, each field, port, pause) to a "
                    "settings file")
        ->type_name("FILE")
        ->group("Settings files");
}

// The link options beside the settings (the link, the port and the pause are settings):
// --virtual for --link virtual, and the capture of the wires.
struct LinkOptions {
    std::string capturePath;
};

void addLink(CLI::App& command, LinkOptions& options, SettingOptions& settings)
{
    settings.virtualBoard =
        command.add_flag("--virtual")
            ->description("send to a virtual demo board at the port's address instead of the "
                          "parallel port, and print what its chip received (the same as "
                          "--link virtual)")
            ->group("The board");
    command
        .add_option("--capture", options.capturePath,
                    "record the clock, data and latch-enable wires as a Value Change Dump")
        ->type_name("FILE.vcd")
        ->group("The board");
}

// ---- settings from the options and the file ----------------------------------------------

// The link the options name: --link, or --virtual for --link virtual (both only when they name
// the same link); nothing when neither is given, so that a settings file's link applies. A
// --link text that names no link is a usage error, as in the window.
std::optional<Settings::Value> givenLink(const SettingOptions& options)
{
    const auto link = options.byKey.find(Settings::Key::link);
    const bool virtualGiven = options.virtualBoard && options.virtualBoard->count() > 0;
    if (link != options.byKey.end() && link->second->count() > 0) {
        const std::string& text = link->second->results().back();
        LinkChoice spec;
        try {
            spec = parseLinkChoice(text);
        } catch (const LinkChoiceError& error) {
            throw SettingError(SettingError::Kind::Usage, "--link: " + std::string(error.what()));
        }
        if (virtualGiven && spec.kind != LinkChoice::Kind::Virtual)
            throw SettingError(SettingError::Kind::Usage,
                               "--virtual and --link " + text +
                                   " name two different links: give one of them");
        return Settings::Value{text, "--link"};
    }
    if (virtualGiven)
        return Settings::Value{"virtual", "--virtual"};
    return std::nullopt;
}

// A port address given beside a link that has none: GPIO lines and FTDI pins are driven
// whatever the address, so the option would be silently ignored.
void checkPortApplies(const SettingOptions& options, const Settings::Resolved& resolved)
{
    const auto port = options.byKey.find(Settings::Key::port);
    if (port == options.byKey.end() || port->second->count() == 0 ||
        resolved.link.kind == LinkChoice::Kind::Parport ||
        resolved.link.kind == LinkChoice::Kind::Virtual)
        return;
    throw SettingError(SettingError::Kind::Usage,
                       "--port " + port->second->results().back() +
                           ": the port address doesn't apply to the link " +
                           describeLink(resolved.link) +
                           ", whose lines are driven whatever the address; leave --port out, "
                           "or give --link parport (or --virtual) for a port at that address");
}

// `output`: the output frequency a sweep or a hop starts at, which stands in for the output
// field (the start value of 750 MHz is never sent by them, so it mustn't be what is checked).
Settings::Resolved settingsFrom(const SettingOptions& options,
                                const std::optional<Settings::Value>& output = std::nullopt)
{
    Settings::Setup given;
    for (const auto& [key, option] : options.byKey)
        if (option->count() > 0 && key != Settings::Key::link)
            given.set(key, Settings::Value{option->results().back(), "--" + key});
    if (const std::optional<Settings::Value> link = givenLink(options))
        given.set(Settings::Key::link, *link);
    for (const std::string& field : options.fields) {
        const auto equals = field.find('=');
        if (equals == std::string::npos || equals == 0)
            throw SettingError(SettingError::Kind::Usage,
                               "--field " + field +
                                   ": give the field's name, '=' and its value, for example "
                                   "--field \"Muxout control=digital lock detect\"");
        given.set(Settings::fieldKey(field.substr(0, equals)),
                  Settings::Value{field.substr(equals + 1), "--field " + field});
    }
    if (output)
        given.set(Settings::Key::output, *output);
    Settings::Resolved resolved = Settings::load(options.settingsPath, given);
    checkPortApplies(options, resolved);
    if (!options.savePath.empty())
        Settings::writeSettingsFile(options.savePath, resolved);
    return resolved;
}

Settings::Resolved chipSettingsFrom(const SettingOptions& options,
                                    const std::optional<Settings::Value>& output = std::nullopt)
{
    Settings::Resolved resolved = settingsFrom(options, output);
    if (!resolved.chip)
        throw SettingError(SettingError::Kind::Usage, "no chip is chosen: give --chip (" +
                                                          Chips::synthesizerNameList() +
                                                          ") or a --settings file that names one");
    return resolved;
}

// A whole number of milliseconds (or a count) by the window's integer conversion, at least
// `least`.
int wholeNumber(const std::string& text, const std::string& option, int least)
{
    std::int32_t value = 0;
    try {
        value = PortIO::strToInt(text);
    } catch (const PortIO::ConversionError& error) {
        throw SettingError(SettingError::Kind::Value, option + ": " + error.what());
    }
    if (value < least)
        throw SettingError(SettingError::Kind::Value, option + ": " + text +
                                                          " is too small: give " +
                                                          std::to_string(least) + " or more");
    return value;
}

double referenceOf(const Settings::Resolved& setting)
{
    return setting.chip ? FrequencyPlan::readFrequency(setting.fields.reference)
                        : RegisterDecode::defaultReferenceMHz;
}

// Writes a whole text file, or says why it can't.
void writeTextFile(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file)
        throw RegisterFile::RegisterFileError("Can't write the file '" + path +
                                              "': " + std::strerror(errno ? errno : EIO) + ".");
}

// ---- the link ----------------------------------------------------------------------------

struct OpenedLink {
    BoardLink made; // the link the settings name; its virtual board, if it is one
    std::unique_ptr<VcdCapture> capture;
    PortLink* link = nullptr;
};

// The link the settings name, built by the window's factory: the system's parallel ports
// (ppdev, then direct I/O), a virtual board at the port's address, GPIO lines or an FTDI chip;
// with the capture around it. Raises PortError when this build can't serve the link; the
// hardware itself is taken at the first send.
OpenedLink openLink(const LinkOptions& options, const Settings::Resolved& setting, Parts& parts)
{
    const std::int32_t port = setting.port;
    OpenedLink result;
    LinkSystems systems;
    systems.parport = parts.systemLink;
    systems.gpio = parts.gpio;
    systems.ftdi = parts.ftdi;
    systems.boardSleeper = parts.boardSleeper;
    result.made = makeBoardLink(setting.link, port, std::move(systems));
    result.link = result.made.link.get();
    if (!options.capturePath.empty()) {
        result.capture = std::make_unique<VcdCapture>(*result.link, port, options.capturePath);
        result.link = result.capture.get();
    }
    return result;
}

// ---- running ------------------------------------------------------------------------------

struct Context {
    std::ostream& out;
    std::ostream& err;
    Parts& parts;
    bool json = false;
};

// A run on the board: the link, the progress, the printing of each word, and the report of
// what the virtual board received and of a failure.
class BoardRun {
public:
    BoardRun(Context& context, const LinkOptions& linkOptions, const Settings::Resolved& setting,
             std::optional<std::size_t> totalWords, double expectedSeconds)
        : context_(context),
          link_(openLink(linkOptions, setting, context.parts)),
          progress_(context.err, context.parts.errIsTerminal, totalWords, expectedSeconds),
          target_{*link_.link,
                  setting.port,
                  setting.pauseMs,
                  context.parts.timing ? *context.parts.timing : Runner::realTiming(),
                  &progress_,
                  {},
                  context.parts.interrupted ? context.parts.interrupted : Interrupt::requested},
          reference_(referenceOf(setting)),
          chip_(setting.row)
    {
        // The board carries the chip the settings name; custom words name none.
        if (VirtualBoard* board = link_.made.virtualBoard)
            board->setChip(chip_);
        target_.sent = [this](std::size_t step, const std::string& word,
                              const std::string& frequency) {
            ++sentWords_;
            if (context_.json && stepped_) {
                // A sweep or a hop may run for days: one line per word as it is sent, so
                // that nothing piles up and a reader sees each word at once.
                const nlohmann::json entry = {{"step", step + 1},
                                              {"output_mhz", frequency},
                                              {"latch", Report::wordJson(chip_, word)["latch"]},
                                              {"hex", PortIO::binToHex(word)},
                                              {"binary", word}};
                progress_.clear();
                context_.out << entry.dump() << std::endl;
                return;
            }
            if (context_.json) {
                nlohmann::json entry = Report::wordJson(chip_, word);
                entry["step"] = step + 1;
                if (!frequency.empty())
                    entry["output_mhz"] = frequency;
                sent_.push_back(entry);
                return;
            }
            progress_.clear();
            if (stepped_)
                context_.out << "step " << step + 1 << "  " << frequency << " MHz  ";
            context_.out << Report::wordLine(chip_, word) << std::endl;
        };
    }

    Runner::Target& target() { return target_; }
    std::size_t sentWords() const { return sentWords_; }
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
        } catch (const SettingError& error) {
            // A later step's plan failed: the steps before it were sent, and are reported.
            failure = error.what();
            status = error.kind == SettingError::Kind::Usage ? exitUsage : exitValue;
        }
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
                result["board"] = Report::receivedJson(chip_, board->words(), reference_, false);
            if (!failure.empty())
                result["error"] = failure;
            context_.out << result.dump() << std::endl;
        } else if (context_.json) {
            nlohmann::json result = {{"sent", sent_}};
            if (const VirtualBoard* board = link_.made.virtualBoard)
                result["board"] = Report::receivedJson(chip_, board->words(), reference_, true);
            if (!failure.empty())
                result["error"] = failure;
            context_.out << result.dump(2) << std::endl;
        } else if (const VirtualBoard* board = link_.made.virtualBoard) {
            const auto& words = board->words();
            context_.out << "\n"
                         << Report::receivedText("The virtual board received " +
                                                     std::to_string(words.size()) +
                                                     (words.size() == 1 ? " word" : " words"),
                                                 chip_, words, reference_, listReceived);
        }
        if (!failure.empty())
            context_.err << programName << ": " << failure << std::endl;
        return status;
    }

private:
    Context& context_;
    OpenedLink link_;
    Progress progress_;
    Runner::Target target_;
    double reference_;
    const Chips::ChipRow* chip_;
    bool stepped_ = false;
    std::size_t sentWords_ = 0;
    nlohmann::json sent_ = nlohmann::json::array();
};

// Ctrl+C ended a send between two words.
int interrupted(std::ostream& err, std::size_t sent, std::size_t total)
{
    err << programName << ": stopped by Ctrl+C after word " << sent << " of " << total << "."
        << std::endl;
    return exitInterrupted;
}

double secondsOf(const std::vector<std::string>& words, int pauseMs)
{
    double seconds = 0;
    for (const std::string& word : words)
        seconds += Runner::wordSeconds(word, pauseMs);
    return seconds;
}

std::string footer()
{
    return "Exit status: 0 done; 1 the port or a file failed; 2 a usage error (unknown option, "
           "missing value, no chip); 3 a value that does not convert or a setting out of "
           "range; 130 Ctrl+C cut a send, a sweep or a counted hop short (between two words).\n"
           "Settings are texts as the window's fields take them and go through the window's "
           "conversions and frequency plan, so the same settings give the same words.";
}

} // namespace

int run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
        Parts parts)
{
    CLI::App app{"Programs a PLL frequency-synthesizer chip (ADF4110 family, TRF3270, LMX2326, "
                 "or custom words) on a demo board through the parallel port, GPIO lines or an "
                 "FTDI adapter (--link), shows the register words of a setting without "
                 "hardware, and decodes waveform captures.",
                 programName};
    app.require_subcommand(1);
    app.get_formatter()->label("SUBCOMMAND", "COMMAND");
    app.get_formatter()->column_width(26);
    app.set_help_flag("-h,--help", "print this help and exit");
    app.set_version_flag(
        "--version", std::string(programName) + " " + std::string(versioninfo::programVersion()),
        "print the version and exit");
    app.set_help_all_flag("--help-all", "print the help of every command and exit");
    app.footer(footer());

    Context context{out, err, parts};
    SettingOptions wordsSettings, sendSettings, customSettings, sweepSettings, hopSettings;
    LinkOptions sendLink, customLink, sweepLink, hopLink;
    bool nOnly = false;

    CLI::App* words = app.add_subcommand(
        "words", "print the chip's register words for a setting, touching no port: R, P, B, A, "
                 "N, the phase-detector and output frequencies, each word in hex and binary "
                 "with its fields, and the lock warnings");
    addSettings(*words, wordsSettings);
    addSave(*words, wordsSettings);
    words->add_flag("--json", context.json, "print the same as one JSON object");
    std::string wordsFormat, wordsOut;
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

    CLI::App* send = app.add_subcommand(
        "send", "program the board: the three words in order, as \"Send Lock Details\" does");
    addSettings(*send, sendSettings);
    addSave(*send, sendSettings);
    addLink(*send, sendLink, sendSettings);
    send->add_flag("--n-only", nOnly, "send the N counter word alone, as \"Update Freq\" does");
    send->add_flag("--json", context.json, "print the words sent (and received) as JSON");
    std::string sendFrom;
    send->add_option("--from", sendFrom,
                     "send the words of a register file instead (hex, JSON, text, or a vendor "
                     "tool's list such as R0 0x00251C), each checked against the chip's latches")
        ->type_name("FILE");

    std::vector<std::string> customTexts;
    CLI::App* custom = app.add_subcommand(
        "custom", "send custom register words, each once, in order, as the Custom page does");
    std::string customFrom;
    custom
        ->add_option("WORD", customTexts,
                     "a word as binary digits (1011), or as hex with its length in bits "
                     "(0x5FF893/24)")
        ->type_name("");
    custom
        ->add_option("--from", customFrom,
                     "send the words of a register file (hex, JSON, text, or a vendor tool's "
                     "list), each as wide as its hex digits or its /BITS say")
        ->type_name("FILE");
    addSettings(*custom, customSettings,
                {Settings::Key::link, Settings::Key::port, Settings::Key::pauseMs});
    addLink(*custom, customLink, customSettings);
    custom->add_flag("--json", context.json, "print the words sent (and received) as JSON");

    std::string from, to, step, dwell = "0";
    CLI::App* sweep = app.add_subcommand(
        "sweep", "program the first frequency fully, then each further step's N word alone, "
                 "holding each for the dwell time from the end of its send");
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

    std::string f1, f2, space = "1000", countText;
    CLI::App* hop = app.add_subcommand(
        "hop", "alternate between two frequencies as the two-frequency toggle does, until the "
               "count or Ctrl+C (which always ends between two words)");
    hop->add_option("--f1", f1, "first frequency (\"Frequency1\")")->type_name("MHz")->required();
    hop->add_option("--f2", f2, "second frequency (\"Frequency2\")")->type_name("MHz")->required();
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

    std::string capturePath;
    std::string decodeReference = "10";
    CLI::App* decode = app.add_subcommand(
        "decode", "print the words of a waveform capture (written by --capture, or any Value "
                  "Change Dump with the wires clk, data and le) with their fields");
    decode->add_option("FILE.vcd", capturePath, "the capture")->type_name("")->required();
    decode->add_option("--ref", decodeReference, "the board's reference oscillator")
        ->type_name("MHz")
        ->capture_default_str();
    std::string decodeChip;
    decode
        ->add_option("--chip", decodeChip,
                     "the chip on the board, whose tables read the words; without it each word "
                     "is read as the chip its length suggests (24 bits the ADF4110 family, 21 "
                     "the LMX2326), and the output says so")
        ->type_name("CHIP");
    decode->add_flag("--json", context.json, "print the same as one JSON object");

    std::vector<std::string> diffFiles;
    SettingOptions diffSettings;
    CLI::App* diff = app.add_subcommand(
        "diff", "compare two register sets field by field, by name: two register files, or a "
                "file and the setting the options give");
    diff->add_option("FILE", diffFiles, "a register file (hex, JSON, text or a vendor list)")
        ->type_name("")
        ->required()
        ->expected(1, 2);
    addSettings(*diff, diffSettings);

    // serve: the boards as a SCPI instrument (server/Serve), set up by the usual options.
    SettingOptions serveSettings;
    Serve::Options serveOptions;
    CLI::App* serve = Serve::addCommand(app, serveOptions);
    addSettings(*serve, serveSettings);

    for (CLI::App* command : app.get_subcommands({}))
        command->footer(footer());

    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        const int code = error.get_exit_code();
        if (code == static_cast<int>(CLI::ExitCodes::Success))
            return app.exit(error, out, err);
        std::string where = programName;
        const CLI::App* command = &app;
        for (const CLI::App* selected : app.get_subcommands()) {
            where += " " + selected->get_name();
            command = selected;
        }
        std::string problem = error.what();
        // The parser names what is left over in an order of its own: name the first.
        if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
            const std::vector<std::string> left = command->remaining();
            if (!left.empty())
                problem =
                    (left.front().starts_with("-") ? "unknown option '" : "unexpected argument '") +
                    left.front() + "'";
        }
        if (command == &app && !arguments.empty() && !arguments.front().starts_with("-"))
            problem = "unknown command '" + arguments.front() +
                      "': the commands are words, send, custom, sweep, hop, decode and diff";
        else if (command == &app && problem == "A subcommand is required")
            problem = "no command given: the commands are words, send, custom, sweep, hop, "
                      "decode and diff";
        err << programName << ": " << problem << "\nRun '" << where << " --help' for the options."
            << std::endl;
        return exitUsage;
    }

    try {
        if (words->parsed()) {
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
        if (diff->parsed()) {
            const bool twoFiles = diffFiles.size() == 2;
            const Settings::Resolved setting =
                twoFiles ? settingsFrom(diffSettings) : chipSettingsFrom(diffSettings);
            const Chips::ChipRow* chip = setting.row;
            const std::vector<std::string> a = RegisterFile::readFile(diffFiles[0], chip);
            const std::vector<std::string> b = twoFiles ? RegisterFile::readFile(diffFiles[1], chip)
                                                        : Runner::wordsOf(setting, false);
            out << Report::differences(chip, a, b, diffFiles[0],
                                       twoFiles ? diffFiles[1] : std::string("the setting"));
            return exitDone;
        }
        if (decode->parsed()) {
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
                    throw SettingError(SettingError::Kind::Value,
                                       "--chip: '" + decodeChip + "' is not a chip of the list: " +
                                           Chips::synthesizerNameList());
            }
            const auto captured = VcdReader::readCapture(capturePath);
            std::vector<std::string> bits;
            bits.reserve(captured.size());
            bool guessed = false;
            for (const auto& word : captured) {
                bits.push_back(word.bits);
                guessed = guessed || Report::decode(chip, word.bits).guessed;
            }
            if (context.json) {
                nlohmann::json list = nlohmann::json::array();
                for (const auto& word : captured) {
                    nlohmann::json entry = Report::wordJson(chip, word.bits);
                    entry["latched_at_us"] = word.latchedAtUs;
                    list.push_back(entry);
                }
                nlohmann::json result = Report::receivedJson(chip, bits, reference, false);
                result["file"] = capturePath;
                result["chip_guessed"] = guessed;
                result["words"] = list;
                out << result.dump(2) << std::endl;
            } else {
                out << "The capture '" << capturePath << "' holds " << captured.size()
                    << (captured.size() == 1 ? " word" : " words") << ".\n";
                if (guessed)
                    out << "No --chip given: each word is read as the chip its length suggests, "
                           "a guess.\n";
                for (std::size_t i = 0; i < captured.size(); ++i) {
                    char time[64];
                    std::snprintf(time, sizeof time, "%.3f", captured[i].latchedAtUs / 1000.0);
                    out << "\nWord " << i + 1 << ", latched at " << time
                        << " ms: " << Report::wordText(chip, captured[i].bits);
                }
                out << "\n"
                    << Report::receivedText("Taken together:", chip, bits, reference, false);
            }
            return exitDone;
        }

        if (serve->parsed())
            return Serve::run(serveOptions,
                              {[&serveSettings](const std::string& file) {
                                   SettingOptions options = serveSettings;
                                   if (!file.empty())
                                       options.settingsPath = file;
                                   return chipSettingsFrom(options);
                               },
                               [&parts](const Settings::Resolved& setting) {
                                   auto opened =
                                       std::make_shared<OpenedLink>(openLink({}, setting, parts));
                                   if (VirtualBoard* board = opened->made.virtualBoard)
                                       board->setChip(setting.row);
                                   return std::shared_ptr<PortLink>(opened, opened->link);
                               }},
                              out, err);

        // The commands on the board.
        const Interrupt::Guard interruptGuard;
        if (send->parsed()) {
            const Settings::Resolved setting = chipSettingsFrom(sendSettings);
            if (!sendFrom.empty() && nOnly)
                throw SettingError(SettingError::Kind::Usage,
                                   "--from and --n-only: the file gives the words to send; give "
                                   "one of them");
            const std::vector<std::string> list =
                sendFrom.empty() ? Runner::wordsOf(setting, nOnly)
                                 : RegisterFile::readFile(sendFrom, setting.row);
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
        if (custom->parsed()) {
            const Settings::Resolved setting = settingsFrom(customSettings);
            if (customTexts.empty() == customFrom.empty())
                throw SettingError(SettingError::Kind::Usage,
                                   customFrom.empty()
                                       ? "give the words to send, or --from FILE"
                                       : "--from and words: give the words or a file, not both");
            const std::vector<std::string> list = customFrom.empty()
                                                      ? Runner::customWords(customTexts)
                                                      : RegisterFile::readFile(customFrom, nullptr);
            BoardRun run(context, customLink, setting, list.size(),
                         secondsOf(list, setting.pauseMs));
            return run(
                [&] {
                    return Runner::sendCustom(run.target(), list)
                               ? exitDone
                               : interrupted(err, run.sentWords(), list.size());
                },
                true);
        }
        if (sweep->parsed()) {
            const Settings::Resolved setting =
                chipSettingsFrom(sweepSettings, Settings::Value{from, "--from"});
            const std::vector<std::string> frequencies = Runner::sweepFrequencies(from, to, step);
            const int dwellMs = wholeNumber(dwell, "--dwell", 0);
            const std::vector<std::string> first = Runner::wordsOf(setting, false);
            const double seconds = secondsOf(first, setting.pauseMs) +
                                   static_cast<double>(frequencies.size() - 1) *
                                       Runner::wordSeconds(first.back(), setting.pauseMs) +
                                   static_cast<double>(frequencies.size()) * dwellMs / 1000.0;
            BoardRun run(context, sweepLink, setting, frequencies.size() + 2, seconds);
            run.setStepped();
            return run(
                [&] {
                    const Runner::Outcome outcome =
                        Runner::sweep(run.target(), setting, frequencies, dwellMs);
                    if (!outcome.interrupted)
                        return exitDone;
                    err << programName << ": stopped by Ctrl+C after step " << outcome.steps
                        << " of " << frequencies.size() << "." << std::endl;
                    return exitInterrupted;
                },
                false);
        }
        if (hop->parsed()) {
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
                count ? static_cast<double>(*count) *
                            std::max(Runner::wordSeconds(first.back(), setting.pauseMs),
                                     spaceMs / 1000.0)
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
                    err << programName << ": stopped by Ctrl+C after " << outcome.steps
                        << (outcome.steps == 1 ? " hop." : " hops.") << std::endl;
                    return count ? exitInterrupted : exitDone;
                },
                false);
        }
    } catch (const SettingError& error) {
        err << programName << ": " << error.what() << std::endl;
        return error.kind == SettingError::Kind::Usage ? exitUsage : exitValue;
    } catch (const SettingsFileError& error) {
        err << programName << ": " << error.what() << std::endl;
        return exitPortOrFile;
    } catch (const VcdReader::CaptureReadError& error) {
        err << programName << ": " << error.what() << std::endl;
        return exitPortOrFile;
    } catch (const RegisterFile::RegisterFileError& error) {
        err << programName << ": " << error.what() << std::endl;
        return exitPortOrFile;
    } catch (const CaptureError& error) {
        err << programName << ": " << error.what() << std::endl;
        return exitPortOrFile;
    } catch (const PortError& error) {
        err << programName << ": " << error.what() << std::endl;
        return exitPortOrFile;
    }
    return exitUsage;
}

} // namespace Cli
