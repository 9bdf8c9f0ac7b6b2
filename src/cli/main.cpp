// quorvane-cli: the command-line face of the engine.
//   tables FILE [--password P]                 the tables schema rowset, as JSON lines
//   dump FILE [--password P] [--compat] [--table T] [--sort] [--system]
//                                              the canonical dump of the user tables
//   check FILE [--password P]                  the integrity check (exit 1 on any finding)
//   create FILE                                a new, empty .mdb (Jet4) or .accdb (Access 2010)
//   sql FILE "STATEMENT" ...                   statements in order; a final SELECT prints JSON
//   dedupe FILE --table T --key F1,F2 [--into NEW]
//                                              the duplicate-removal run, without windows
// Exit status: 0 everything read; 2 some value or table could not be read; 1 the file
// could not be opened (a wrong password included) or the command line is wrong.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "ado/error.h"
#include "cli/commands.h"
#include "jet/error.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvane-cli COMMAND FILE [options]\n"
    "\n"
    "Commands:\n"
    "  tables FILE [--password P]   list every table with its type (one JSON object a line)\n"
    "  dump FILE [--password P] [--compat] [--table T] [--sort] [--system]\n"
    "                               print the user tables in the canonical JSON form\n"
    "  check FILE [--password P]    check pages, maps, row counts, rows and indexes\n"
    "  create FILE                  create a new, empty database: FILE.mdb (Jet4, Access\n"
    "                               2000-2003) or FILE.accdb (Access 2010 and later)\n"
    "  sql FILE \"STATEMENT\" ...     run statements in order on one connection; a final\n"
    "                               SELECT prints its rows as canonical JSON\n"
    "  dedupe FILE --table T --key F1,F2,... [--into NEW]\n"
    "                               write into NEW (default: T followed by 2) a copy of T\n"
    "                               in which only the first row of every group of rows\n"
    "                               with equal F1,F2,... survives; exit 1 on any failure\n"
    "\n"
    "Options:\n"
    "  --password P   the database password\n"
    "  --compat       apply the lossy rules that make the dump comparable with mdbtools\n"
    "  --table T      dump only table T; dedupe: the table to read\n"
    "  --key F1,F2    dedupe: the fields that make two rows duplicates\n"
    "  --into NEW     dedupe: the name of the new table\n"
    "  --sort         sort the row lines of each table\n"
    "  --system       include the system tables\n"
    "  --help         show this text\n"
    "\n"
    "Exit status: 0 all read, 2 some value or table unreadable, 1 the file cannot be opened.\n";

[[noreturn]] void usageError(const std::string& message) {
  std::cerr << "quorvane-cli: " << message << "\n" << kUsage;
  std::exit(1);
}

cli::Args parseArgs(int argc, char** argv) {
  cli::Args a;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&](const char* name) {
      if (i + 1 >= argc) usageError(std::string(name) + " needs a value");
      return std::string(argv[++i]);
    };
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    } else if (arg == "--password") {
      a.password = value("--password");
    } else if (arg == "--table") {
      a.table = value("--table");
    } else if (arg == "--key") {
      a.key = value("--key");
    } else if (arg == "--into") {
      a.into = value("--into");
    } else if (arg == "--compat") {
      a.compat = true;
    } else if (arg == "--sort") {
      a.sort = true;
    } else if (arg == "--system") {
      a.system = true;
    } else if (arg.rfind("--", 0) == 0) {
      usageError("unknown option " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() < 2) usageError("expected a command and a file");
  a.command = positional[0];
  a.file = positional[1];
  a.extra.assign(positional.begin() + 2, positional.end());
  return a;
}

}  // namespace

int main(int argc, char** argv) {
  cli::Args a = parseArgs(argc, argv);
  try {
    if (auto command = cli::findCommand(a.command)) return command(a);
    usageError("unknown command '" + a.command + "'");
  } catch (const ado::Error& e) {
    std::cerr << "quorvane-cli: " << e.what() << " (error " << e.number() << ")\n";
    return 1;
  } catch (const jet::Error& e) {
    std::cerr << "quorvane-cli: " << e.what() << " (error " << e.number() << ")\n";
    return 1;
  }
}
