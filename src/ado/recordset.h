// ado::Recordset: the rows of a SELECT or a schema rowset, read one at a time. A table
// recordset is a snapshot of row locations taken when it opens; values are decoded from
// the file when the current row is read.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ado/error.h"
#include "ado/variant.h"

namespace jet {
class Database;
struct RowLocation;
namespace format {
struct TableDef;
}
}  // namespace jet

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
  const Variant& cell(size_t index) const;
  void requireOpen() const;
  void loadRow() const;

  bool open_ = false;
  int cursorLocation_ = 2;
  int cursorType_ = adOpenForwardOnly;
  int lockType_ = adLockReadOnly;
  std::vector<Column> columns_;
  // Table recordsets.
  std::shared_ptr<jet::Database> db_;
  std::shared_ptr<const jet::format::TableDef> def_;
  std::vector<jet::RowLocation> rows_;
  // Schema rowsets.
  std::vector<std::vector<Variant>> memory_;
  bool inMemory_ = false;
  size_t position_ = 0;
  mutable std::vector<Variant> current_;
  mutable bool loaded_ = false;
};

}  // namespace ado
