#include "server/Instrument.h"

#include "board/Wires.h"
#include "chips/FieldChoices.h"
#include "chips/FrequencyPlan.h"
#include "cli/Report.h"
#include "cli/Runner.h"
#include "cli/Verify.h"
#include "convert/PortIO.h"
#include "dialogs/versioninfo.h"
#include "server/Scpi.h"
#include "sim/RegisterDecode.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <thread>

namespace Server {

using Scpi::Error;
using Scpi::Parameter;
namespace Code = Scpi::Code;

// ---- the model ---------------------------------------------------------------------------

struct Instrument::Board {
    std::string name;
    Settings::Resolved start;   // *RST: the chip's start values on the board's link
    Settings::Resolved current; // what the board is set to now
    std::shared_ptr<BoardLink> link;
    ClientId lockedBy = 0; // 0: no client holds the board
    BoardWorker worker;
    // Counts the changes of `current` and the sends of it, so that a sweep or a hop that ends
    // can tell whether anything set the board since it started.
    std::uint64_t revision = 0;
    // The sweeps and hops queued or running, not yet ended.
    std::size_t runs = 0;

    void set(Settings::Resolved setting)
    {
        current = std::move(setting);
        ++revision;
    }
};

struct Instrument::Client {
    ClientId id = 0;
    std::size_t board = 0; // the selected board
    std::deque<std::string> errors;
    std::uint8_t esr = 0; // the standard event status register
    std::uint8_t ese = 0; // its enable register
    std::uint8_t sre = 0; // the service request enable register (bit 6 never set)
};

// A line on its way through its units; it waits while the board's thread sends.
struct Instrument::LineRun {
    ClientId client;
    std::vector<std::string> units;
    std::size_t next = 0;
    std::vector<std::string> path; // the header path the previous unit left (SCPI's tree rule)
    std::vector<std::string> responses;
    Done done;
};

namespace {

// The most entries a client's error queue holds; when one more comes, the newest entry is
// replaced by -350, so the oldest are kept and the queue says it overflowed.
constexpr std::size_t maxErrors = 20;

// The standard event status register's bits.
constexpr std::uint8_t esrOperationComplete = 0x01;
constexpr std::uint8_t esrQueryError = 0x04;
constexpr std::uint8_t esrDeviceError = 0x08;
constexpr std::uint8_t esrExecutionError = 0x10;
constexpr std::uint8_t esrCommandError = 0x20;

// The status byte's bits (IEEE 488.2 and SCPI).
constexpr std::uint8_t stbErrorQueue = 0x04;       // the error queue holds an entry
constexpr std::uint8_t stbMessageAvailable = 0x10; // MAV: an answer waits to be read
constexpr std::uint8_t stbEventSummary = 0x20;     // ESB: an enabled event status bit is set
constexpr std::uint8_t stbMasterSummary = 0x40;    // MSS: a bit the service request enables

std::uint8_t esrBitOf(int code)
{
    if (code <= -100 && code > -200)
        return esrCommandError;
    if (code <= -200 && code > -300)
        return esrExecutionError;
    if (code <= -400 && code > -500)
        return esrQueryError;
    return esrDeviceError;
}

std::string frequencyResponse(double hertz)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.9E", hertz);
    return text;
}

std::string upperCaseOf(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string quotedResponse(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// A word among MIN, MAX and DEF, in either form; nothing for another word.
std::optional<std::string_view> limitWord(std::string_view word)
{
    for (const auto& [shortForm, longForm] :
         {std::pair{"MIN", "MINIMUM"}, std::pair{"MAX", "MAXIMUM"}, std::pair{"DEF", "DEFAULT"}})
        if (word == shortForm || word == longForm)
            return shortForm;
    return std::nullopt;
}

} // namespace

// One unit as a handler sees it: the client, its board, the parameters, and what it answers.
struct Call {
    Instrument& instrument;
    Instrument::Client& client;
    const Scpi::Unit& unit;
    std::vector<std::string>& responses;
    std::string_view header; // the command's pattern, for the messages

    // What the unit leaves for the board's thread: the job, what to do on the model's thread
    // once it has run (for the client, if it is still there), and whether it runs until
    // stopped (a sweep, a hop: the client goes on).
    struct Pending {
        BoardWorker::Job job;
        std::function<void()> after;
        BoardWorker::Kind kind = BoardWorker::Kind::Send;
        // What the board takes on the model's thread once the job has run, whether or not its
        // client is still there: where a sweep or a hop left it.
        std::function<void()> settle = {};
    };
    std::optional<Pending> pending;

    Instrument::Board& board() { return *instrument.boards_[client.board]; }
    const std::vector<std::unique_ptr<Instrument::Board>>& boards() const
    {
        return instrument.boards_;
    }

    const Parameter& parameter(std::size_t index) const { return unit.parameters.at(index); }
    std::size_t count() const { return unit.parameters.size(); }

    // A number in `unit` ("HZ", "S", or "" for a plain number), or MIN, MAX, DEF where the
    // command gives them a value.
    double number(std::size_t index, std::string_view unitName,
                  const std::map<std::string_view, double>& limits = {}) const
    {
        const Parameter& p = parameter(index);
        const std::string what = std::string(header);
        if (p.kind == Parameter::Kind::Word) {
            if (const auto word = limitWord(p.text)) {
                const auto value = limits.find(*word);
                if (value == limits.end())
                    throw Error(Code::illegalParameterValue,
                                what + " has no " + std::string(*word) + ": give a number");
                return value->second;
            }
            throw Error(Code::dataTypeError, what + " takes a number, not " + Scpi::quoted(p.text));
        }
        if (p.kind == Parameter::Kind::String)
            throw Error(Code::dataTypeError,
                        what + " takes a number, not the string " + Scpi::quoted(p.text));
        if (p.suffix.empty())
            return p.number;
        if (unitName.empty())
            throw Error(Code::suffixNotAllowed,
                        what + " takes a plain number, without a unit such as " + p.suffix);
        const std::optional<double> multiplier = Scpi::suffixMultiplier(unitName, p.suffix);
        if (!multiplier)
            throw Error(Code::invalidSuffix,
                        Scpi::quoted(p.suffix) + " is no unit of " + what + ": give " +
                            (unitName == "HZ" ? "HZ, KHZ, MHZ or GHZ" : "S, MS or US"));
        return p.number * *multiplier;
    }

    // A whole number from `least` to `most`.
    std::int64_t whole(std::size_t index, std::int64_t least, std::int64_t most = 2147483647,
                       const std::map<std::string_view, double>& limits = {}) const
    {
        const double value = number(index, "", limits);
        if (value != std::floor(value))
            throw Error(Code::illegalParameterValue, std::string(header) +
                                                         " takes a whole number, not " +
                                                         Scpi::quoted(parameter(index).text));
        if (value < static_cast<double>(least) || value > static_cast<double>(most))
            throw Error(Code::dataOutOfRange, std::string(header) + ": " + parameter(index).text +
                                                  " is out of range: give " +
                                                  std::to_string(least) + " to " +
                                                  std::to_string(most));
        return static_cast<std::int64_t>(value);
    }

    // A text: a string, or a word as written in upper case.
    std::string text(std::size_t index) const
    {
        const Parameter& p = parameter(index);
        if (p.kind == Parameter::Kind::Number)
            throw Error(Code::dataTypeError, std::string(header) +
                                                 " takes a name in quotes, not the number " +
                                                 Scpi::quoted(p.text));
        return p.text;
    }

    void respond(std::string text) { responses.push_back(std::move(text)); }

    // The board's settings with some changed, checked as the command line checks them; the
    // board takes them only when they resolve.
    void change(const Settings::Setup& over)
    {
        Instrument::Board& b = board();
        const Settings::Setup now = Settings::settingsOf(b.current);
        try {
            b.set(Settings::resolve(now.overriddenBy(over)));
        } catch (const Settings::SettingError& error) {
            throw Error(error.kind == Settings::SettingError::Kind::Usage ? Code::settingsConflict
                                                                          : Code::dataOutOfRange,
                        error.what());
        }
    }
    void change(std::string_view key, std::string text)
    {
        Settings::Setup over;
        over.set(key, Settings::Value{std::move(text), std::string(header)});
        change(over);
    }

    // Leaves the board's words for its thread, all three or (nOnly) the N counter latch
    // alone: the client waits until they are sent, and a failure of the link lands in its
    // queue.
    void send(bool nOnly);
    // Waits for the board's work before it: `after` runs once the board's thread reached it.
    void waitForBoard(std::function<void()> after)
    {
        pending =
            Pending{[](const BoardWorker::Stop&) {}, std::move(after), BoardWorker::Kind::Wait};
    }
};

namespace {

Runner::Target targetOf(Instrument::Board& board, const Settings::Resolved& setting,
                        const BoardWorker::Stop& stop)
{
    Runner::Timing timing{[] { return Runner::Clock::now(); },
                          [stop](Runner::Clock::time_point deadline) {
                              // The holds of a sweep or a hop end early when the run is stopped.
                              for (auto now = Runner::Clock::now(); now < deadline;
                                   now = Runner::Clock::now()) {
                                  if (stop())
                                      return false;
                                  std::this_thread::sleep_for(std::min<Runner::Clock::duration>(
                                      deadline - now, std::chrono::milliseconds(5)));
                              }
                              return !stop();
                          }};
    return Runner::Target{*board.link, setting.port, setting.pauseMs, timing, nullptr, {}, stop,
                          {}};
}

} // namespace

void Call::send(bool nOnly)
{
    Instrument::Board* target = &board();
    // The board is at its setting once these words are out, whatever a run before them left.
    ++target->revision;
    pending = Pending{[target, setting = target->current, nOnly](const BoardWorker::Stop& stop) {
                          Runner::Target t = targetOf(*target, setting, stop);
                          // Only the server's end stops a send between two words.
                          if (!Runner::send(t, setting, nOnly))
                              throw Error(Code::executionError,
                                          "the server ended before every word was sent");
                      },
                      {},
                      BoardWorker::Kind::Send};
}

namespace {

using Handler = void (*)(Call&);

struct Command {
    CommandInfo info;
    Handler set;
    Handler query;
    bool changesBoard;       // its command is refused while another client holds the board
    bool querySends = false; // its query sends too, and is refused as the command is
};

// ---- the handlers ------------------------------------------------------------------------

const Settings::Resolved& settingOf(Call& call)
{
    return call.board().current;
}
const Chips::ChipRow& chipOf(Call& call)
{
    return *settingOf(call).row;
}

double outputHz(const Settings::Resolved& s)
{
    return FrequencyPlan::readFrequency(s.fields.output) * 1e6;
}

std::map<std::string_view, double> outputLimits(Call& call)
{
    const Chips::ChipRow& chip = chipOf(call);
    return {{"MIN", chip.minimumInputMHz * 1e6},
            {"MAX", chip.maximumInputMHz * 1e6},
            {"DEF", FrequencyPlan::readFrequency(chip.startFields().output) * 1e6}};
}

// A number as a plain decimal text: the shortest that reads back as the same number.
std::string decimalText(double value)
{
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    return std::string(text, end);
}

// A decimal text ("760.0004", "7.600004E8", "-12") times 10^shift, written out plainly with
// the same digits ("760000400" shifted by -6 is "760.0004"); nothing for a text of another
// form or an exponent beyond what a parameter in range can have.
std::optional<std::string> shiftedDecimal(std::string_view text, int shift)
{
    std::string sign;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        if (text.front() == '-')
            sign = "-";
        text.remove_prefix(1);
    }
    std::string digits;
    std::size_t i = 0;
    int point = 0; // where the decimal point is, in digits from the start of `digits`
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++point)
        digits += text[i];
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            digits += text[i];
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        const std::string_view exponent = text.substr(i + 1);
        int value = 0;
        const auto [end, error] =
            std::from_chars(exponent.data() + (exponent.starts_with('+') ? 1 : 0),
                            exponent.data() + exponent.size(), value);
        if (error != std::errc() || end != exponent.data() + exponent.size() || value < -400 ||
            value > 400)
            return std::nullopt;
        point += value;
        i = text.size();
    }
    if (i != text.size() || digits.empty())
        return std::nullopt;
    point += shift;
    if (point < 0) {
        digits.insert(0, static_cast<std::size_t>(-point), '0');
        point = 0;
    }
    if (static_cast<std::size_t>(point) > digits.size())
        digits.append(static_cast<std::size_t>(point) - digits.size(), '0');
    std::string whole = digits.substr(0, static_cast<std::size_t>(point));
    std::string fraction = digits.substr(static_cast<std::size_t>(point));
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    fraction.erase(std::min(fraction.find_last_not_of('0') + 1, fraction.size()));
    return sign + (whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction);
}

// A frequency in hertz as a text of the plan's unit (`shift` -6: MHz, -3: kHz), with the digits
// of the parameter as written: the plan reads it to its three decimals as it reads the command
// line's text for the same value, and its warnings quote it as written ("760.0004 MHz").
std::string planText(const Parameter& p, double hertz, int shift)
{
    if (p.kind == Parameter::Kind::Number && !p.nonDecimal) {
        const auto multiplier =
            p.suffix.empty() ? std::optional<double>(1.0) : Scpi::suffixMultiplier("HZ", p.suffix);
        if (multiplier)
            if (const auto text = shiftedDecimal(
                    p.text, shift + static_cast<int>(std::lround(std::log10(*multiplier)))))
                return *text;
    }
    return shiftedDecimal(decimalText(hertz), shift).value_or(decimalText(hertz));
}

// A parameter as written, for a message: "2E12 HZ".
std::string writtenOf(const Parameter& p)
{
    return p.text + (p.suffix.empty() ? "" : " " + p.suffix);
}

// An output frequency text for the plan, in MHz, with the digits as written. What the plan
// refuses (an output of 0 or below, counters that don't fit their fields) it refuses as it
// does the command line's --output; an output outside the chip's input range is sent as the
// command line sends it (MIN and MAX name that range).
std::string outputText(Call& call, std::size_t index)
{
    const double hertz = call.number(index, "HZ", outputLimits(call));
    return planText(call.parameter(index), hertz, -6);
}

// A reference or a spacing as a text of `scale` (1e6: MHz, 1e3: kHz) for the plan. The plan
// takes what it takes of the command line's --ref and --channel: a value of 0 or below is
// planned with the warnings REGister:WARNings? answers, one too large is refused by the
// counter it doesn't fit.
std::string frequencyText(Call& call, std::size_t index, double scale, double defaultValue)
{
    const double hertz = call.number(index, "HZ", {{"DEF", defaultValue}});
    return planText(call.parameter(index), hertz, scale == 1e6 ? -6 : -3);
}

void checkCount(Call& call, std::size_t least, std::size_t most)
{
    if (call.count() < least)
        throw Error(Code::missingParameter, std::string(call.header) + " needs " +
                                                std::to_string(least) +
                                                (least == 1 ? " parameter" : " parameters"));
    if (call.count() > most)
        throw Error(Code::parameterNotAllowed,
                    std::string(call.header) + " takes " +
                        (most == 0 ? std::string("no parameter")
                                   : "at most " + std::to_string(most) +
                                         (most == 1 ? " parameter" : " parameters")));
}

void identify(Call& call)
{
    const Settings::Resolved& s = settingOf(call);
    call.respond("demoboard," + std::string(s.chip ? *s.chip : "custom") + "," + call.board().name +
                 "," + std::string(versioninfo::programVersion()));
}

void reset(Call& call)
{
    call.board().worker.abort();
    call.board().set(call.board().start);
}

void clearStatus(Call& call)
{
    call.client.errors.clear();
    call.client.esr = 0;
}

void setEventEnable(Call& call)
{
    checkCount(call, 1, 1);
    // The register has eight bits: IEEE 488.2 takes 0 to 255.
    call.client.ese = static_cast<std::uint8_t>(call.whole(0, 0, 255));
}
void eventEnable(Call& call)
{
    call.respond(std::to_string(call.client.ese));
}
void eventStatus(Call& call)
{
    call.respond(std::to_string(call.client.esr));
    call.client.esr = 0;
}
void setServiceRequestEnable(Call& call)
{
    checkCount(call, 1, 1);
    // Eight bits as *ESE; bit 6 (the summary itself) can't be enabled and is ignored.
    call.client.sre =
        static_cast<std::uint8_t>(call.whole(0, 0, 255) & ~std::int64_t{stbMasterSummary});
}
void serviceRequestEnable(Call& call)
{
    call.respond(std::to_string(call.client.sre));
}
// The status byte: read without clearing anything. MAV is set when an answer of an earlier
// unit of the line waits in front of this one (a line's answers go out together).
void statusByte(Call& call)
{
    std::uint8_t stb = 0;
    if (!call.client.errors.empty())
        stb |= stbErrorQueue;
    if (!call.responses.empty())
        stb |= stbMessageAvailable;
    if ((call.client.esr & call.client.ese) != 0)
        stb |= stbEventSummary;
    if ((stb & call.client.sre) != 0)
        stb |= stbMasterSummary;
    call.respond(std::to_string(stb));
}

void operationComplete(Call& call)
{
    Instrument::Client* client = &call.client;
    call.waitForBoard([client] { client->esr |= esrOperationComplete; });
}
void operationCompleteQuery(Call& call)
{
    std::vector<std::string>* responses = &call.responses;
    call.waitForBoard([responses] { responses->push_back("1"); });
}
void wait(Call& call)
{
    call.waitForBoard([] {});
}

// The self-test of a board: verify's wiring check through MUXOUT on the board's link (MUXOUT
// high, low, then lock detect, and the board's setting sent fully again), 0 when every step
// passed, 1 with the finding in the queue (-330) when one failed. A board that can read
// nothing back (no MUXOUT input on its link, a chip without MUXOUT) has nothing to test: 0,
// sending nothing.
void selfTest(Call& call)
{
    Instrument::Board* board = &call.board();
    const Settings::Resolved setting = board->current;
    if (Chips::muxoutField(*setting.row).empty()) {
        call.respond("0");
        return;
    }
    struct Outcome {
        bool readable = true;
        std::optional<Verify::Finding> finding;
    };
    auto outcome = std::make_shared<Outcome>();
    std::vector<std::string>* responses = &call.responses;
    // The check ends with the board's setting sent, whatever a run before it left.
    ++board->revision;
    call.pending = Call::Pending{
        [board, setting, outcome](const BoardWorker::Stop& stop) {
            if (!board->link->readMuxout(setting.port)) {
                outcome->readable = false;
                return;
            }
            Runner::Target t = targetOf(*board, setting, stop);
            outcome->finding =
                Verify::check(t, setting, Verify::defaultLockTimeoutMs, [](const Verify::Step&) {});
            if (!outcome->finding)
                throw Error(Code::executionError, "the server ended before the self-test was done");
            if (!outcome->finding->passed())
                throw Error(Code::selfTestFailed,
                            "the board '" + board->name + "': " + outcome->finding->meaning);
        },
        [responses, outcome] {
            const bool passed =
                !outcome->readable || (outcome->finding && outcome->finding->passed());
            responses->push_back(passed ? "0" : "1");
        },
        BoardWorker::Kind::Send};
}

void nextError(Call& call)
{
    if (call.client.errors.empty()) {
        call.respond(Scpi::errorEntry(0, ""));
        return;
    }
    call.respond(call.client.errors.front());
    call.client.errors.pop_front();
}
void errorCount(Call& call)
{
    call.respond(std::to_string(call.client.errors.size()));
}
void version(Call& call)
{
    call.respond("1999.0");
}

void lockRequest(Call& call)
{
    Instrument::Board& b = call.board();
    if (b.lockedBy == 0)
        b.lockedBy = call.client.id;
    call.respond(b.lockedBy == call.client.id ? "1" : "0");
}
void lockRelease(Call& call)
{
    Instrument::Board& b = call.board();
    if (b.lockedBy == call.client.id)
        b.lockedBy = 0;
}

void catalog(Call& call)
{
    checkCount(call, 0, 0);
    std::string text;
    for (const auto& b : call.boards())
        text += (text.empty() ? "" : ",") + quotedResponse(b->name);
    call.respond(text);
}
void select(Call& call)
{
    checkCount(call, 1, 1);
    const std::string name = call.text(0);
    const auto& all = call.boards();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i]->name == name || upperCaseOf(all[i]->name) == name) {
            call.client.board = i;
            return;
        }
    std::string names;
    for (const auto& b : all)
        names += (names.empty() ? "" : ", ") + b->name;
    throw Error(Code::illegalParameterValue,
                Scpi::quoted(name) + " is no board of this server: its boards are " + names);
}
void selected(Call& call)
{
    call.respond(quotedResponse(call.board().name));
}

void setFrequency(Call& call)
{
    checkCount(call, 1, 1);
    const std::string output = outputText(call, 0);
    Instrument::Board& b = call.board();
    try {
        b.set(Settings::withOutput(b.current, output));
    } catch (const Settings::SettingError& error) {
        throw Error(Code::dataOutOfRange, std::string(call.header) + ": " + error.what());
    }
    // "Update Freq": the N counter latch alone.
    call.send(true);
}
void frequency(Call& call)
{
    checkCount(call, 0, 1);
    if (call.count() == 1) {
        // The query takes a limit's name, not a frequency to echo back.
        const Parameter& p = call.parameter(0);
        if (p.kind != Parameter::Kind::Word || !limitWord(p.text))
            throw Error(Code::dataTypeError, std::string(call.header) +
                                                 "? takes MIN, MAX or DEF, or nothing, not " +
                                                 Scpi::quoted(p.text));
        call.respond(frequencyResponse(call.number(0, "HZ", outputLimits(call))));
        return;
    }
    call.respond(frequencyResponse(outputHz(settingOf(call))));
}

void setReference(Call& call)
{
    checkCount(call, 1, 1);
    const std::string start = chipOf(call).startFields().reference;
    Settings::Setup over;
    const std::string origin(call.header);
    over.set(Settings::Key::ref,
             {frequencyText(call, 0, 1e6, FrequencyPlan::readFrequency(start) * 1e6), origin});
    over.set(Settings::Key::output, {settingOf(call).fields.output, origin});
    call.change(over);
}
void reference(Call& call)
{
    checkCount(call, 0, 0);
    call.respond(
        frequencyResponse(FrequencyPlan::readFrequency(settingOf(call).fields.reference) * 1e6));
}

void setSpacing(Call& call)
{
    checkCount(call, 1, 1);
    const std::string start = chipOf(call).startFields().channel;
    call.change(Settings::Key::channel,
                frequencyText(call, 0, 1e3, FrequencyPlan::readFrequency(start) * 1e3));
}
void spacing(Call& call)
{
    checkCount(call, 0, 0);
    call.respond(
        frequencyResponse(FrequencyPlan::readFrequency(settingOf(call).fields.channel) * 1e3));
}

void setPrescaler(Call& call)
{
    checkCount(call, 1, 1);
    const Chips::ChipRow& chip = chipOf(call);
    std::map<std::string_view, double> limits;
    if (!chip.prescalers.empty()) {
        const auto [least, most] =
            std::minmax_element(chip.prescalers.begin(), chip.prescalers.end());
        limits = {{"MIN", *least}, {"MAX", *most}};
    }
    call.change(Settings::Key::prescaler, std::to_string(call.whole(0, 1, 2147483647, limits)));
}
void prescaler(Call& call)
{
    checkCount(call, 0, 0);
    call.respond(settingOf(call).fields.prescaler);
}

// A divider set: the plan runs from the dividers, the other two as they are.
void setDivider(Call& call, std::string_view key)
{
    checkCount(call, 1, 1);
    const SynthFields& f = settingOf(call).fields;
    const std::string origin(call.header);
    Settings::Setup over;
    over.set(Settings::Key::r, {f.rCounter, origin});
    over.set(Settings::Key::b, {f.bCounter, origin});
    over.set(Settings::Key::a, {f.aCounter, origin});
    over.set(key, {std::to_string(call.whole(0, 0)), origin});
    call.change(over);
}
void setR(Call& call)
{
    setDivider(call, Settings::Key::r);
}
void setB(Call& call)
{
    setDivider(call, Settings::Key::b);
}
void setA(Call& call)
{
    setDivider(call, Settings::Key::a);
}
void dividerR(Call& call)
{
    checkCount(call, 0, 0);
    call.respond(settingOf(call).fields.rCounter);
}
void dividerB(Call& call)
{
    checkCount(call, 0, 0);
    call.respond(settingOf(call).fields.bCounter);
}
void dividerA(Call& call)
{
    checkCount(call, 0, 0);
    call.respond(settingOf(call).fields.aCounter);
}

// The chip's settings that no other command sets, by their keys in a settings file: what the
// window's "Program Chip" page and the command line's options of the same names set.
constexpr std::string_view chipSettings[] = {
    Settings::Key::cpCurrent1, Settings::Key::cpCurrent2,   Settings::Key::antiBacklash,
    Settings::Key::fastlock,   Settings::Key::fastlockMode, Settings::Key::fastlockCount};

bool isChipSetting(std::string_view key)
{
    return std::find(std::begin(chipSettings), std::end(chipSettings), key) !=
           std::end(chipSettings);
}

// The key a SETTing names, in lower case; -224 for a key it doesn't set.
std::string settingKeyOf(Call& call)
{
    std::string key = call.text(0);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (isChipSetting(key))
        return key;
    std::string keys;
    for (const std::string_view k : chipSettings)
        keys += (keys.empty() ? "" : ", ") + std::string(k);
    throw Error(Code::illegalParameterValue,
                Scpi::quoted(call.text(0)) + " is no setting SETTing sets: give " + keys +
                    " (the frequencies, the prescaler and the dividers have commands of their "
                    "own, the register fields REGister:FIELd)");
}

// A value parameter as the settings take it: a number as its whole decimal text, any other
// parameter as it was given.
std::string valueText(Call& call, std::size_t index)
{
    const Parameter& p = call.parameter(index);
    return p.kind == Parameter::Kind::Number ? std::to_string(call.whole(index, 0)) : p.text;
}

// A setting by its key, to a value as the command line's option of that name takes it: checked
// by Settings::resolve with the option's messages. Fastlock takes ON, OFF, 1 or 0.
void setSetting(Call& call)
{
    checkCount(call, 2, 2);
    const std::string key = settingKeyOf(call);
    std::string value = valueText(call, 1);
    if (key == Settings::Key::fastlock) {
        const std::string word = upperCaseOf(value);
        value = word == "ON" || word == "1" ? "on" : word == "OFF" || word == "0" ? "off" : value;
    }
    call.change(key, value);
}
// The setting as its option would give it; fastlock 1 or 0, as SCPI answers a switch.
void setting(Call& call)
{
    checkCount(call, 1, 1);
    const std::string key = settingKeyOf(call);
    const Settings::Setup all = Settings::settingsOf(settingOf(call));
    const Settings::Value* value = all.find(key);
    if (!value)
        throw Error(Code::illegalParameterValue,
                    "the " + std::string(chipOf(call).name) + " has no setting " + key);
    if (key == Settings::Key::fastlock)
        call.respond(value->text == "on" ? "1" : "0");
    else
        call.respond(value->text);
}

// A field's refusal in the server's terms: the message names the command line's option that
// sets the field ("give --r instead"); a client is told the command that sets it, or, where
// none does, the setting of the board's settings file.
std::string inServerTerms(const std::string& message)
{
    static constexpr std::pair<std::string_view, std::string_view> commandOf[] = {
        {"r", "DIVider:R"}, {"b", "DIVider:B"}, {"a", "DIVider:A"}, {"prescaler", "PRESCaler"}};
    const std::string_view give = ": give --";
    const std::string_view instead = " instead";
    const std::size_t at = message.rfind(give);
    if (at == std::string::npos || !message.ends_with(instead))
        return message;
    const std::size_t from = at + give.size();
    const std::string key = message.substr(from, message.size() - instead.size() - from);
    for (const auto& [setting, command] : commandOf)
        if (key == setting)
            return message.substr(0, at) + ": set it with " + std::string(command);
    if (isChipSetting(key))
        return message.substr(0, at) + ": set it with SETTing '" + key + "',<value>";
    return message.substr(0, at) + ": no command sets it; give " + key +
           " in the board's settings file (--board NAME=FILE)";
}

// The field a name gives on the board's chip, with a value.
FieldChoice fieldOf(Call& call, const std::string& name, const std::string& value)
{
    try {
        return Chips::chooseField(chipOf(call), name, value);
    } catch (const Chips::FieldError& error) {
        throw Error(Code::illegalParameterValue, inServerTerms(error.what()));
    }
}

void setField(Call& call)
{
    checkCount(call, 2, 2);
    const std::string name = call.text(0);
    const std::string value = valueText(call, 1);
    const FieldChoice choice = fieldOf(call, name, value);
    call.change(Settings::fieldKey(Chips::fieldLabel(chipOf(call), choice)),
                std::to_string(choice.value));
}
// A field's name as names are compared: in lower case, without blanks.
std::string nameKey(std::string_view name)
{
    std::string key;
    for (const char c : name)
        if (c != ' ' && c != '\t')
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}

// The query reads any field the words hold, also those a setting or the plan sets (R counter,
// Prescaler, Current setting 1), which REGister:FIELd can't set: by the name REGister:FIELd
// takes, or else by the one field of that name among the words, its latch in front where
// more than one latch has it ("reference latch: Reserved").
void field(Call& call)
{
    checkCount(call, 1, 1);
    const std::string name = call.text(0);
    const std::vector<std::string> words = Runner::wordsOf(settingOf(call), false);
    std::vector<RegisterDecode::Register> registers;
    registers.reserve(words.size());
    for (const std::string& word : words)
        registers.push_back(RegisterDecode::decodeRegister(chipOf(call), word));
    try {
        const FieldChoice choice = Chips::chooseField(chipOf(call), name, "0");
        for (const RegisterDecode::Register& reg : registers)
            if (reg.latch == choice.latch)
                if (const std::optional<std::uint32_t> value = reg.value(choice.name)) {
                    call.respond(std::to_string(*value));
                    return;
                }
    } catch (const Chips::FieldError& error) {
        const std::size_t colon = name.find(':');
        const std::string latch = colon == std::string::npos ? "" : nameKey(name.substr(0, colon));
        const std::string field =
            nameKey(colon == std::string::npos ? name : name.substr(colon + 1));
        std::vector<std::uint32_t> found;
        for (const RegisterDecode::Register& reg : registers)
            if (const std::string key = nameKey(RegisterDecode::latchName(reg.latch));
                latch.empty() || key == latch || key == latch + "latch")
                for (const RegisterDecode::Field& f : reg.fields)
                    if (nameKey(f.name) == field)
                        found.push_back(f.value);
        if (found.size() != 1)
            throw Error(Code::illegalParameterValue, inServerTerms(error.what()));
        call.respond(std::to_string(found.front()));
        return;
    }
    throw Error(Code::executionError, "the words of the " + std::string(chipOf(call).name) +
                                          " don't hold " + Scpi::quoted(name));
}
void words(Call& call)
{
    checkCount(call, 0, 0);
    std::string text;
    for (const std::string& word : Runner::wordsOf(settingOf(call), false))
        text += (text.empty() ? "#H" : ",#H") + PortIO::binToHex(word);
    call.respond(text);
}

// The warnings of the selected board's setting, as the command line's words prints them: the
// plan's (its Warning: lines before the words) and then what the chip makes of the words
// (a reference of 0, an N the prescaler can't divide by, a field a real board rarely wants).
void warningsQuery(Call& call)
{
    checkCount(call, 0, 0);
    std::string text;
    const Settings::Resolved& setting = settingOf(call);
    std::vector<std::string> all = setting.notes;
    const RegisterDecode::Synthesis made =
        Report::settingSynthesis(setting, Runner::wordsOf(setting, false));
    all.insert(all.end(), made.warnings.begin(), made.warnings.end());
    for (const std::string& warning : all)
        text += (text.empty() ? "" : ",") + quotedResponse(warning);
    call.respond(text.empty() ? "\"\"" : text);
}

void initiate(Call& call)
{
    checkCount(call, 0, 0);
    call.send(false);
}

// Where a sweep or a hop leaves the board once it has ended: at the output of its last step
// sent whole (`reached`, written on the board's thread), at `base`, the setting before it, when
// it sent no step whole; unless the board was set since it started (a FREQ, a *RST), which
// stands.
std::function<void()> settleAt(Instrument::Board& board, const Settings::Resolved& base,
                               std::shared_ptr<std::optional<std::size_t>> reached,
                               std::function<std::string(std::size_t)> frequencyOf)
{
    Instrument::Board* b = &board;
    return [b, base, reached = std::move(reached), frequencyOf = std::move(frequencyOf),
            revision = board.revision] {
        --b->runs;
        if (b->revision != revision)
            return;
        if (!*reached) {
            b->set(base);
            return;
        }
        try {
            b->set(Settings::withOutput(base, frequencyOf(**reached)));
        } catch (const Settings::SettingError&) {
            // Never: the step was planned from the same set-up before it was sent.
        }
    };
}

// The frequencies of a sweep, from the parameters in hertz.
void sweep(Call& call)
{
    checkCount(call, 3, 4);
    const std::string from = outputText(call, 0);
    const std::string to = outputText(call, 1);
    const double stepHz = call.number(2, "HZ");
    if (!(stepHz >= 1) || stepHz > 1e10)
        throw Error(Code::dataOutOfRange, std::string(call.header) +
                                              ": the step must be 1 Hz to 10 GHz, not " +
                                              writtenOf(call.parameter(2)));
    const double dwellS = call.count() > 3 ? call.number(3, "S") : 0.0;
    if (!(dwellS >= 0) || dwellS > 86400)
        throw Error(Code::dataOutOfRange, "the dwell must be 0 to 86400 s");
    Runner::SweepSteps steps;
    try {
        steps = Runner::sweepSteps(from, to, FrequencyPlan::formatFrequency(stepHz / 1e3),
                                   {"its start", "its end", "its step"});
        Settings::withOutput(settingOf(call), from);
    } catch (const Settings::SettingError& error) {
        throw Error(Code::dataOutOfRange, std::string(call.header) + ": " + error.what());
    }
    Instrument::Board* b = &call.board();
    const Settings::Resolved base = settingOf(call);
    const int dwellMs = static_cast<int>(std::lround(dwellS * 1000));
    // The board is at the sweep's end while it runs; where it stops, once it has.
    b->set(Settings::withOutput(base, steps.frequency(steps.count - 1)));
    const auto reached = std::make_shared<std::optional<std::size_t>>();
    call.pending = Call::Pending{
        [b, base, steps, dwellMs, reached](const BoardWorker::Stop& stop) {
            Runner::Target t = targetOf(*b, base, stop);
            t.stepSent = [reached](std::size_t step) { *reached = step; };
            Runner::sweep(t, base, steps, dwellMs);
        },
        {},
        BoardWorker::Kind::Endless,
        settleAt(*b, base, reached, [steps](std::size_t step) { return steps.frequency(step); })};
}

void hop(Call& call)
{
    checkCount(call, 2, 4);
    const std::string f1 = outputText(call, 0);
    const std::string f2 = outputText(call, 1);
    const double spaceS = call.count() > 2 ? call.number(2, "S") : 1.0;
    if (!(spaceS >= 0) || spaceS > 86400)
        throw Error(Code::dataOutOfRange, "the hop space must be 0 to 86400 s");
    std::optional<std::size_t> hops;
    if (call.count() > 3)
        hops = static_cast<std::size_t>(call.whole(3, 1));
    const Settings::Resolved base = settingOf(call);
    try {
        Settings::withOutput(base, f1);
        Settings::withOutput(base, f2);
    } catch (const Settings::SettingError& error) {
        throw Error(Code::dataOutOfRange, std::string(call.header) + ": " + error.what());
    }
    Instrument::Board* b = &call.board();
    const int spaceMs = static_cast<int>(std::lround(spaceS * 1000));
    const auto reached = std::make_shared<std::optional<std::size_t>>();
    call.pending =
        Call::Pending{[b, base, f1, f2, spaceMs, hops, reached](const BoardWorker::Stop& stop) {
                          Runner::Target t = targetOf(*b, base, stop);
                          t.stepSent = [reached](std::size_t step) { *reached = step; };
                          Runner::hop(t, base, f1, f2, spaceMs, hops);
                      },
                      {},
                      BoardWorker::Kind::Endless,
                      settleAt(*b, base, reached,
                               [f1, f2](std::size_t step) { return step % 2 == 0 ? f1 : f2; })};
}

// ABORt stops the board's sweeps and hops between two words, and returns once they have
// ended, so that what follows it (FREQ?) sees where they stopped. A plain send is not waited
// for: another client's full programming holds up no client but its own.
void abortRun(Call& call)
{
    checkCount(call, 0, 0);
    call.board().worker.abort();
    if (call.board().runs > 0)
        call.waitForBoard([] {});
}

// The level of the chip's MUXOUT pin, read back through the link on the board's thread: 1 high
// (with MUXOUT at digital lock detect, as the chips start, locked), 0 low. A link without a
// MUXOUT input answers error -241. A query changes nothing: the read waits for the board's work
// before it, as *OPC? does, and stops no sweep or hop (another client may ask while they run).
void lockDetect(Call& call)
{
    Instrument::Board* board = &call.board();
    const std::int32_t port = board->current.port;
    auto level = std::make_shared<std::optional<bool>>();
    std::vector<std::string>* responses = &call.responses;
    call.pending = Call::Pending{
        [board, port, level](const BoardWorker::Stop&) {
            *level = board->link->readMuxout(port);
            if (!*level)
                throw Error(Code::hardwareMissing,
                            "the link to the board '" + board->name +
                                "' can't read MUXOUT, so the lock detect can't be read back: "
                                "give its link a muxout= input");
        },
        [responses, level] {
            if (*level)
                responses->push_back(**level ? "1" : "0");
        },
        BoardWorker::Kind::Wait};
}

void help(Call& call);

const std::vector<Command>& table()
{
    static const std::vector<Command> all{
        {{"*IDN", "", false, true, "",
          "the maker, the chip, the board's name and the program's version"},
         nullptr,
         identify,
         false},
        {{"*RST", "", true, false, "",
          "the selected board's settings back to the chip's start values, sending nothing; "
          "a sweep or a hop stops"},
         reset,
         nullptr,
         true},
        {{"*TST", "", false, true, "",
          "the self-test: 0 when the wiring check through MUXOUT passed (as verify, leaving the "
          "board's setting sent fully) or the board's link can't read MUXOUT back, 1 with "
          "error -330 saying what failed"},
         nullptr,
         selfTest,
         true,
         true},
        {{"*CLS", "", true, false, "", "empties the error queue and the event status register"},
         clearStatus,
         nullptr,
         false},
        {{"*ESE", "<mask>", true, true, "", "the event status enable register"},
         setEventEnable,
         eventEnable,
         false},
        {{"*ESR", "", false, true, "", "the event status register, read and cleared"},
         nullptr,
         eventStatus,
         false},
        {{"*SRE", "<mask>", true, true, "",
          "the service request enable register: the status byte's bits that set bit 64"},
         setServiceRequestEnable,
         serviceRequestEnable,
         false},
        {{"*STB", "", false, true, "",
          "the status byte: 4 an error waits, 16 an answer waits before this one in the line, "
          "32 an enabled event, 64 a bit *SRE enables"},
         nullptr,
         statusByte,
         false},
        {{"*OPC", "", true, true, "",
          "1 (or the event register's bit) once the selected board's work queued before it is "
          "done"},
         operationComplete,
         operationCompleteQuery,
         false},
        {{"*WAI", "", true, false, "",
          "waits until the selected board's work queued before it is done"},
         wait,
         nullptr,
         false},
        {{"SYSTem:ERRor[:NEXT]", "", false, true, "",
          "the oldest entry of this client's error queue, 0,\"No error\" when empty"},
         nullptr,
         nextError,
         false},
        {{"SYSTem:ERRor:COUNt", "", false, true, "", "how many entries the error queue holds"},
         nullptr,
         errorCount,
         false},
        {{"SYSTem:VERSion", "", false, true, "", "the SCPI version the server follows"},
         nullptr,
         version,
         false},
        {{"SYSTem:LOCK:REQuest", "", false, true, "",
          "1 when this client now holds the selected board, 0 when another client does"},
         nullptr,
         lockRequest,
         false},
        {{"SYSTem:LOCK:RELease", "", true, false, "", "lets go of the selected board"},
         lockRelease,
         nullptr,
         false},
        {{"INSTrument:CATalog", "", false, true, "", "the names of the boards"},
         nullptr,
         catalog,
         false},
        {{"INSTrument[:SELect]", "<name>", true, true, "", "the board the commands below go to"},
         select,
         selected,
         false},
        {{"[SOURce:]FREQuency[:CW]", "<frequency>, MIN, MAX or DEF", true, true,
          "[MIN, MAX or DEF]",
          "the output frequency (Hz unless a unit follows: 760 MHZ); setting it sends the N "
          "counter word alone, as \"Update Freq\" does"},
         setFrequency,
         frequency,
         true},
        {{"[SOURce:]ROSCillator:FREQuency", "<frequency> or DEF", true, true, "",
          "the reference oscillator; sends nothing"},
         setReference,
         reference,
         true},
        {{"[SOURce:]FREQuency:SPACing", "<frequency> or DEF", true, true, "",
          "the channel spacing; sends nothing"},
         setSpacing,
         spacing,
         true},
        {{"[SOURce:]PRESCaler", "<P>, MIN or MAX", true, true, "",
          "the prescaler P; sends nothing"},
         setPrescaler,
         prescaler,
         true},
        {{"[SOURce:]DIVider:R", "<R>", true, true, "",
          "the reference counter; the plan then runs from the dividers; sends nothing"},
         setR,
         dividerR,
         true},
        {{"[SOURce:]DIVider:B", "<B>", true, true, "", "the B counter, as DIVider:R"},
         setB,
         dividerB,
         true},
        {{"[SOURce:]DIVider:A", "<A>", true, true, "", "the A counter, as DIVider:R"},
         setA,
         dividerA,
         true},
        {{"REGister:FIELd", "\"<name>\",<value>", true, true, "\"<name>\"",
          "a register field by its datasheet name, to a number or one of its meanings; sends "
          "nothing"},
         setField,
         field,
         true},
        {{"[SOURce:]SETTing", "\"<key>\",<value>", true, true, "\"<key>\"",
          "a setting of the chip that no command above sets, by its key in a settings file "
          "(cp-current1, cp-current2, anti-backlash, fastlock, fastlock-mode, fastlock-count), "
          "to a value as its option takes it; sends nothing"},
         setSetting,
         setting,
         true},
        {{"REGister:WORDs", "", false, true, "",
          "the three words of a full programming, in sending order, as #H hex"},
         nullptr,
         words,
         false},
        {{"REGister:WARNings", "", false, true, "",
          "where those words make other than what was asked, one string each as the command "
          "line's warnings say it (an output off the channel grid, a frequency read to three "
          "decimals, a B raised, a reference of 0, an N the prescaler can't divide by), \"\" "
          "when nowhere"},
         nullptr,
         warningsQuery,
         false},
        {{"INITiate[:IMMediate]", "", true, false, "",
          "programs the board fully: the three words in order, as \"Send Lock Details\" does"},
         initiate,
         nullptr,
         true},
        {{"INITiate:SWEep", "<from>,<to>,<step>[,<dwell>]", true, false, "",
          "a sweep: the first frequency fully, then each step's N word, each held for the "
          "dwell (s); runs on until done or ABORt, the client goes on"},
         sweep,
         nullptr,
         true},
        {{"INITiate:HOP", "<f1>,<f2>[,<space>[,<count>]]", true, false, "",
          "alternates between f1 and f2, the hops a space apart (1 s unless given), as many as "
          "the count or until ABORt; the client goes on"},
         hop,
         nullptr,
         true},
        {{"ABORt", "", true, false, "", "stops a sweep or a hop between two words"},
         abortRun,
         nullptr,
         true},
        {{"LOCK", "", false, true, "",
          "the lock detect read back through MUXOUT once the board's work queued before it is "
          "done (a sweep or a hop runs on): 1 high (locked), 0 low; error -241 for a link "
          "without a MUXOUT input"},
         nullptr,
         lockDetect,
         false},
        {{"HELP", "", false, true, "", "this list, one string a command"}, nullptr, help, false},
    };
    return all;
}

std::string usage(const CommandInfo& info, bool query)
{
    std::string text(info.pattern);
    if (query)
        return text + "?" + (info.queryParameters.empty() ? "" : " ") +
               std::string(info.queryParameters);
    if (!info.parameters.empty())
        text += " " + std::string(info.parameters);
    return text;
}

void help(Call& call)
{
    std::string text;
    for (const Command& command : table()) {
        if (command.set)
            text += (text.empty() ? "" : ",") + quotedResponse(usage(command.info, false));
        if (command.query)
            text += (text.empty() ? "" : ",") + quotedResponse(usage(command.info, true));
    }
    call.respond(text);
}

} // namespace

std::vector<CommandInfo> commands()
{
    std::vector<CommandInfo> all;
    for (const Command& command : table())
        all.push_back(command.info);
    return all;
}

std::string commandTableMarkdown()
{
    std::string text = "| Command | Query | What it does |\n|---|---|---|\n";
    for (const CommandInfo& info : commands()) {
        const auto code = [](const std::string& t) { return "`" + t + "`"; };
        text += "| " + (info.settable ? code(usage(info, false)) : "") + " | " +
                (info.queryable ? code(usage(info, true)) : "") + " | " + std::string(info.help) +
                " |\n";
    }
    return text;
}

// ---- the instrument ----------------------------------------------------------------------

Instrument::Instrument(std::vector<BoardSetup> boards, Post post) : post_(std::move(post))
{
    for (BoardSetup& setup : boards) {
        auto board = std::make_unique<Board>();
        board->name = setup.name;
        board->current = setup.setting;
        // The chip's start values on the same link, port and pause.
        Settings::Setup start;
        const Settings::Setup all = Settings::settingsOf(setup.setting);
        for (const std::string_view key : {Settings::Key::chip, Settings::Key::link,
                                           Settings::Key::port, Settings::Key::pauseMs})
            if (const Settings::Value* value = all.find(key))
                start.set(key, *value);
        board->start = Settings::resolve(start);
        board->link = std::move(setup.link);
        boards_.push_back(std::move(board));
    }
}

Instrument::~Instrument()
{
    shutdown();
}

Instrument::ClientId Instrument::connect()
{
    const ClientId id = nextClient_++;
    clients_[id].id = id;
    return id;
}

void Instrument::disconnect(ClientId client)
{
    releaseLocks(client);
    clients_.erase(client);
}

void Instrument::releaseLocks(ClientId client)
{
    for (const auto& board : boards_)
        if (board->lockedBy == client)
            board->lockedBy = 0;
}

Instrument::Client* Instrument::find(ClientId client)
{
    const auto it = clients_.find(client);
    return it == clients_.end() ? nullptr : &it->second;
}

const Instrument::Client* Instrument::find(ClientId client) const
{
    const auto it = clients_.find(client);
    return it == clients_.end() ? nullptr : &it->second;
}

std::size_t Instrument::errorCount(ClientId client) const
{
    const Client* c = find(client);
    return c ? c->errors.size() : 0;
}

void Instrument::pushError(Client& client, int code, std::string_view detail)
{
    client.esr |= esrBitOf(code);
    if (client.errors.size() < maxErrors) {
        client.errors.push_back(Scpi::errorEntry(code, detail));
        return;
    }
    // Full: the newest entry gives its place to the overflow, once.
    client.esr |= esrBitOf(Code::queueOverflow);
    client.errors.back() = Scpi::errorEntry(Code::queueOverflow, "later errors were dropped");
}

void Instrument::lineTooLong(ClientId client)
{
    if (Client* c = find(client))
        pushError(*c, Code::inputBufferOverrun,
                  "a line was longer than " + std::to_string(Scpi::maxLineLength) +
                      " bytes and was dropped whole");
}

void Instrument::execute(ClientId client, std::string_view line, Done done)
{
    Client* c = find(client);
    if (!c) {
        done("");
        return;
    }
    auto run = std::make_shared<LineRun>();
    run->client = client;
    run->done = std::move(done);
    try {
        run->units = Scpi::splitUnits(line);
    } catch (const Error& error) {
        pushError(*c, error.code, error.detail);
        run->done("");
        return;
    }
    step(run);
}

void Instrument::step(const std::shared_ptr<LineRun>& run)
{
    while (run->next < run->units.size()) {
        Client* client = find(run->client);
        if (!client)
            return; // gone while the board sent: nobody waits for the rest
        const std::string& text = run->units[run->next++];
        try {
            const Scpi::Unit unit = Scpi::parseUnit(text);
            // SCPI's tree rule: a header without a leading ':' after a compound one starts
            // where the previous one left off; it may also name a command from the root.
            const Command* found = nullptr;
            std::vector<std::string> full = unit.mnemonics;
            if (!unit.common && !unit.rooted && !run->path.empty()) {
                std::vector<std::string> relative = run->path;
                relative.insert(relative.end(), unit.mnemonics.begin(), unit.mnemonics.end());
                for (const Command& command : table())
                    if ((unit.query ? command.query : command.set) &&
                        Scpi::matches(command.info.pattern, relative)) {
                        found = &command;
                        full = relative;
                        break;
                    }
            }
            if (!found)
                for (const Command& command : table())
                    if ((unit.query ? command.query : command.set) &&
                        Scpi::matches(command.info.pattern, unit.mnemonics)) {
                        found = &command;
                        break;
                    }
            if (!found)
                throw Error(Code::undefinedHeader, Scpi::quoted(unit.header) + " is no " +
                                                       (unit.query ? "query" : "command") +
                                                       " of this instrument: HELP? lists them");
            if (!unit.common) {
                run->path.assign(full.begin(), full.end() - 1);
            }
            const std::string_view takes =
                unit.query ? found->info.queryParameters : found->info.parameters;
            if (takes.empty() && !unit.parameters.empty())
                throw Error(Code::parameterNotAllowed,
                            Scpi::quoted(unit.header) + " takes no parameter");
            Board& board = *boards_[client->board];
            if (found->changesBoard && (!unit.query || found->querySends) && board.lockedBy != 0 &&
                board.lockedBy != client->id)
                throw Error(Code::commandProtected,
                            (unit.query ? Scpi::quoted(unit.header) + " sends to the board '" +
                                              board.name + "', which"
                                        : "the board '" + board.name + "'") +
                                " is locked by another client: query it, or wait until that "
                                "client sends SYSTem:LOCK:RELease or disconnects");
            Call call{*this, *client, unit, run->responses, found->info.pattern, std::nullopt};
            (unit.query ? found->query : found->set)(call);
            if (!call.pending)
                continue;
            Call::Pending pending = std::move(*call.pending);
            const ClientId id = client->id;
            const bool endless = pending.kind == BoardWorker::Kind::Endless;
            std::shared_ptr<LineRun> waiting = endless ? nullptr : run;
            if (endless)
                ++board.runs;
            board.worker.post(
                [this, id, job = std::move(pending.job), after = std::move(pending.after),
                 settle = std::move(pending.settle), waiting](const BoardWorker::Stop& stop) {
                    std::string failure;
                    int code = Code::hardwareError;
                    try {
                        job(stop);
                    } catch (const Error& error) {
                        failure = error.detail;
                        code = error.code;
                    } catch (const std::exception& error) {
                        failure = error.what();
                    }
                    post_([this, id, after, settle, waiting, failure, code] {
                        if (settle)
                            settle();
                        if (Client* c = find(id)) {
                            if (!failure.empty())
                                pushError(*c, code, failure);
                            if (after)
                                after();
                        }
                        if (waiting)
                            step(waiting);
                    });
                },
                pending.kind);
            if (!endless)
                return; // the rest of the line once the board's thread is done
        } catch (const Error& error) {
            pushError(*client, error.code, error.detail);
        } catch (const Settings::SettingError& error) {
            pushError(*client, Code::dataOutOfRange, error.what());
        } catch (const PortIO::ConversionError& error) {
            pushError(*client, Code::illegalParameterValue, error.what());
        }
    }
    if (find(run->client)) {
        std::string response;
        for (const std::string& part : run->responses)
            response += (response.empty() ? "" : ";") + part;
        const Done done = std::move(run->done);
        done(response);
    }
}

void Instrument::shutdown()
{
    for (const auto& board : boards_)
        board->worker.shutdown();
}

} // namespace Server
