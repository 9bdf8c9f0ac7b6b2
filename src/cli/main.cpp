// quorvane-cli: the command-line face of the engine. Its commands, options and exit
// statuses are defined (and documented, for --help and the manual page) in arguments.cpp.
#include <iostream>

#include "ado/error.h"
#include "cli/arguments.h"
#include "cli/commands.h"
#include "jet/error.h"
#include "shell/command_line.h"
#include "shell/heap_setup.h"

int main(int argc, char** argv) {
  shell::setUpHeap(argv);
  cli::Args a;
  if (auto status = cli::parseArguments(argc, argv, a)) return *status;
  try {
    return cli::findCommand(a.command)(a);
  } catch (const ado::Error& e) {
    std::cerr << "quorvane-cli: " << e.what() << " (error " << e.number() << ")\n";
    return shell::kExitFailed;
  } catch (const jet::Error& e) {
    std::cerr << "quorvane-cli: " << e.what() << " (error " << e.number() << ")\n";
    return shell::kExitFailed;
  }
}
