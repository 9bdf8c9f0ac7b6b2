/*
 * Looks up a subcommand's run function by name and builds connection strings for the commands
 * through the wizard's builder.
 */
#include "cli/commands.h"

#include <map>

#include "db/connection_string.h"

namespace cli {

Command findCommand(const std::string& name) {
  static const std::map<std::string, Command> commands = {
      {"tables", runTables},
      {"dump", runDump},
      {"sql", runSql},
      {"check", runCheck},
      {"create", runCreate},
      {"dedupe", runDedupe},
      {"compact", runCompact},
  };
  auto it = commands.find(name);
  // An unknown name gives nullptr, which cannot be called.
  return it == commands.end() ? nullptr : it->second;
}

std::string connectionStringFor(const std::string& path, const std::string& password) {
  return db::BuildConnectionString(path, password);
}

}  // namespace cli
