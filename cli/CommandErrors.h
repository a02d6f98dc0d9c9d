#pragma once

#include <functional>
#include <iosfwd>

// What the errors of a command's run give: each its message and its exit status. Apart from the
// parsing of the command line (cli/Cli.cpp), whose object includes CLI11, so that it includes
// none of the headers that declare the errors (the settings, the files, the capture, the port).
namespace Cli {

struct RunStatus {
    int status;
    bool failed; // an error ended the run: its message is written, `status` is its own
};

// Runs `run` and gives its status; when it raises an error of the settings, a settings or
// register file, a capture, the port or standard output, writes "demoboard-cli: MESSAGE" on
// `err` and gives that error's status (a usage error 2, a value 3, the others 1).
RunStatus runReportingErrors(std::ostream& err, const std::function<int()>& run);

} // namespace Cli
