/*
 * Builds, adds and removes a table's index entries for one row. indexEntryOf encodes a key from
 * the row's values, matched to the index's columns by column id, and appends the row's page and
 * slot; addIndexEntry inserts that entry and raises the index's count; removeIndexEntries rebuilds
 * the entry for every real index and removes it.
 */
#include "jet/store/index_upkeep.h"

#include <stdexcept>

#include "jet/format/index_key.h"
#include "jet/format/text.h"
#include "jet/store/database.h"
#include "jet/store/index_writer.h"

namespace jet {

std::vector<uint8_t> indexEntryOf(Database& db, const format::TableDef& def, size_t realIndex,
                                  const std::vector<Value>& values, RowLocation at) {
  const auto& index = def.realIndexes.at(realIndex);
  // An index column that the table's column list does not hold is keyed as Null.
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

void addIndexEntry(Database& db, uint32_t tdefPage, size_t realIndex, const std::vector<uint8_t>& entry) {
  insertIndexEntry(db, tdefPage, realIndex, entry);
  // The count is raised only after the insert succeeds, so a duplicate entry that throws leaves it
  // unchanged.
  countIndexEntries(db, tdefPage, realIndex, 1);
}

void removeIndexEntries(Database& db, uint32_t tdefPage, const format::TableDef& def, const std::vector<Value>& values,
                        RowLocation at) {
  // The values and location must be those the row was indexed with, or the tree does not hold the
  // rebuilt entry and removal throws.
  for (size_t i = 0; i < def.realIndexes.size(); ++i)
    removeIndexEntry(db, tdefPage, i, indexEntryOf(db, def, i, values, at));
}

}  // namespace jet
