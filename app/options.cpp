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
           "                 [--settings FILE] [--pause-ms X]\n"
           "\n"
           "Options:\n"
           "  --virtual-board     use a virtual demo board instead of the parallel port, and\n"
           "                      show what its chip receives in a second window\n"
           "  --capture FILE.vcd  record the clock, data and latch-enable lines as a waveform\n"
           "                      (Value Change Dump) in FILE.vcd\n"
           "  --settings FILE     start with the chip, fields, port and pause of a settings\n"
           "                      file (as demoboard-cli --save writes it)\n"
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
            const std::string name = v.name;
            if (argument == name) {
                option = &v;
                // A following option is a forgotten value, not a value "--...".
                if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-"))
                    value = arguments[++i];
            } else if (argument.starts_with(name + "=")) {
                option = &v;
                value = argument.substr(name.size() + 1);
            }
            if (option)
                break;
        }
        if (!option)
            return usageError("unknown option '" + argument + "'");
        if (value.empty())
            return usageError(std::string(option->name) + " needs " + option->what);
        if (!(result.options.*option->target).empty())
            return usageError(std::string(option->name) + " is given more than once");
        result.options.*option->target = value;
    }
    result.run = true;
    return result;
}
