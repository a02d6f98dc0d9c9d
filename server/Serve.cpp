/*
 * Turns the serve options into boards and a configuration, runs the server on them and maps the
 * outcome to an exit status. The board names and the idle time are checked first, then the links
 * are made, and last the server is built, which checks the addresses itself and then blocks in
 * run(). Server::ConfigError becomes a status here, while what the functions in Parts raise passes
 * on to the caller.
 */
#include "server/Serve.h"

#include "links/LinkChoice.h"
#include "server/Server.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <set>

namespace Serve {

namespace {

const char* const programName = "demoboard-cli";
constexpr int exitDone = 0;
constexpr int exitFailed = 1;
constexpr int exitUsage = 2;

} // namespace

int run(const Options& options, const Parts& parts, std::ostream& out, std::ostream& err)
{
    const auto usage = [&err](const std::string& problem) {
        err << programName << ": " << problem << "\nRun '" << programName
            << " serve --help' for the options." << std::endl;
        return exitUsage;
    };
    std::vector<Server::BoardSetup> boards;
    std::set<std::string> names;
    if (options.boards.empty()) {
        boards.push_back({"board", parts.settings(""), nullptr});
    } else {
        for (const std::string& text : options.boards) {
            // The first '=' divides, so the file's name may hold more of them: lab1=a=b.toml is
            // the board lab1 with the file a=b.toml.
            const std::size_t equals = text.find('=');
            if (equals == std::string::npos || equals == 0 || equals + 1 == text.size())
                return usage("--board " + text +
                             ": give the board's name, '=' and its settings file, for example "
                             "--board lab1=lab1.toml");
            const std::string name = text.substr(0, equals);
            // The name is answered inside *IDN?'s comma-separated fields and on a line of its
            // own: a comma, a ';', a quote or a control character would break the answers.
            if (std::any_of(name.begin(), name.end(), [](char c) {
                    // Unsigned, so that bytes above ASCII in a name aren't taken for control
                    // characters.
                    const auto byte = static_cast<unsigned char>(c);
                    return byte < 0x20 || byte == 0x7F || c == ',' || c == ';' || c == '"' ||
                           c == '\'';
                }))
                return usage("--board " + text +
                             ": a board's name is answered in *IDN? and INSTrument:CATalog?: "
                             "give one without ',', ';', quotes or control characters");
            if (!names.insert(name).second)
                return usage("--board " + text + ": two boards are named '" + name +
                             "': give each its own name");
            boards.push_back({name, parts.settings(text.substr(equals + 1)), nullptr});
        }
    }
    // Written as a negation so that NaN, for which no comparison holds, is refused too. The upper
    // bound keeps the milliseconds computed below well within range.
    if (!(options.idleSeconds > 0) || options.idleSeconds > 1e6)
        return usage("--idle-timeout: give a time above 0 seconds");
    for (Server::BoardSetup& board : boards)
        board.link = parts.link(board.setting);

    Server::Config config;
    config.listen = options.listen;
    config.allow = options.allow;
    config.maxClients = options.maxClients;
    config.idleTimeout = std::chrono::milliseconds(std::llround(options.idleSeconds * 1000));
    // Put together before the boards are moved into the server, since boards can't be relied on
    // after that. setting.chip must hold a value.
    std::vector<std::string> described;
    described.reserve(boards.size());
    for (const Server::BoardSetup& board : boards)
        described.push_back(board.name + " (" + *board.setting.chip + " on " +
                            describeLink(board.setting.link) + ")");
    try {
        Server::NetworkServer server(config, std::move(boards));
        // std::endl flushes too, so whoever started the program sees this line before run()
        // blocks.
        out << "Serving SCPI on " << server.listening() << ":";
        for (const std::string& text : described)
            out << " " << text;
        out << ". SCPI has no authentication: whoever reaches the port drives the boards. "
               "Ctrl+C ends."
            << std::endl;
        server.run();
        out << "Stopped: every board's last word was sent whole." << std::endl;
    } catch (const Server::ConfigError& error) {
        // The beginning of the text tells two cases apart: a message about an option starts with
        // "--" and gives 2, "Can't listen on ..." gives 1. A new ConfigError message has to keep
        // to this.
        const std::string text = error.what();
        if (text.starts_with("--"))
            return usage(text);
        err << programName << ": " << text << std::endl;
        return exitFailed;
    }
    return exitDone;
}

} // namespace Serve
