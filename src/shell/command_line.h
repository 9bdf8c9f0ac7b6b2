// The command line of both programs, parsed with CLI11. One help layout, made from the
// parser's own definitions, serves --help, each command's --help and (through help2man) the
// manual pages, so none of them can list an option the parser does not know.
//
// The top-level help lists every command with its description, the exit statuses, every
// option of every command and every example; a command's help shows its own usage,
// arguments, options and examples. A command's examples are its footer: lines that start
// with "$ " are command lines, other lines say what the next command line does.
#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace shell {

// Exit statuses shared by the programs (sysexits.h gives 64 to a wrong command line).
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitPartly = 2;
inline constexpr int kExitUsage = 64;

// The version of both programs, set once in the top CMakeLists.txt.
const char* versionNumber();

// A section of the help after the options ("Exit status", "Files"): one entry a line, its
// tag, two spaces, what it means. A command's help repeats its program's sections.
struct HelpSection {
  std::string heading;
  std::string entries;
};

// Gives `app` the help layout with these sections and the -h/--help and --version flags.
// Call before adding subcommands, which inherit the layout.
void setUpCommandLine(CLI::App& app, std::vector<HelpSection> sections);

// Parses argv. Returns nothing when the program is to go on; otherwise the status to exit
// with: kExitDone after printing the help or the version on `out`, kExitUsage after naming
// what is wrong on `err` (an unknown command or option, a missing or extra argument).
std::optional<int> parseCommandLine(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                                    std::ostream& err);

}  // namespace shell
