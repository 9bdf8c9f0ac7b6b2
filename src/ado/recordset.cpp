/*
 * Implements ado::Recordset over one of three row sources: an in-memory table of Variants built by
 * tablesSchema, a query result that keeps a row snapshot, or a list of row locations read back
 * from the table through its definition. position_ is a zero-based index into whichever list
 * applies. Moving changes only position_ and clears loaded_, and the row is looked up on the first
 * cell read after that. For a whole-table scan with a dynamic or forward-only cursor, locations
 * are appended on demand by hasRow, so eof, recordCount and rows() may read further into the
 * table. Field objects hold their recordset and index and read through it.
 */
#include "ado/recordset.h"

#include <limits>

#include "ado/connection.h"
#include "ado/type_codes.h"
#include "jet/format/text.h"
#include "jet/sql/executor.h"
#include "jet/sql/statement.h"
#include "jet/store/database.h"
#include "jet/store/row_snapshot.h"
#include "jet/store/table_pin.h"
#include "jet/store/table_reader.h"

namespace ado {

namespace {

constexpr int32_t kClosed = static_cast<int32_t>(0x800A0E78u);   // adErrObjectClosed
constexpr int32_t kNoCurrent = static_cast<int32_t>(0x800A0BCDu); // BOF or EOF is true
constexpr int32_t kNotFound = static_cast<int32_t>(0x800A0CC1u);  // item not found in the collection

}  // namespace

Recordset::Recordset() = default;
Recordset::~Recordset() = default;

// name and type use at(), so an index outside the columns raises std::out_of_range rather than
// ado::Error.
std::string Field::name() const { return rs_->columns_.at(index_).name; }
int Field::type() const { return rs_->columns_.at(index_).type; }
Variant Field::value() const { return rs_->cell(index_); }

void Recordset::requireOpen() const {
  if (!open_) throw Error(kClosed, "Operation is not allowed when the object is closed.");
}

void Recordset::open(const std::string& source, Connection& connection, int cursorType, int lockType) {
  if (open_) throw Error(static_cast<int32_t>(0x800A0E79u), "Operation is not allowed when the object is open.");
  // database() raises first when the connection is closed, before the cursor and lock types are
  // checked.
  auto db = connection.database();
  if (cursorType < adOpenForwardOnly || cursorType > adOpenStatic)
    throw Error(static_cast<int32_t>(0x800A0BB9u), "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another (cursor type " + std::to_string(cursorType) + ").");
  if (lockType < adLockReadOnly || lockType > 4)
    throw Error(static_cast<int32_t>(0x800A0BB9u), "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another (lock type " + std::to_string(lockType) + ").");
  // The source is logged before it is parsed, so the observer also sees statements that fail to
  // parse.
  connection.logCall(source);
  connection.logCall("Recordset CursorType=" + std::to_string(cursorType) + " LockType=" + std::to_string(lockType) +
                     " CursorLocation=" + std::to_string(cursorLocation_));
  translateErrors([&] {
    auto statement = jet::sql::parse(jet::format::fromUtf8(source));
    const auto* select = std::get_if<jet::sql::Select>(&statement);
    if (!select || select->into)
      throw jet::Error(jet::ErrorKind::SqlSyntax, "A recordset can only be opened on a SELECT statement.");
    // A dynamic or forward-only cursor on a whole table scans as it moves (from the table as
    // it is when first read): a caller that reads the field names or the first rows of a
    // large table does not read all of it.
    const bool scanLater = (cursorType == adOpenDynamic || cursorType == adOpenForwardOnly) && !select->where &&
                           select->orderBy.empty();
    // describe gives the columns without reading rows; query reads the rows now, told whether the
    // cursor is static.
    auto result = scanLater ? jet::sql::describe(*db, *select) : jet::sql::query(*db, *select, cursorType == adOpenStatic);
    // rowsPending_ tells hasRow that more locations may still be read from the table.
    rowsPending_ = scanLater;
    tdefPage_ = result.tdefPage;
    columns_.clear();
    for (size_t i : result.columns) {
      const auto& c = result.def->columns[i];
      // defIndex keeps the column's place in the table definition, since the selected columns may
      // be fewer than the definition's or in another order.
      columns_.push_back(Column{jet::format::toUtf8(c.name), dataTypeOf(c), i});
    }
    rows_ = std::move(result.rows);
    snapshot_ = std::move(result.snapshot);
    scanOrder_ = std::move(result.scanOrder);
    // A snapshot needs no definition: it keeps its own copy of the columns.
    def_ = snapshot_ ? nullptr : result.def;
    // The pin is held only when rows are read from the table itself, and close releases it.
    if (!snapshot_) pin_ = std::make_unique<jet::TablePin>(db, result.tdefPage);
  });
  // These fields are set only after the block above succeeded, and open_ last, so a failed open
  // leaves the recordset closed.
  db_ = db;
  cursorType_ = cursorType;
  lockType_ = lockType;
  inMemory_ = false;
  position_ = 0;
  loaded_ = false;
  open_ = true;
}

std::unique_ptr<Recordset> Recordset::tablesSchema(jet::Database& db) {
  auto rs = std::make_unique<Recordset>();
  // The defIndex of 0 is never used here: schema rows are read from memory_, where only TABLE_NAME
  // and TABLE_TYPE are filled and the other cells are empty Variants.
  rs->columns_ = {{"TABLE_CATALOG", adVarWChar, 0}, {"TABLE_SCHEMA", adVarWChar, 0}, {"TABLE_NAME", adVarWChar, 0},
                  {"TABLE_TYPE", adVarWChar, 0},    {"TABLE_GUID", adGUID, 0},       {"DESCRIPTION", adVarWChar, 0}};
  for (const auto* e : db.catalog().schemaObjects()) {
    std::string type = jet::tableTypeName(jet::Catalog::kindOf(*e));
    rs->memory_.push_back({Variant{}, Variant{}, Variant{e->name}, Variant{jet::format::fromUtf8(type)}, Variant{}, Variant{}});
  }
  rs->inMemory_ = true;
  rs->open_ = true;
  return rs;
}

// Every row source is released, so a later open starts from nothing; the pin is dropped before the
// database handle.
void Recordset::close() {
  requireOpen();
  open_ = false;
  rows_.clear();
  rowsPending_ = false;
  scan_.reset();
  snapshot_.reset();
  scanOrder_.clear();
  memory_.clear();
  rowView_.reset();
  rowPage_.reset();
  pin_.reset();
  db_.reset();
  def_.reset();
}

size_t Recordset::fieldCount() const {
  requireOpen();
  return columns_.size();
}

Field Recordset::field(size_t index) const {
  requireOpen();
  if (index >= columns_.size()) throw Error(kNotFound, "Item cannot be found in the collection (field " + std::to_string(index) + ").");
  return Field(*this, index);
}

Field Recordset::field(const std::string& name) const {
  requireOpen();
  auto wanted = jet::format::fromUtf8(name);
  // Names compare through jet::namesEqual on their UTF-16 form; the first match wins.
  for (size_t i = 0; i < columns_.size(); ++i)
    if (jet::namesEqual(jet::format::fromUtf8(columns_[i].name), wanted)) return Field(*this, i);
  throw Error(kNotFound, "Item cannot be found in the collection corresponding to the requested name ('" + name + "').");
}

bool Recordset::eof() const {
  requireOpen();
  // For table rows this goes through hasRow, which in a pending scan may read one more row from
  // the table.
  return inMemory_ ? position_ >= memory_.size() : !hasRow(position_);
}

void Recordset::moveNext() {
  // Moving past the last row raises, so position_ never goes beyond one past the end.
  if (eof()) throw Error(kNoCurrent, "Either BOF or EOF is True, or the current record has been deleted.");
  ++position_;
  loaded_ = false;
}

void Recordset::requireSnapshotCell(size_t position, size_t index) const {
  if (!isSnapshot()) throw Error(kClosed, "Operation is not allowed when the object is closed.");
  // The reported row number is one-based: position 0 is row 1.
  if (position >= rows_.size() || index >= columns_.size())
    throw Error(kNotFound, "Item cannot be found in the collection (row " + std::to_string(position + 1) + ", field " +
                               std::to_string(index) + ").");
}

Variant Recordset::snapshotValue(size_t position, size_t index) const {
  requireSnapshotCell(position, index);
  return translateErrors([&] { return snapshot_->value(snapshotRow(position), index); });
}

bool Recordset::snapshotTextAppend(size_t position, size_t index, std::u16string& out) const {
  requireSnapshotCell(position, index);
  return translateErrors([&] { return snapshot_->appendText(snapshotRow(position), index, out); });
}

void Recordset::moveFirst() {
  requireOpen();
  position_ = 0;
  loaded_ = false;
}

void Recordset::setAbsolutePosition(long position) {
  // Positions are one-based: position 1 sets position_ to 0. In a pending scan, recordCount reads
  // the whole table first. Setting the current position again keeps the loaded row.
  if (position < 1 || position > recordCount())
    throw Error(kNoCurrent, "Either BOF or EOF is True, or the current record has been deleted.");
  if (static_cast<size_t>(position - 1) == position_) return;
  position_ = static_cast<size_t>(position - 1);
  loaded_ = false;
}

long Recordset::recordCount() const {
  requireOpen();
  // For table rows, rows() runs a pending scan to its end before the count is taken.
  return static_cast<long>(inMemory_ ? memory_.size() : rows().size());
}

bool Recordset::hasRow(size_t position) const {
  // The cursor is made on the first need and reads locations until the asked position is covered:
  // with 2 rows read, asking for position 4 reads up to 3 more. At the table's end the scan is
  // marked done and its cursor dropped.
  if (rowsPending_ && position >= rows_.size()) {
    translateErrors([&] {
      if (!scan_) scan_ = std::make_unique<jet::RowCursor>(*db_, tdefPage_);
      while (rows_.size() <= position) {
        if (!scan_->next()) {
          rowsPending_ = false;
          scan_.reset();
          break;
        }
        rows_.push_back(scan_->location());
      }
    });
  }
  return position < rows_.size();
}

const std::vector<jet::RowLocation>& Recordset::rows() const {
  // Asks for a position no table reaches, so a pending scan runs to the end.
  hasRow(std::numeric_limits<size_t>::max() - 1);
  return rows_;
}

void Recordset::loadRow() const {
  // Only the row is found here; each value is decoded when it is read (cell): a caller that
  // reads one field of a wide row pays for that field only.
  rowView_.reset();
  if (!snapshot_) {
    translateErrors([&] {
      // rowAt reuses rowPage_ between calls; no row at the stored location means it was deleted
      // after the locations were read.
      auto row = jet::rowAt(*db_, *def_, rows_.at(position_), rowPage_);
      if (!row) throw jet::Error(jet::ErrorKind::DamagedFile, "The current record has been deleted.");
      rowView_.emplace(*row);
    });
  }
  loaded_ = true;
}

Variant Recordset::cell(size_t index) const {
  if (eof()) throw Error(kNoCurrent, "Either BOF or EOF is True, or the current record has been deleted.");
  if (inMemory_) return memory_[position_].at(index);
  if (index >= columns_.size()) throw Error(kNotFound, "Item cannot be found in the collection (field " + std::to_string(index) + ").");
  // The row is looked up once per position, on the first cell read after a move.
  if (!loaded_) loadRow();
  return translateErrors([&] {
    if (snapshot_) return snapshot_->value(snapshotRow(position_), index);
    // defIndex maps the recordset column to its column in the table definition, which readColumn
    // decodes from the row view.
    return jet::readColumn(*db_, *rowView_, def_->columns[columns_[index].defIndex]);
  });
}

}  // namespace ado
