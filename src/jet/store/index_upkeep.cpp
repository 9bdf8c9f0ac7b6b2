#include "jet/store/index_upkeep.h"

#include <stdexcept>

#include "jet/format/index_key.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "jet/store/index_writer.h"

namespace jet {

namespace {

std::vector<uint8_t> entryFor(Database& db, const format::TableDef& def, const format::RealIndexDef& index,
                              const std::vector<Value>& values, RowLocation at) {
  auto valueOf = [&](const format::ColumnDef& c) -> Value {
    for (size_t i = 0; i < def.columns.size(); ++i)
      if (def.columns[i].id == c.id) return values.at(i);
    return std::monostate{};
  };
  try {
    auto key = format::indexKeyOf(def, index, valueOf, db.layout(), db.codePage());
    return format::indexEntry(key, format::RowPointer{at.page, at.slot});
  } catch (const std::invalid_argument& e) {
    throw Error(ErrorKind::InvalidArgument, std::string("A value cannot be indexed: ") + e.what() + ".");
  }
}

// The unique-entry count before the column descriptors: +1 for every entry added, never
// lowered (Access recounts only when it compacts).
void countEntry(Database& db, uint32_t tdefPage, size_t realIndex) {
  const auto& L = db.layout();
  size_t at = L.tdefBodyStart + realIndex * L.realIndexCountSize + 4;
  auto& page = db.pager().modify(tdefPage);
  if (at + 4 > page.size()) return;  // on a continuation page: leave it, it is only a statistic
  format::put32(page, at, format::le32(page, at) + 1);
}

}  // namespace

void addIndexEntries(Database& db, uint32_t tdefPage, const format::TableDef& def, const std::vector<Value>& values,
                     RowLocation at) {
  for (size_t i = 0; i < def.realIndexes.size(); ++i) {
    insertIndexEntry(db, tdefPage, i, entryFor(db, def, def.realIndexes[i], values, at));
    countEntry(db, tdefPage, i);
  }
  db.invalidate(tdefPage);
}

void removeIndexEntries(Database& db, uint32_t tdefPage, const format::TableDef& def, const std::vector<Value>& values,
                        RowLocation at) {
  for (size_t i = 0; i < def.realIndexes.size(); ++i)
    removeIndexEntry(db, tdefPage, i, entryFor(db, def, def.realIndexes[i], values, at));
}

}  // namespace jet
