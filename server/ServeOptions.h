#pragma once

#include <cstddef>
#include <string>
#include <vector>

// CLI11's parser is named only: server/ServeOptions.cpp, which defines the options, includes it.
namespace CLI {
class App;
}

// The options of demoboard-cli serve, apart from its run (server/Serve.h): what defines them
// includes CLI11, and neither the settings nor the links, so that a change to those doesn't
// compile CLI11's validators again.
namespace Serve {

struct Options {
    std::string listen = "127.0.0.1:5025";
    std::vector<std::string> boards; // NAME=SETTINGS_FILE
    std::vector<std::string> allow;  // ADDRESS/PREFIX
    std::size_t maxClients = 16;
    double idleSeconds = 600;
};

// What the command does, for its row of the command table.
inline constexpr const char* description =
    "serve the boards as a SCPI instrument over TCP (raw socket, one command a line), for "
    "pyvisa and the lab's automation; SCPI has no authentication";

// The command's own options; the settings options are the command line's.
void addOptions(CLI::App& command, Options& options);

} // namespace Serve
