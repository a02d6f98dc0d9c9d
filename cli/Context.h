#pragma once

// A command's streams and the choices of its output, apart from the options of the settings
// and the link (cli/CommandLine.h): what a command that reads no settings (list) needs, so that
// its object, which includes CLI11, includes neither the settings nor the links.

#include "cli/Cli.h"

#include <ostream>
#include <stdexcept>

namespace Cli {

inline constexpr const char* programName = "demoboard-cli";

// Standard output can't take the text it was given (a full disk, a closed terminal): the
// message says what was being written.
class OutputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How much a command prints, and how: what its options --json, -v and -q chose.
struct OutputChoice {
    bool json = false;
    int verbose = 0;    // -v: each word with its time; -vv: each change of the wires too
    bool quiet = false; // -q: only errors and the results the command exists for
};

// A command's streams and choices; a context on other streams takes the choices whole
// (Context{context, err, err, parts}).
struct Context : OutputChoice {
    std::ostream& out;
    std::ostream& err;
    Parts& parts;
};

} // namespace Cli
