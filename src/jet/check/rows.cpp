// Rows: every live row must decode in full (Memo/OLE contents included), and their number
// must be the row count the definition keeps. Also notes where each table's long values
// lie, because old files keep long-value pages in no map at all (see page_ownership.cpp).
#include "jet/check/checks.h"
#include "jet/format/data_page.h"
#include "jet/format/text.h"
#include "jet/format/value_codec.h"
#include "jet/store/catalog.h"
#include "jet/store/database.h"
#include "jet/store/table_reader.h"

namespace jet::check {

namespace {

// The LVAL pages a stored long value occupies: its single row's page, or every page of
// its chain. Reading the value has already proved the chain sound.
void noteLongValuePages(Database& db, format::ByteSpan stored, std::set<uint32_t>& pages) {
  if (stored.empty()) return;
  auto ref = format::decodeLongValueRef(stored);
  using Kind = format::LongValueRef::Kind;
  if (ref.kind == Kind::Inline) return;
  format::RowPointer at = ref.pointer;
  for (uint32_t steps = 0; at.page != 0 && steps < db.pager().pageCount(); ++steps) {
    pages.insert(at.page);
    if (ref.kind == Kind::SingleRow) return;
    auto page = db.pager().read(at.page);
    format::ByteSpan bytes(*page);
    auto info = format::decodeDataPage(bytes, db.layout());
    if (at.row >= info.slots.size()) return;
    at = format::rowPointer(format::rowBytes(bytes, info, at.row), 0);
  }
}

std::string where(const RowLocation& at) {
  return "row " + std::to_string(at.slot) + " of " + pageName(at.page);
}

}  // namespace

void checkRows(Database& db, CheckedTable& t, Findings& out) {
  const std::string table = "table " + t.name;
  try {
    RowCursor cursor(db, t.tdefPage);
    RowLocation last;
    try {
      while (cursor.next()) {
        last = cursor.location();
        t.liveRows.insert({last.page, last.slot});
        for (const auto& c : cursor.def().columns) {
          try {
            cursor.value(c);
            if (c.longValue()) {
              auto stored = cursor.row().columnBytes(c);
              if (stored) noteLongValuePages(db, *stored, t.longValuePages[c.id]);
            }
          } catch (const Error& e) {
            out.add(FindingKind::BadRow, table + ": " + where(last) + ", column " +
                                             format::toUtf8(c.name) + ": " + e.what());
          }
        }
      }
      t.rowsRead = true;
    } catch (const Error& e) {
      out.add(FindingKind::BadRow, table + ": the scan stops after " + std::to_string(t.liveRows.size()) +
                                       " rows: " + e.what());
    }
  } catch (const Error& e) {
    out.add(FindingKind::Structure, table + ": its owned map cannot be read: " + e.what());
    return;
  }
  // System tables are exempt: Access lets their count go stale while the rows and every
  // index agree (V2000/test.mdb MSysACEs: 64 rows and index entries, counted 61;
  // withdeletedcol.accdb MSysAccessStorage: 23, counted 2).
  bool system = (t.catalogFlags & (kFlagEngineSystem | kFlagAccessSystem)) != 0;
  if (!system && t.rowsRead && t.liveRows.size() != t.def->rowCount)
    out.add(FindingKind::RowCount, table + ": the definition counts " + std::to_string(t.def->rowCount) +
                                       " rows, but " + std::to_string(t.liveRows.size()) + " are live");
}

}  // namespace jet::check
