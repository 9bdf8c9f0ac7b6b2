// The canonical dump of a whole database ("oracle-canon-1"): user tables in name order,
// their columns and rows, one line each, exactly as the independent readers print them.
#pragma once
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "jet/store/database.h"

namespace canon {

struct DumpOptions {
  bool compat = false;                 // the lossy rules that make mdbtools comparable
  bool system = false;                 // include the MSys tables
  bool sortRows = false;               // sort each table's row lines
  std::optional<std::u16string> table; // only this table
};

struct DumpResult {
  bool complete = true;               // false when some value or table could not be read
  std::vector<std::string> problems;  // one line each, for standard error
};

DumpResult writeDump(jet::Database& db, std::ostream& out, const DumpOptions& options);

}  // namespace canon
