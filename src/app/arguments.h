// The command line of the wizard: -h/--help and --version, answered before any window (or
// display) is needed. The program reads no other argument of its own; Qt's (-platform,
// -style, ...) pass through to QApplication, which takes them out of argv.
#pragma once
#include <optional>

namespace app {

// Nothing when the wizard is to start, else the exit status: 0 after the help or the
// version, 64 after naming an argument the program does not know. With `leaveExtras` (before
// QApplication has taken its own options) unknown arguments are left alone.
std::optional<int> parseProgramArguments(int argc, const char* const* argv, bool leaveExtras);

}  // namespace app
