// A transient map from a column's values to the rows that hold them, built on the first
// lookup and kept while the table only loses rows through it. It makes "DELETE ... WHERE
// column = value", issued once per duplicate, cost a hash lookup instead of a table scan.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "jet/format/value.h"
#include "jet/store/table_reader.h"

namespace jet {

class Database;

class ValueLookup {
 public:
  // The live rows whose column `columnIndex` equals `value`; nothing when the value's type
  // cannot be hashed (the caller scans instead).
  std::optional<std::vector<RowLocation>> find(Database& db, uint32_t tdefPage, size_t columnIndex, const Value& value);
  // After the caller deleted these rows.
  void removed(uint32_t tdefPage, size_t columnIndex, const Value& value);
  void forget(uint32_t tdefPage);
  void clear() { maps_.clear(); }

  // A hashable form of a value ("" when it has none).
  static std::string keyOf(const Value& v);

 private:
  std::map<std::pair<uint32_t, size_t>, std::unordered_map<std::string, std::vector<RowLocation>>> maps_;
};

}  // namespace jet
