/*
 * Builds and runs the wizard's command-line parser with CLI11. The program description and the
 * extra "Exit status" and "Files" help sections are handed to shell::setUpCommandLine.
 * shell::parseCommandLine then parses argv, writing to standard output and error, and decides
 * whether the wizard starts or which status ends it.
 */
#include "app/arguments.h"

#include <CLI/CLI.hpp>
#include <iostream>

#include "shell/command_line.h"

namespace app {

namespace {

// The description that opens the help, given as the first argument of CLI::App.
constexpr const char* kProgram =
    "The Quorvane wizard removes duplicate rows from one table of a Microsoft Access database (.mdb, .accdb). "
    "Four pages, one at a time, name the database and its password, pick the table, pick the fields that make "
    "two rows duplicates, and name the new table: \"Start Creating\" writes into the same file a copy of the "
    "table in which only the first row (in identifier order) of every group of rows with the same values in "
    "those fields survives. The chosen table is only read. The command-line tool quorvane-cli does the same "
    "without windows. Below, PROGRAM is the folder of the executable (/usr/lib/quorvane when installed).";

// Help text: each line is an exit status, two spaces, then its meaning.
constexpr const char* kExitStatuses =
    "0  the wizard was closed\n"
    "64  the command line is wrong: an argument the program does not know";

// Help text: each line is a path, two spaces, then what the program does with it.
constexpr const char* kFiles =
    "PROGRAM/HAND-M.CUR  the hand pointer shown over buttons\n"
    "PROGRAM/Splash/  the splash window shows the first picture found here\n"
    "PROGRAM/Samples/sample.mdb  the sample database of \"Load Sample/Example Database\"; when it cannot be "
    "written there, a copy in ~/.local/share/Tarnwick/Quorvane/Samples/ is loaded instead\n"
    "PROGRAM/x/o.cjs  an optional skin (a Qt style sheet)\n"
    "~/.config/Tarnwick/Quorvane.conf  the last database path, its password (in plain text: the file is "
    "readable by its owner only) and \"Hide this at next startup\"";

}  // namespace

std::optional<int> parseProgramArguments(int argc, const char* const* argv, bool leaveExtras) {
  // "quorvane" is the program name CLI11 shows in the usage line.
  CLI::App cli(kProgram, "quorvane");
  shell::setUpCommandLine(cli, {{"Exit status", kExitStatuses}, {"Files", kFiles}});
  // With extras allowed, unknown arguments are left unparsed instead of failing. This lets the
  // first call run before QApplication has removed Qt's own options; the second call, with extras
  // refused, rejects whatever remains.
  cli.allow_extras(leaveExtras);
  return shell::parseCommandLine(cli, argc, argv, std::cout, std::cerr);
}

}  // namespace app
