#pragma once

#include "server/BoardWorker.h"
#include "settings/Settings.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class BoardLink;

// The boards as one instrument that speaks SCPI: each board named, set up by its settings,
// with its own thread for the wires (BoardWorker); each client with its selected board, its
// error queue and its event status register; and the lock that keeps a board to one client.
// Everything here runs on one thread, the model's (the network loop's); only the sends run on
// the boards' threads, and their ends come back through `post`.
namespace Server {

// A board as the command line sets it up.
struct BoardSetup {
    std::string name;
    Settings::Resolved setting;
    // The link to the board, built as the command line builds it; used on the board's thread.
    std::shared_ptr<BoardLink> link;
};

// One command of the language: its header pattern, what it takes, and what it does. The one
// table of them (commands()) is what the server runs, what HELP? lists and what the README's
// table shows.
struct CommandInfo {
    std::string_view pattern;         // "[SOURce:]FREQuency[:CW]"
    std::string_view parameters;      // "<frequency>|MIN|MAX|DEF"; "" for none
    bool settable;                    // the header alone is a command
    bool queryable;                   // the header with '?' is a query
    std::string_view queryParameters; // what the query takes: "\"<name>\""; "" for nothing
    std::string_view help;            // what it does, for HELP? and the README
};
std::vector<CommandInfo> commands();
// The table as Markdown, as the README shows it.
std::string commandTableMarkdown();

class Instrument {
public:
    using ClientId = std::uint64_t;
    // Runs a function on the model's thread later (the network loop's post).
    using Post = std::function<void(std::function<void()>)>;
    // The answer to a line: the responses of its queries joined by ';', without the end of
    // line; empty when the line held no query that answered.
    using Done = std::function<void(std::string response)>;

    Instrument(std::vector<BoardSetup> boards, Post post);
    ~Instrument();
    Instrument(const Instrument&) = delete;
    Instrument& operator=(const Instrument&) = delete;

    ClientId connect();
    // The client is gone: its locks are released, its work left to finish.
    void disconnect(ClientId client);
    // The client will send nothing more (it closed its side): its locks are released, so that
    // the board is not kept from the others while its last lines finish.
    void releaseLocks(ClientId client);

    // Runs a line of the client's. `done` comes once, on the model's thread: at once for a
    // line of queries and settings, after the board's thread has sent for a line that sends.
    // Nothing of the line runs before the previous line of the client is done: the caller
    // waits for `done` before it gives the next line.
    void execute(ClientId client, std::string_view line, Done done);
    // A line longer than Scpi::maxLineLength came: it is dropped, and the client's queue says so.
    void lineTooLong(ClientId client);

    // The words in flight are finished, every later one dropped, every board's thread joined.
    void shutdown();

    // What a client's queue holds, oldest first (for tests and the idle check).
    std::size_t errorCount(ClientId client) const;

    // Defined with the handlers.
    struct Board;
    struct Client;

private:
    struct LineRun;
    friend struct Call;
    void step(const std::shared_ptr<LineRun>& run);
    void pushError(Client& client, int code, std::string_view detail);
    Client* find(ClientId client);
    const Client* find(ClientId client) const;

    std::vector<std::unique_ptr<Board>> boards_;
    std::map<ClientId, Client> clients_;
    ClientId nextClient_ = 1;
    Post post_;
};

} // namespace Server
