// Reading the items of complex columns (attachments, multi-value fields, the version
// history of append-only memos). A complex column's cell holds only a ComplexId; the items
// are rows of a hidden "flat" table that MSysComplexColumns names for the column, linked
// back to the cell by a Long column of the flat table holding the same id.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jet/format/table_def.h"
#include "jet/format/value.h"

namespace jet {

class Database;

enum class ComplexKind {
  Attachment,      // FileData, FileName, FileType, ... (FileData still wrapped: see format/attachment.h)
  MultiValue,      // one value column
  VersionHistory,  // a memo's earlier texts and when each was written
  Unknown,         // a flat table of some other shape: all its item columns
};

// One field of an item: a column of the flat table and its value in the item's row.
struct ComplexField {
  std::u16string name;
  ColumnType type = ColumnType::Long;
  Value value;
};

struct ComplexItem {
  std::vector<ComplexField> fields;  // in the flat table's field order
  // The field of that name (compared as Access compares names), or nullptr.
  const ComplexField* field(std::u16string_view name) const;
};

struct ComplexItems {
  ComplexKind kind = ComplexKind::Unknown;
  std::vector<ComplexItem> items;  // in the flat table's physical order
};

// Reads complex cells of one table. Each complex column's flat table is read in full the
// first time one of its cells is asked for, so that a whole table costs one pass over
// each flat table rather than one per row.
class ComplexColumnReader {
 public:
  ComplexColumnReader(Database& db, uint32_t tdefPage);
  ~ComplexColumnReader();
  ComplexColumnReader(const ComplexColumnReader&) = delete;
  ComplexColumnReader& operator=(const ComplexColumnReader&) = delete;

  // The items of a cell of `column` (a complex column of this table). Throws DamagedFile
  // when the system tables do not describe the column consistently.
  const ComplexItems& items(const format::ColumnDef& column, ComplexId id);

  // What kind of items the column holds.
  ComplexKind kind(const format::ColumnDef& column);

 private:
  struct ColumnItems;
  ColumnItems& load(const format::ColumnDef& column);

  Database& db_;
  uint32_t tdefPage_;
  bool registryRead_ = false;
  struct Registration;
  std::vector<Registration> registry_;  // the rows of MSysComplexColumns
  std::map<uint16_t, std::unique_ptr<ColumnItems>> columns_;  // by column id
};

// The complex id a column descriptor records (where text columns keep their collation);
// MSysComplexColumns.ComplexID names the same number.
int32_t descriptorComplexId(const format::ColumnDef& column);

}  // namespace jet
