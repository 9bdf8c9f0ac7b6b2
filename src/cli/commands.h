// The subcommands of quorvane-cli. Each lives in its own command_*.cpp and returns the
// process exit status (shell/command_line.h): 0 all done, 2 partly done (some value
// unreadable), 1 could not start or failed (no such file, wrong password, a name refused,
// problems found). The command line itself is checked before a command runs.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "cli/dedupe_options.h"

namespace cli {

struct Args {
  std::string command;
  std::string file;
  std::vector<std::string> extra;  // further positional arguments (e.g. the SQL of "sql")
  std::string password;
  bool compat = false;
  bool sort = false;
  bool system = false;
  std::optional<std::string> table;
  std::optional<std::string> key;   // dedupe: F1,F2,...
  std::optional<std::string> into;  // dedupe: the new table
  DedupeOptions dedupe;             // dedupe: what it does beyond the wizard's run
};

using Command = int (*)(const Args&);

// The command of that name (one that arguments.cpp defines), or nullptr.
Command findCommand(const std::string& name);

// The connection string the wizard would build for a path and password.
std::string connectionStringFor(const std::string& path, const std::string& password);

int runTables(const Args& a);
int runDump(const Args& a);
int runSql(const Args& a);
int runCheck(const Args& a);  // 0 clean, 1 problems found or the file cannot be opened
int runCreate(const Args& a);  // 0 created, 1 refused (bad name, existing file) or failed
int runDedupe(const Args& a);  // 0 the run met no failure, 1 otherwise
int runCompact(const Args& a);  // 0 compacted, 1 refused (problems found, read-only) or failed

}  // namespace cli
