// ado::Recordset: the rows of a SELECT or a schema rowset, read one at a time. A static
// cursor (adOpenStatic) copies the chosen columns of every row when it opens, compactly
// (jet/store/row_snapshot.h): later changes to the table, deletes included, do not change
// what it shows. Other cursors keep the row locations found when they open and decode a
// row's values from the file when it becomes current (opening costs one scan, no decoding);
// a dynamic or forward-only cursor on a whole table (no WHERE, no ORDER BY) scans as it
// moves instead, so reading its field names reads no row, and reading its first rows only
// the pages that hold them.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ado/error.h"
#include "ado/variant.h"
#include "jet/format/row.h"
#include "jet/page/pager.h"
#include "jet/store/table_pin.h"

namespace jet {
class Database;
class RowSnapshot;
struct RowLocation;
namespace format {
struct TableDef;
}
}  // namespace jet

namespace jet {
class RowCursor;
}

namespace ado {

class Connection;

enum CursorType : int { adOpenForwardOnly = 0, adOpenKeyset = 1, adOpenDynamic = 2, adOpenStatic = 3 };
enum LockType : int { adLockReadOnly = 1, adLockPessimistic = 2, adLockOptimistic = 3 };

class Recordset;

// One column of a recordset; value() reads it from the current row.
class Field {
 public:
  Field(const Recordset& rs, size_t index) : rs_(&rs), index_(index) {}
  std::string name() const;  // UTF-8
  int type() const;          // ADO DataTypeEnum
  Variant value() const;

 private:
  const Recordset* rs_;
  size_t index_;
};

class Recordset {
 public:
  Recordset();
  ~Recordset();
  Recordset(const Recordset&) = delete;
  Recordset& operator=(const Recordset&) = delete;

  void setCursorLocation(int location) { cursorLocation_ = location; }
  int cursorLocation() const { return cursorLocation_; }

  // Opens a SELECT on an open connection. Raises ado::Error for bad SQL or a missing table.
  void open(const std::string& source, Connection& connection, int cursorType, int lockType);
  void close();
  bool isOpen() const { return open_; }

  size_t fieldCount() const;
  Field field(size_t index) const;
  Field field(const std::string& name) const;  // raises when there is no such field
  bool eof() const;
  void moveNext();
  void moveFirst();
  long recordCount() const;
  // The current row by its 1-based position, as ADO's AbsolutePosition: lets a grid read
  // rows in any order. Raises when the position is outside 1..recordCount().
  void setAbsolutePosition(long position);
  int cursorType() const { return cursorType_; }
  // A static cursor's rows are a snapshot in memory that nothing changes while it is open:
  // the value of field `index` of the row at 0-based `position`, read without moving there.
  // It may be read from another thread meanwhile (the cursor moving included), until close().
  bool isSnapshot() const { return open_ && snapshot_ != nullptr; }
  Variant snapshotValue(size_t position, size_t index) const;
  // When that value is a text (of a Jet4/ACE Text field), the text appended to `out` (a key
  // is built without a copy of each field); false, with `out` left alone, for any other.
  bool snapshotTextAppend(size_t position, size_t index, std::u16string& out) const;
  int lockType() const { return lockType_; }

  // The schema rowset of a database's tables (used by Connection::openSchema).
  static std::unique_ptr<Recordset> tablesSchema(jet::Database& db);

 private:
  friend class Field;
  struct Column {
    std::string name;
    int type = 0;
    size_t defIndex = 0;  // column of the table definition (table recordsets)
  };
  Variant cell(size_t index) const;
  // The snapshot row shown at a position (static cursors).
  size_t snapshotRow(size_t position) const { return scanOrder_.empty() ? position : scanOrder_[position]; }
  void requireOpen() const;
  void requireSnapshotCell(size_t position, size_t index) const;  // a static cursor's cell, in range
  void loadRow() const;
  const std::vector<jet::RowLocation>& rows() const;
  bool hasRow(size_t position) const;

  bool open_ = false;
  int cursorLocation_ = 2;
  int cursorType_ = adOpenForwardOnly;
  int lockType_ = adLockReadOnly;
  std::vector<Column> columns_;
  // Table recordsets.
  std::shared_ptr<jet::Database> db_;
  std::shared_ptr<const jet::format::TableDef> def_;
  std::unique_ptr<jet::TablePin> pin_;  // rows_ are locations: the table must not move
  uint32_t tdefPage_ = 0;
  // The rows' locations. A cursor that scans as it is moved (rowsPending_) finds them as
  // they are needed: hasRow(p) scans up to position p, rows() to the end.
  mutable std::vector<jet::RowLocation> rows_;
  mutable bool rowsPending_ = false;
  mutable std::unique_ptr<jet::RowCursor> scan_;  // started at the first need
  std::shared_ptr<jet::RowSnapshot> snapshot_;  // static cursors
  std::vector<uint32_t> scanOrder_;             // snapshot row of each position (empty: the same)
  // Schema rowsets.
  std::vector<std::vector<Variant>> memory_;
  bool inMemory_ = false;
  size_t position_ = 0;
  mutable jet::page::PageRef rowPage_;  // keeps the current row's bytes alive (not snapshots)
  mutable std::optional<jet::format::RowView> rowView_;
  mutable bool loaded_ = false;
};

}  // namespace ado
