// GetTableNames: the user tables of a database (schema rows whose TABLE_TYPE is exactly
// "TABLE"), in the order the tables schema rowset gives them.
//
// No result when the file does not exist (nothing is shown) or when the database cannot be
// opened or listed: then the short error report "<description> (Error Number = <n>)" is
// shown first. An empty list is a database without user tables.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "shell/messages.h"

namespace db {

std::optional<std::vector<std::string>> GetTableNames(const std::string& databasePath,
                                                      const std::string& connectionString,
                                                      shell::Messages& messages);

}  // namespace db
