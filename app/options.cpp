#include "app/options.h"

#include "app/qtoptions.h"
#include "dialogs/versioninfo.h"

#include <optional>
#include <utility>

namespace {

OptionsResult usageError(const std::string& problem)
{
    OptionsResult result;
    result.exitStatus = 2;
    result.message = "demoboard: " + problem + "\n" + usageText();
    return result;
}

// The value of an option "--name VALUE" or "--name=VALUE" when arguments[i] is that option
// (i then moves past its value), "" when the value is missing: a following option is a
// forgotten value, not a value "--...". Nothing for another argument.
std::optional<std::string> valueOf(const std::vector<std::string>& arguments, std::size_t& i,
                                   const std::string& name)
{
    const std::string& argument = arguments[i];
    if (argument.starts_with(name + "="))
        return argument.substr(name.size() + 1);
    if (argument != name)
        return std::nullopt;
    if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-"))
        return arguments[++i];
    return std::string();
}

} // namespace

std::string usageText()
{
    return "Usage: demoboard [--virtual-board] [--capture FILE.vcd]\n"
           "  or:  demoboard [--link LINK] [--capture FILE.vcd]\n"
           "  or:  demoboard [--settings FILE] [--pause-ms X] [--link LINK] [--capture FILE.vcd]\n"
           "\n"
           "Options:\n"
           "  --virtual-board     use a virtual demo board instead of the parallel port, and\n"
           "                      show what its chip receives in a second window (the same\n"
           "                      as --link virtual)\n"
           "  --capture FILE.vcd  record the clock, data and latch-enable lines as a waveform\n"
           "                      (Value Change Dump) in FILE.vcd\n"
           "  --link LINK         the link to the board: parport (the parallel port, the\n"
           "                      default), virtual, gpio:CHIP:strobe=N,d0=N,d5=N (Linux GPIO\n"
           "                      lines) or ftdi[:VID:PID][:SERIAL]:strobe=N,d0=N,d5=N (an\n"
           "                      FTDI chip's bit-bang pins 0-7); '!' before N inverts a line,\n"
           "                      for example --link gpio:gpiochip0:strobe=17,d0=27,d5=22\n"
           "  --settings FILE     start with the chip, fields, link, port and pause of a\n"
           "                      settings file (as demoboard-cli --save writes it); --link\n"
           "                      and --virtual-board win over the file's link\n"
           "  --pause-ms X        the pause before and after each clock pulse, in ms: 10 as\n"
           "                      the board was designed for, down to 0 for a faster board\n"
           "  --help              show this text and exit\n"
           "  --version           show the program's version and exit\n"
           "\n"
           "Qt's own options (-platform NAME, -display HOST:N, -style NAME, ...) are passed\n"
           "on to Qt.\n";
}

OptionsResult parseOptions(const std::vector<std::string>& arguments)
{
    OptionsResult result;
    bool& linkGiven = result.options.linkGiven;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            OptionsResult help;
            help.message = usageText();
            return help;
        }
        if (argument == "--version") {
            OptionsResult version;
            version.message = "demoboard " + std::string(versioninfo::programVersion()) + "\n";
            return version;
        }
        // Left in the arguments for QApplication, which takes its own out.
        if (const std::size_t qtArguments = qtOptionLength(arguments, i)) {
            i += qtArguments - 1;
            continue;
        }
        if (argument == "--virtual-board") {
            result.options.virtualBoard = true;
            continue;
        }
        if (const std::optional<std::string> link = valueOf(arguments, i, "--link")) {
            const std::string& text = *link;
            if (text.empty())
                return usageError("--link needs a link, for example "
                                  "--link gpio:gpiochip0:strobe=17,d0=27,d5=22");
            if (linkGiven)
                return usageError("--link is given more than once");
            linkGiven = true;
            try {
                result.options.link = parseLinkChoice(text);
            } catch (const LinkChoiceError& error) {
                return usageError(std::string("--link: ") + error.what());
            }
            continue;
        }
        // The options with a value: "--name VALUE" or "--name=VALUE", each once.
        struct Valued {
            const char* name;
            const char* what;
            std::string Options::*target;
        };
        static const Valued valued[] = {
            {"--capture", "a file name", &Options::capturePath},
            {"--settings", "a file name", &Options::settingsPath},
            {"--pause-ms", "a number of milliseconds", &Options::pauseMs},
        };
        const Valued* option = nullptr;
        std::string value;
        for (const Valued& v : valued) {
            if (std::optional<std::string> given = valueOf(arguments, i, v.name)) {
                option = &v;
                value = std::move(*given);
                break;
            }
        }
        if (!option)
            return usageError("unknown option '" + argument + "'");
        if (value.empty())
            return usageError(std::string(option->name) + " needs " + option->what);
        if (!(result.options.*option->target).empty())
            return usageError(std::string(option->name) + " is given more than once");
        result.options.*option->target = value;
    }
    if (result.options.virtualBoard && linkGiven &&
        result.options.link.kind != LinkChoice::Kind::Virtual)
        return usageError("--virtual-board and --link " + linkChoiceText(result.options.link) +
                          " name two different links: give one of them");
    result.run = true;
    return result;
}

LinkChoice linkOf(const Options& options)
{
    if (!options.virtualBoard)
        return options.link;
    LinkChoice board;
    board.kind = LinkChoice::Kind::Virtual;
    return board;
}
