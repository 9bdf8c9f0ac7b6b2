// The parts of the integrity check, each adding its findings to a shared list. Private to
// src/jet/check; integrity.cpp runs them in order.
#pragma once
#include "jet/store/usage_map.h"
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "jet/check/integrity.h"
#include "jet/format/bytes.h"
#include "jet/format/table_def.h"

namespace jet {
class Database;
}

namespace jet::check {

struct Findings {
  std::vector<Finding> list;
  void add(FindingKind kind, std::string text) { list.push_back({kind, std::move(text)}); }
};

// A table the check looks at: its catalog name and definition page.
struct CheckedTable {
  std::string name;
  uint32_t tdefPage = 0;
  uint32_t catalogFlags = 0;  // MSysObjects.Flags
  std::shared_ptr<const format::TableDef> def;  // null when the definition cannot be read
  // Filled by checkRows:
  bool rowsRead = false;                 // every row was reached (a scan may stop at damage)
  std::set<std::pair<uint32_t, uint8_t>> liveRows;  // (page, slot) as index entries name them
  std::map<uint16_t, std::set<uint32_t>> longValuePages;  // per Memo/OLE column id
};

// The pages a usage map names, plus the type-05 bitmap pages of a reference map.

std::vector<CheckedTable> tablesToCheck(Database& db, Findings& out);
void checkRows(Database& db, CheckedTable& table, Findings& out);
void checkPageOwnership(Database& db, const std::vector<CheckedTable>& tables, Findings& out);
void checkTableMaps(Database& db, const std::vector<CheckedTable>& tables, Findings& out);
void checkIndexes(Database& db, const CheckedTable& table, Findings& out);

std::string pageName(uint32_t page);  // "page 12"

}  // namespace jet::check
