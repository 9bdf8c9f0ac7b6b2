// Creating a user table: its definition (as Access writes one, with at most a primary key
// for an index), its map-holder page, the primary key's empty root leaf, its catalog row in
// MSysObjects and its permission rows in MSysACEs. Copies of existing columns keep type, size and flags; an AutoNumber becomes a
// plain Long Integer, as a make-table query makes it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "jet/format/table_def.h"
#include "jet/format/value.h"

namespace jet {

class Database;

struct NewColumn {
  std::u16string name;
  ColumnType type = ColumnType::Text;
  uint16_t length = 0;  // bytes: Text 2 a character (510 for 255), Binary up to 510; others from the type
  bool autoNumber = false;
  uint8_t precision = 18;
  uint8_t scale = 0;
  bool compressedUnicode = true;  // Text and Memo
  bool hyperlink = false;         // Memo
  // Part of the table's primary key: one unique index named "PrimaryKey" over every column
  // so marked, in column order. Not for Memo and OLE columns.
  bool primaryKey = false;
};

// The column a make-table query makes from a column of the table at sourceTdef. A
// calculated column becomes an ordinary column of its result type holding the computed
// values; for a Decimal result that takes a scan, for the scale that holds every value (see
// calculatedDecimalScale).
NewColumn copyOfColumn(Database& db, uint32_t sourceTdef, const format::ColumnDef& source);
// The scale of the Decimal column that holds the values of a calculated Decimal column:
// the most places any value needs, but no more than the largest value's whole digits leave
// of 28 (values with more places are rounded there).
uint8_t calculatedDecimalScale(Database& db, uint32_t sourceTdef, const format::ColumnDef& source);
// The stored size of a fixed type (0 for variable types).
uint16_t fixedSizeOf(ColumnType type);

// Checks a table or field name as Access does. InvalidArgument with the reason.
void checkObjectName(std::u16string_view name, const char* what);

// Creates the table and returns its TDEF page. TableExists when the name is taken
// (compared as Access compares names, without regard to case).
uint32_t createTable(Database& db, std::u16string_view name, const std::vector<NewColumn>& columns);

// The definition a new table with these columns gets (maps not yet placed).
format::TableDef newTableDef(Database& db, const std::vector<NewColumn>& columns);

}  // namespace jet
