#include "app/options.h"

#include "app/qtoptions.h"
#include "dialogs/versioninfo.h"

namespace {

OptionsResult usageError(const std::string& problem)
{
    OptionsResult result;
    result.exitStatus = 2;
    result.message = "demoboard: " + problem + "\n" + usageText();
    return result;
}

} // namespace

std::string usageText()
{
    return "Usage: demoboard [--virtual-board] [--capture FILE.vcd]\n"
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
           "  --help              show this text and exit\n"
           "  --version           show the program's version and exit\n"
           "\n"
           "Qt's own options (-platform NAME, -display HOST:N, -style NAME, ...) are passed\n"
           "on to Qt.\n";
}

OptionsResult parseOptions(const std::vector<std::string>& arguments)
{
    OptionsResult result;
    bool captureGiven = false;
    bool linkGiven = false;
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
        if (argument == "--link" || argument.starts_with("--link=")) {
            std::string text;
            if (argument != "--link")
                text = argument.substr(std::string("--link=").size());
            else if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-"))
                text = arguments[++i];
            if (text.empty())
                return usageError("--link needs a link, for example "
                                  "--link gpio:gpiochip0:strobe=17,d0=27,d5=22");
            if (linkGiven)
                return usageError("--link is given more than once");
            linkGiven = true;
            try {
                result.options.link = parseLinkSpec(text);
            } catch (const LinkSpecError& error) {
                return usageError(std::string("--link: ") + error.what());
            }
            continue;
        }
        std::string path;
        if (argument == "--capture") {
            // A following option is a forgotten file name, not a file called "--...".
            if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-"))
                path = arguments[++i];
        } else if (argument.starts_with("--capture=")) {
            path = argument.substr(std::string("--capture=").size());
        } else {
            return usageError("unknown option '" + argument + "'");
        }
        if (path.empty())
            return usageError("--capture needs a file name");
        if (captureGiven)
            return usageError("--capture is given more than once");
        captureGiven = true;
        result.options.capturePath = path;
    }
    if (result.options.virtualBoard && linkGiven &&
        result.options.link.kind != LinkSpec::Kind::Virtual)
        return usageError("--virtual-board and --link " + linkSpecText(result.options.link) +
                          " name two different links: give one of them");
    result.run = true;
    return result;
}

LinkSpec linkOf(const Options& options)
{
    if (!options.virtualBoard)
        return options.link;
    LinkSpec board;
    board.kind = LinkSpec::Kind::Virtual;
    return board;
}
