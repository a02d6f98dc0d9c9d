#pragma once

#include "cli/CommandLine.h"

#include <string>
#include <vector>

// send --dry-run: what a send would do, touching nothing: the words, the link they would go
// out on and how, with no link built and no capture made.
namespace Cli {

// Prints the words the run would send on the settings' link (JSON with --json), and the notes
// of what they send other than what was asked as warnings; exitDone.
int dryRun(Context& context, const LinkOptions& linkOptions, const Settings::Resolved& setting,
           const std::vector<std::string>& words, const std::vector<std::string>& notes);

} // namespace Cli
