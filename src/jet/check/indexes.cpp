// Indexes: walking each real index from its root down its left edge and along the leaf
// chain must yield exactly the table's live rows, each once, in ascending order of the
// unsigned bytes of key and pointer. Where we can encode a key ourselves (ascending Long
// and Text columns, e.g. MSysObjects' Id and ParentIdName), the stored key must equal the
// key of the row it points to.
#include <optional>

#include "jet/check/checks.h"
#include "jet/format/index_page.h"
#include "jet/format/text.h"
#include "jet/format/text_key.h"
#include "jet/store/database.h"
#include "jet/store/table_reader.h"

namespace jet::check {

namespace {

constexpr uint8_t kIndexIgnoreNulls = 0x02;
constexpr size_t kLeafPointerSize = 4;  // 3-byte page, 1-byte row, big-endian

const format::ColumnDef* columnById(const format::TableDef& def, uint16_t id) {
  for (const auto& c : def.columns)
    if (c.id == id) return &c;
  return nullptr;
}

// The key of a row, or nothing when a column is of a type (or order) we do not encode.
std::optional<std::vector<uint8_t>> expectedKey(Database& db, const format::TableDef& def,
                                                const format::RealIndexDef& index, const format::RowView& row) {
  std::vector<uint8_t> key;
  bool jet3 = db.layout().jet3;
  for (const auto& ic : index.columns) {
    const auto* c = columnById(def, ic.columnId);
    if (!c || !ic.ascending) return std::nullopt;
    if (c->type() != ColumnType::Long && c->type() != ColumnType::Text) return std::nullopt;
    auto bytes = row.columnBytes(*c);
    if (!bytes) {
      key.push_back(0x00);  // NULL, ascending
      continue;
    }
    if (c->type() == ColumnType::Long) {
      uint32_t v = format::le32(*bytes, 0);
      key.insert(key.end(), {0x7F, static_cast<uint8_t>((v >> 24) ^ 0x80), static_cast<uint8_t>(v >> 16),
                             static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
      continue;
    }
    auto order = format::sortOrderFor(jet3, c->collation.langId, c->collation.version);
    if (!order) return std::nullopt;
    try {
      std::vector<uint8_t> seg;
      if (jet3)
        seg = format::encodeTextKey97(std::string(bytes->begin(), bytes->end()), false);
      else
        seg = format::encodeTextKey(format::decodeText(*bytes, db.layout(), db.codePage()), *order, false);
      key.insert(key.end(), seg.begin(), seg.end());
    } catch (const std::invalid_argument&) {
      return std::nullopt;  // a key Access would cut in a way we do not know
    }
  }
  return key;
}

void checkIndex(Database& db, const CheckedTable& t, size_t number, Findings& out) {
  const auto& def = *t.def;
  const auto& index = def.realIndexes[number];
  const std::string name = "table " + t.name + ", index " + std::to_string(number);
  auto fail = [&](const std::string& why) { out.add(FindingKind::Index, name + ": " + why); };
  std::set<uint32_t> visited;
  auto load = [&](uint32_t n) -> std::optional<format::IndexPage> {
    if (n == 0 || n >= db.pager().pageCount() || !visited.insert(n).second) {
      fail("its pages lead to " + pageName(n) + ", which is missing or seen before");
      return std::nullopt;
    }
    auto ref = db.pager().read(n);
    format::IndexPage p = format::decodeIndexPage(*ref, db.layout());
    if (p.owner != t.tdefPage) {
      fail(pageName(n) + " names another table");
      return std::nullopt;
    }
    return p;
  };

  // Down the left edge: each node's first entry ends with its child's page.
  auto page = load(index.rootPage);
  while (page && page->type == format::kPageIndexNode) {
    uint32_t child = page->entries.empty() ? page->tail : format::be32(page->entries.front(), page->entries.front().size() - 4);
    page = load(child);
  }
  if (!page) return;

  std::vector<uint8_t> previous;
  std::set<std::pair<uint32_t, uint8_t>> named;
  size_t entries = 0;
  for (;;) {
    if (page->type != format::kPageIndexLeaf || page->level != 0) {
      fail("the leaf chain reaches a page that is not a leaf of level 0");
      return;
    }
    for (const auto& e : page->entries) {
      ++entries;
      if (e.size() < kLeafPointerSize + 1) {
        fail("an entry is too short to hold a key and a pointer");
        return;
      }
      if (!previous.empty() && !(previous < e)) fail("entries are out of order at entry " + std::to_string(entries));
      previous = e;
      std::pair<uint32_t, uint8_t> at{format::be24(e, e.size() - 4), e.back()};
      if (!t.liveRows.count(at)) {
        fail("entry " + std::to_string(entries) + " names row " + std::to_string(at.second) + " of " +
             pageName(at.first) + ", which is not a live row");
        continue;
      }
      if (!named.insert(at).second) fail("two entries name row " + std::to_string(at.second) + " of " + pageName(at.first));
      page::PageRef keep;
      auto row = rowAt(db, def, RowLocation{at.first, at.second}, keep);
      if (!row) continue;
      auto key = expectedKey(db, def, index, *row);
      if (key && !std::equal(key->begin(), key->end(), e.begin(), e.end() - 4))
        fail("entry " + std::to_string(entries) + " holds a key that is not the key of the row it names");
    }
    if (page->next == 0) break;
    page = load(page->next);
    if (!page) return;
  }
  bool ignoresNulls = (index.flags & kIndexIgnoreNulls) != 0;
  if (ignoresNulls ? entries > t.liveRows.size() : entries != t.liveRows.size())
    fail("it has " + std::to_string(entries) + " entries for " + std::to_string(t.liveRows.size()) + " live rows");
}

}  // namespace

void checkIndexes(Database& db, const CheckedTable& t, Findings& out) {
  if (!t.rowsRead) return;  // without every row, counts and pointers cannot be judged
  for (size_t i = 0; i < t.def->realIndexes.size(); ++i) {
    try {
      checkIndex(db, t, i, out);
    } catch (const Error& e) {
      out.add(FindingKind::Index, "table " + t.name + ", index " + std::to_string(i) + ": cannot be read: " + e.what());
    }
  }
}

}  // namespace jet::check
