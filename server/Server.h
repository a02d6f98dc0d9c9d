#pragma once

#include "server/Instrument.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The network loop: SCPI over raw TCP sockets (port 5025 by convention), one line a command,
// on one thread; the boards' sends run on their own threads (Instrument).
namespace Server {

// A --listen or --allow text that can't be used, or an address that can't be listened on.
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Config {
    // "ADDRESS:PORT" ("127.0.0.1:5025", "[::1]:5025", "0.0.0.0:5025"); port 0 takes a free one.
    std::string listen = "127.0.0.1:5025";
    // The networks whose clients are served beside the loopback: "ADDRESS/PREFIX". Listening
    // on an address other than loopback needs at least one.
    std::vector<std::string> allow;
    std::size_t maxClients = 16;
    // A client that sends nothing for this long while it waits for nothing is disconnected.
    std::chrono::milliseconds idleTimeout = std::chrono::minutes(10);
    // SIGINT and SIGTERM end the server (the command line); tests call stop() instead.
    bool handleSignals = true;
};

class NetworkServer {
public:
    // Checks the configuration and listens. Raises ConfigError saying what is wrong.
    NetworkServer(const Config& config, std::vector<BoardSetup> boards);
    ~NetworkServer();
    NetworkServer(const NetworkServer&) = delete;
    NetworkServer& operator=(const NetworkServer&) = delete;

    // The address and port listened on ("127.0.0.1:5025"), the port chosen when 0 was given.
    std::string listening() const;
    unsigned short port() const;

    // Serves until stop() or a signal; then ends every client and finishes the words in flight
    // on every board, so that each board's wires are idle when it returns.
    void run();
    // Ends run(); from any thread.
    void stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace Server
