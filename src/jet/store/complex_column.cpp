#include "jet/store/complex_column.h"

#include <optional>
#include <unordered_map>

#include "jet/format/text.h"
#include "jet/store/catalog.h"
#include "jet/store/database.h"
#include "jet/store/table_reader.h"

namespace jet {

namespace {

// Object ids in MSysObjects carry flags in their top byte; the rest is the TDEF page.
constexpr uint32_t kObjectIdPageMask = 0x00FFFFFFu;
// Where a complex column's descriptor keeps its complex id (LE32): the bytes text columns
// use for their collation.
constexpr size_t kDescriptorComplexIdOffset = 0x0B;

uint32_t pageOfObject(int32_t objectId) { return static_cast<uint32_t>(objectId) & kObjectIdPageMask; }

std::optional<int32_t> longOf(const Value& v) {
  if (const auto* i = std::get_if<int32_t>(&v)) return *i;
  return std::nullopt;
}

const format::ColumnDef* columnNamed(const format::TableDef& def, std::u16string_view name) {
  for (const auto& c : def.columns)
    if (namesEqual(c.name, name)) return &c;
  return nullptr;
}

bool isAutoNumberLong(const format::ColumnDef& c) {
  return c.type() == ColumnType::Long && (c.flags & format::kColAutoLong) != 0;
}

bool isTextual(ColumnType t) { return t == ColumnType::Memo || t == ColumnType::Text; }

}  // namespace

const ComplexField* ComplexItem::field(std::u16string_view name) const {
  for (const auto& f : fields)
    if (namesEqual(f.name, name)) return &f;
  return nullptr;
}

int32_t descriptorComplexId(const format::ColumnDef& column) {
  return static_cast<int32_t>(format::le32(column.descriptor, kDescriptorComplexIdOffset, "a complex column's id"));
}

// One row of MSysComplexColumns.
struct ComplexColumnReader::Registration {
  std::u16string columnName;
  int32_t complexId = 0;
  int32_t flatTableId = 0;
  int32_t conceptualTableId = 0;
  int32_t typeObjectId = 0;
};

// A complex column's flat table, read once: its items grouped by the id that links them to
// their cell. A flat table that cannot be read is remembered as its error, so that every
// cell of the column reports it without reading the table again.
struct ComplexColumnReader::ColumnItems {
  ComplexKind kind = ComplexKind::Unknown;
  std::unordered_map<int32_t, ComplexItems> byId;
  ComplexItems none;  // what a cell with no items gets
  std::optional<Error> failure;
};

ComplexColumnReader::ComplexColumnReader(Database& db, uint32_t tdefPage) : db_(db), tdefPage_(tdefPage) {}
ComplexColumnReader::~ComplexColumnReader() = default;

namespace {

std::vector<std::u16string> columnNamesOf(Database& db, int32_t objectId) {
  std::vector<std::u16string> names;
  try {
    for (const auto& c : db.tableDef(pageOfObject(objectId))->columns) names.push_back(c.name);
  } catch (const Error&) {
    // The template table only helps to tell item columns from link columns; without it
    // the flat table's own shape decides (see splitFlatColumns).
  }
  return names;
}

struct FlatColumns {
  std::vector<const format::ColumnDef*> values;  // the item's fields
  const format::ColumnDef* link = nullptr;       // holds the ComplexId of the item's cell
};

// A flat table holds the columns of its template table (the item's fields) plus two of
// its own: an AutoNumber key for each item and a Long holding the cell's ComplexId.
FlatColumns splitFlatColumns(const format::TableDef& flat, const std::vector<std::u16string>& templateNames) {
  auto inTemplate = [&](const format::ColumnDef& c) {
    for (const auto& n : templateNames)
      if (namesEqual(n, c.name)) return true;
    return false;
  };
  bool templateMatches = false;
  for (const auto& c : flat.columns) templateMatches = templateMatches || inTemplate(c);

  FlatColumns out;
  std::vector<const format::ColumnDef*> linkCandidates;
  for (const auto& c : flat.columns)
    if (c.type() == ColumnType::Long && !isAutoNumberLong(c) && !(templateMatches && inTemplate(c)))
      linkCandidates.push_back(&c);
  if (linkCandidates.empty()) return out;
  // Without the template a multi-value Long field is a link candidate too; Access names
  // the link column "_" followed by the column's (first) name, so prefer that one.
  out.link = linkCandidates.front();
  for (const auto* c : linkCandidates)
    if (!c->name.empty() && c->name.front() == u'_') {
      out.link = c;
      break;
    }
  for (const auto& c : flat.columns) {
    if (&c == out.link) continue;
    if (templateMatches ? inTemplate(c) : !isAutoNumberLong(c)) out.values.push_back(&c);
  }
  return out;
}

ComplexKind kindOf(const std::vector<const format::ColumnDef*>& values) {
  bool hasData = false, hasName = false;
  for (const auto* c : values) {
    hasData = hasData || namesEqual(c->name, u"FileData");
    hasName = hasName || namesEqual(c->name, u"FileName");
  }
  if (hasData && hasName) return ComplexKind::Attachment;
  if (values.size() == 1) return ComplexKind::MultiValue;
  if (values.size() == 2) {
    ColumnType a = values[0]->type(), b = values[1]->type();
    if ((isTextual(a) && b == ColumnType::DateTime) || (a == ColumnType::DateTime && isTextual(b)))
      return ComplexKind::VersionHistory;
  }
  return ComplexKind::Unknown;
}

}  // namespace

ComplexColumnReader::ColumnItems& ComplexColumnReader::load(const format::ColumnDef& column) {
  auto found = columns_.find(column.id);
  if (found != columns_.end()) return *found->second;
  auto& slot = columns_[column.id];
  slot = std::make_unique<ColumnItems>();
  ColumnItems& out = *slot;
  std::string columnName = format::toUtf8(column.name);
  try {
    if (!registryRead_) {
      const CatalogEntry* entry = db_.catalog().findTable(u"MSysComplexColumns");
      if (!entry) damaged("the file has complex columns but no MSysComplexColumns table");
      RowCursor cursor(db_, entry->tdefPage());
      const auto& def = cursor.def();
      const auto* nameCol = columnNamed(def, u"ColumnName");
      const auto* idCol = columnNamed(def, u"ComplexID");
      const auto* flatCol = columnNamed(def, u"FlatTableID");
      const auto* tableCol = columnNamed(def, u"ConceptualTableID");
      const auto* typeCol = columnNamed(def, u"ComplexTypeObjectID");
      if (!nameCol || !idCol || !flatCol || !tableCol || !typeCol)
        damaged("MSysComplexColumns lacks one of its columns");
      registry_.clear();
      while (cursor.next()) {
        Registration r;
        Value name = cursor.value(*nameCol);
        if (auto* n = std::get_if<std::u16string>(&name)) r.columnName = *n;
        r.complexId = longOf(cursor.value(*idCol)).value_or(0);
        r.flatTableId = longOf(cursor.value(*flatCol)).value_or(0);
        r.conceptualTableId = longOf(cursor.value(*tableCol)).value_or(0);
        r.typeObjectId = longOf(cursor.value(*typeCol)).value_or(0);
        registry_.push_back(std::move(r));
      }
      registryRead_ = true;  // only once read in full: a failure is reported by every column
    }

    // The descriptor's complex id names the column's row; older readers matched by name,
    // which is the fallback when the id is not found.
    const Registration* reg = nullptr;
    int32_t complexId = descriptorComplexId(column);
    for (const auto& r : registry_)
      if (pageOfObject(r.conceptualTableId) == tdefPage_ && r.complexId == complexId) reg = &r;
    if (!reg)
      for (const auto& r : registry_)
        if (pageOfObject(r.conceptualTableId) == tdefPage_ && namesEqual(r.columnName, column.name)) reg = &r;
    if (!reg) damaged("MSysComplexColumns has no row for column " + columnName);
    if (pageOfObject(reg->flatTableId) == 0) damaged("MSysComplexColumns names no flat table for column " + columnName);

    RowCursor flat(db_, pageOfObject(reg->flatTableId));
    FlatColumns split = splitFlatColumns(flat.def(), columnNamesOf(db_, reg->typeObjectId));
    if (!split.link) damaged("the flat table of column " + columnName + " has no column linking items to rows");
    out.kind = kindOf(split.values);
    out.none.kind = out.kind;
    while (flat.next()) {
      std::optional<int32_t> owner = longOf(flat.value(*split.link));
      if (!owner) continue;  // an item that belongs to no row
      ComplexItem item;
      for (const auto* c : split.values) item.fields.push_back(ComplexField{c->name, c->type(), flat.value(*c)});
      auto& group = out.byId[*owner];
      group.kind = out.kind;
      group.items.push_back(std::move(item));
    }
  } catch (const Error& e) {
    out.failure = Error(e.kind(), "complex column " + columnName + ": " + e.what());
  }
  return out;
}

const ComplexItems& ComplexColumnReader::items(const format::ColumnDef& column, ComplexId id) {
  const ColumnItems& c = load(column);
  if (c.failure) throw *c.failure;
  auto it = c.byId.find(id.id);
  return it == c.byId.end() ? c.none : it->second;
}

ComplexKind ComplexColumnReader::kind(const format::ColumnDef& column) {
  const ColumnItems& c = load(column);
  if (c.failure) throw *c.failure;
  return c.kind;
}

}  // namespace jet
