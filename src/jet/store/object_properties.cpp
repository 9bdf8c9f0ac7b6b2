/*
 * Reads a local table's property blob from the catalog and uses it to set the result type of
 * calculated columns. tableProperties scans catalog rows for one whose Id matches the definition
 * page and whose Type is a local table, then decodes that row's LvProp. resolveCalculatedColumns
 * calls it only when the definition has a calculated column, and writes each ResultType it finds
 * into that column.
 */
#include "jet/store/object_properties.h"

#include <algorithm>

#include "jet/format/value_codec.h"
#include "jet/store/catalog.h"
#include "jet/store/database.h"
#include "jet/store/table_reader.h"

namespace jet {

namespace {

std::optional<uint8_t> resultTypeOf(const format::PropertyMap& column) {
  const auto* p = column.find(u"ResultType");
  if (!p || p->data.empty()) return std::nullopt;
  // Stored as a Byte; a wider integer would carry the same code in its low byte.
  return p->data[0];
}

}  // namespace

std::vector<format::PropertyMap> tableProperties(Database& db, uint32_t tdefPage) {
  RowCursor cursor(db, kCatalogPage);
  const auto& def = cursor.def();
  const auto* id = format::findColumn(def, u"Id");
  const auto* type = format::findColumn(def, u"Type");
  const auto* props = format::findColumn(def, u"LvProp");
  if (!id || !type || !props) return {};
  while (cursor.next()) {
    auto v = cursor.value(*id);
    auto objectId = std::get_if<int32_t>(&v);
    // Only the low 24 bits of Id are compared, so an Id of 0x01000005 matches tdefPage 5; a row
    // whose Id is not a Long is skipped.
    if (!objectId || (static_cast<uint32_t>(*objectId) & 0x00FFFFFFu) != tdefPage) continue;
    auto t = cursor.value(*type);
    if (auto kind = std::get_if<int16_t>(&t); !kind || *kind != kObjLocalTable) continue;
    auto blob = cursor.value(*props);
    auto bytes = std::get_if<Bytes>(&blob);
    // The first matching row decides: a blob that is null or not bytes ends the search with no
    // maps, without trying later rows.
    if (!bytes) return {};
    return format::decodePropertyBlob(*bytes, db.layout(), db.codePage());
  }
  return {};
}

void resolveCalculatedColumns(Database& db, uint32_t tdefPage, format::TableDef& def) {
  // A table with no calculated column skips the catalog scan entirely.
  if (std::none_of(def.columns.begin(), def.columns.end(), [](const auto& c) { return c.calculated(); })) return;
  auto maps = tableProperties(db, tdefPage);
  for (auto& c : def.columns) {
    if (!c.calculated()) continue;
    const auto* column = format::columnProperties(maps, c.name);
    auto result = column ? resultTypeOf(*column) : std::nullopt;
    // A column with no property map or no ResultType keeps the type from its descriptor.
    if (!result) continue;
    c.resultType = *result;
    // A Numeric result gets the fixed calculated precision and scale 0 in the definition.
    if (c.type() == ColumnType::Numeric) {
      c.precision = format::kCalculatedDecimalPrecision;
      c.scale = 0;
    }
  }
}

}  // namespace jet
