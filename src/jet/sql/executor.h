// Executing parsed statements against a database. A changing statement is atomic: its
// changes all become part of the file, or, when it fails, none do.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "jet/format/table_def.h"
#include "jet/sql/statement.h"
#include "jet/store/table_reader.h"

namespace jet {
class Database;
class RowSnapshot;
}

namespace jet::sql {

// Runs a statement that changes the database (SELECT ... INTO, INSERT, DELETE, DROP TABLE,
// ALTER TABLE ... ADD COLUMN, CREATE TABLE); returns the count of rows it affected.
long execute(Database& db, const Statement& statement);

// What a SELECT without INTO reads: the chosen columns of the table and its matching rows,
// in the order asked for (physical order without ORDER BY; sorted only when the scan is
// not in that order already). With `snapshot`, the chosen columns' cells of every row are
// copied during the scan too (row_snapshot.h): snapshot row scanOrder[i] (i when
// scanOrder is empty) is rows[i].
struct QueryResult {
  uint32_t tdefPage = 0;
  std::shared_ptr<const format::TableDef> def;
  std::vector<size_t> columns;  // indexes into def->columns
  std::vector<RowLocation> rows;
  std::shared_ptr<RowSnapshot> snapshot;
  std::vector<uint32_t> scanOrder;
};
QueryResult query(Database& db, const Select& select, bool snapshot = false);
// What query() finds before it reads a row: the table and the chosen columns (rows empty).
// Raises as query() does for a missing table or column.
QueryResult describe(Database& db, const Select& select);

// The value a literal stands for in a column of this type (InvalidArgument when it cannot).
Value literalValue(const Literal& literal, const format::ColumnDef& column);

}  // namespace jet::sql
