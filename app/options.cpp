/*
 * Turns the command line into an OptionsResult: either options to run with, or a text and an exit
 * status to end with. parseOptions walks the arguments once from left to right and returns at the
 * first help or version request or the first error, so an earlier argument decides over a later
 * one. valueOf shares the walk's index and moves it past a value it takes. Whether --virtual-board
 * and --link agree is checked after the walk, so their order doesn't matter. linkOf later reduces
 * those two options to one link choice.
 */
#include "app/options.h"

#include "app/qtoptions.h"
#include "dialogs/versioninfo.h"
#include "links/LinkTable.h"
#include "links/PortAddressLink.h"

#include <optional>
#include <utility>

namespace {

// The result is a new one with run left false, so the options read before the mistake are dropped.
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
    // Matching the name together with "=" keeps "--linkage=x" from counting as --link. This form
    // takes a value that starts with a dash, too, and "--link=" gives an empty one, which
    // parseOptions reports as missing.
    if (argument.starts_with(name + "="))
        return argument.substr(name.size() + 1);
    if (argument != name)
        return std::nullopt;
    // i stops on the value itself; the caller's loop then steps to the argument after it.
    if (i + 1 < arguments.size() && !arguments[i + 1].starts_with("-"))
        return arguments[++i];
    return std::string();
}

// The column where an option's help begins, and the width of the help there.
constexpr std::size_t helpColumn = 22;
constexpr std::size_t helpWidth = 60;

// The text broken between words into lines of at most helpWidth characters, each after the
// first indented to helpColumn, the last ending in a newline.
std::string helpLines(const std::string& text)
{
    std::string lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        // A line of 55 characters takes a word of 4 (55 + 1 + 4 = 60) but not one of 5 (61). A
        // word longer than helpWidth gets a line to itself; the check for an empty line keeps a
        // blank line from going in front of it.
        if (!line.empty() && line.size() + 1 + word.size() > helpWidth) {
            lines += line + "\n" + std::string(helpColumn, ' ');
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // After the last word, end is text.size(), so start lands one past it and the loop ends.
        start = end + 1;
    }
    // The loop writes a line out only when the next word doesn't fit, so the last one is still
    // held here.
    return lines + line + "\n";
}

// --link's help from the link table; virtual by its name alone, which --virtual-board above
// explains.
std::string linkHelp()
{
    return helpLines("the link to the board: " +
                     LinkTable::help(virtualLinkKind().name, "--link "));
}

} // namespace

// The option names are padded by hand to helpColumn, where linkHelp's further lines are indented
// to: a change of helpColumn needs the padding here changed as well.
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
           "  --link LINK         " +
           linkHelp() +
           "  --settings FILE     start with the chip, fields, link, port and pause of a\n"
           "                      settings file (as demoboard-cli --save writes it); --link\n"
           "                      and --virtual-board win over the file's link\n"
           "  --pause-ms X        the pause before and after each clock pulse, in ms: 10 as\n"
           "                      the board was designed for, down to 0 for a faster board,\n"
           "                      up to 100\n"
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
        // Asking for help gives status 0 and drops the options read so far, but a mistake further
        // left has already ended the walk: "--bogus --help" is a usage error. So is "--capture
        // --help", where the file name is missing.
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
            // The loop's ++i takes the last step: "-platform xcb" has length 2, so i moves by one
            // here and by one there.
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
                return usageError("--link needs a link, for example --link " +
                                  LinkTable::example());
            if (linkGiven)
                return usageError("--link is given more than once");
            linkGiven = true;
            // A link that can't be parsed ends in status 2 like the other usage mistakes, instead
            // of an exception leaving parseOptions.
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
        // valueOf moves i only when the name matches, so the tries that fail leave the walk where
        // it was.
        for (const Valued& v : valued) {
            if (std::optional<std::string> given = valueOf(arguments, i, v.name)) {
                option = &v;
                value = std::move(*given);
                break;
            }
        }
        // A plain word without a dash ends here too, as the program takes no arguments besides its
        // options.
        if (!option)
            return usageError("unknown option '" + argument + "'");
        if (value.empty())
            return usageError(std::string(option->name) + " needs " + option->what);
        // Empty values were refused just above, so a target that holds text was set by an earlier
        // argument. The value is kept as text: whether --pause-ms is a number is not checked here.
        if (!(result.options.*option->target).empty())
            return usageError(std::string(option->name) + " is given more than once");
        result.options.*option->target = value;
    }
    // "--virtual-board --link virtual" says the same thing twice and passes.
    if (result.options.virtualBoard && linkGiven &&
        result.options.link.kind != virtualLinkKind().name)
        return usageError("--virtual-board and --link " + linkChoiceText(result.options.link) +
                          " name two different links: give one of them");
    // Set only here, so each earlier return leaves run false.
    result.run = true;
    return result;
}

LinkChoice linkOf(const Options& options)
{
    // parseOptions lets --virtual-board stand beside --link only when both name the virtual link,
    // so options.link holds no other choice that would be lost here.
    if (!options.virtualBoard)
        return options.link;
    LinkChoice board;
    board.kind = virtualLinkKind().name;
    return board;
}
