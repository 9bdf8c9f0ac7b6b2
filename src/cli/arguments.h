// The command line of quorvane-cli: its commands, their options and examples, parsed into
// Args. The help and the manual page are made from these definitions.
#pragma once
#include <optional>

#include "cli/commands.h"

namespace cli {

// Fills `a` from argv. Returns nothing when a command is to run, otherwise the exit status:
// 0 after --help or --version, 64 after a usage error (named on standard error).
std::optional<int> parseArguments(int argc, const char* const* argv, Args& a);

}  // namespace cli
