#pragma once

#include "cli/Commands.h"

#include <memory>

// list: the chips of the chip table and the devices of this computer that a link can use.
namespace Cli {

std::unique_ptr<Command> makeListCommand();

} // namespace Cli
