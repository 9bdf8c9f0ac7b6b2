#include "cli/commands.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace cli {

Command findCommand(const std::string& name) {
  static const std::map<std::string, Command> commands = {
      {"tables", runTables},
      {"dump", runDump},
      {"sql", runSql},
      {"check", runCheck},
      {"create", runCreate},
  };
  auto it = commands.find(name);
  return it == commands.end() ? nullptr : it->second;
}

std::string connectionStringFor(const std::string& path, const std::string& password) {
  std::string tail = path.size() >= 5 ? path.substr(path.size() - 5) : path;
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (tail == "accdb") return "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=" + path + ";JET OLEDB:Database Password=" + password;
  return "PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";JET OLEDB:Database Password=" + password;
}

}  // namespace cli
