// A transient map from a column's values to the rows that hold them, built on the first
// lookup and kept while the table only loses rows through it. It makes "DELETE ... WHERE
// column = value", issued once per duplicate, cost a lookup instead of a table scan.
// Whole-number columns keep a sorted array (16 bytes a row; a table numbered in order is
// sorted as read); other hashable columns a hash map of their values' bytes.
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
  // The live rows whose column `columnIndex` equals `value`, into `out` (a buffer the caller
  // keeps: a delete per duplicate allocates nothing here); false when the value's type cannot
  // be looked up (the caller scans instead).
  bool find(Database& db, uint32_t tdefPage, size_t columnIndex, const Value& value, std::vector<RowLocation>& out);
  // What a scan of every live row already found of a whole-number column: its values and
  // their rows, for find() to use instead of scanning the table again (a walk over a numbered
  // table in number order deletes by that number). Rows whose cell held no number are left out.
  void seed(uint32_t tdefPage, size_t columnIndex, std::vector<std::pair<int64_t, RowLocation>> numbers);
  static bool seedable(ColumnType type);
  // A whole-number value as one number; nothing for any other value (Null included).
  static std::optional<int64_t> wholeNumberOf(const Value& v);
  // After the caller deleted these rows.
  void removed(uint32_t tdefPage, size_t columnIndex, const Value& value);
  void forget(uint32_t tdefPage);
  void clear() { maps_.clear(); }

  // A hashable form of a value ("" when it has none).
  static std::string keyOf(const Value& v);

 private:
  struct ColumnMap {
    bool whole = false;                                       // whole numbers: `numbers`
    bool dense = false;                                       // numbers[i] is numbers[0] + i
    std::vector<std::pair<int64_t, RowLocation>> numbers;     // sorted; a deleted row's page is 0
    std::unordered_map<std::string, std::vector<RowLocation>> byKey;
  };
  using NumberIt = std::vector<std::pair<int64_t, RowLocation>>::iterator;
  // The entries of a whole-number map that hold this number.
  static std::pair<NumberIt, NumberIt> rowsNumbered(ColumnMap& m, int64_t number);
  std::map<std::pair<uint32_t, size_t>, ColumnMap> maps_;
};

}  // namespace jet
