#include "jet/store/new_database.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ctime>
#include <set>
#include <stdexcept>

#include "jet/error.h"
#include "jet/format/data_page_build.h"
#include "jet/format/header.h"
#include "jet/format/index_page.h"
#include "jet/format/row_encode.h"
#include "jet/format/sid_mask.h"
#include "jet/format/table_def_encode.h"
#include "jet/format/index_key.h"
#include "jet/format/text_key.h"
#include "jet/io/file.h"
#include "jet/store/system_tables.h"

namespace jet {

namespace {

using format::ByteSpan;
using format::RowPointer;
namespace st = systables;

constexpr uint16_t kCodePage = 1252;
constexpr uint16_t kLangId = 0x0409;
constexpr uint32_t kGlobalMapPage = 1;
constexpr uint32_t kFirstTableDefPage = 2;  // the header names the engine tables at 2-5
// The engine writes this into every logical index that is not a foreign key (both
// cascade bytes); what it means is not known.
constexpr uint8_t kNoRelationshipRule = 4;

// Header fields (Jet4 and later; Jet3 files are not created).
constexpr size_t kSignatureAt = 4;
constexpr size_t kVersionAt = 0x14;
constexpr size_t kMaskStart = 0x18;
constexpr uint8_t kHeaderConstant[8] = {0x00, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00};  // meaning unknown
constexpr size_t kSystemTableDefsAt = 0x20;
constexpr size_t kCodePageAt = 0x3C;
constexpr size_t kPasswordAt = 0x42;
constexpr size_t kUnknownAt = 0x6A;
constexpr size_t kCollationAt = 0x6E;
constexpr size_t kCreationDateAt = 0x72;
constexpr size_t kEngineTagAt = 0x98;  // past the masked area: LE32 then the engine's "4.0"
constexpr uint32_t kEngineTagNumber = 0x654;
constexpr char kEngineTagText[4] = {'4', '.', '0', '\0'};
constexpr size_t kCommitTableAt = 0xE00;
constexpr size_t kCommitEntries = 256;
constexpr uint8_t kCommitIdle[2] = {0x00, 0x01};

std::vector<uint8_t> headerPage(const st::VersionTraits& t, const format::Layout& L, double date) {
  std::vector<uint8_t> p(L.pageSize, 0);
  std::span<uint8_t> b(p);
  p[1] = 0x01;
  const char* signature = t.ace ? "Standard ACE DB" : "Standard Jet DB";
  std::memcpy(p.data() + kSignatureAt, signature, std::strlen(signature) + 1);
  p[kVersionAt] = static_cast<uint8_t>(t.version);
  p[kVersionAt + 1] = t.byte15;
  std::copy(std::begin(kHeaderConstant), std::end(kHeaderConstant), p.begin() + kMaskStart);
  for (uint32_t i = 0; i < 4; ++i) format::put32(b, kSystemTableDefsAt + 4 * i, kFirstTableDefPage + i);
  format::put16(b, kCodePageAt, kCodePage);
  // No password: the field holds only its date mask.
  auto dateMask = format::passwordDateMask(date);
  for (size_t i = 0; i < L.passwordSize; ++i) p[kPasswordAt + i] = dateMask[i % 4];
  format::put32(b, kUnknownAt, t.headerUnknown);
  format::put16(b, kCollationAt, kLangId);
  p[kCollationAt + 3] = t.collationVersion;
  uint64_t bits;
  std::memcpy(&bits, &date, sizeof bits);
  format::put64(b, kCreationDateAt, bits);
  auto mask = format::headerMask(L.headerMaskedSize);
  for (size_t i = 0; i < mask.size(); ++i) p[kMaskStart + i] ^= mask[i];
  format::put32(b, kEngineTagAt, kEngineTagNumber);
  std::memcpy(p.data() + kEngineTagAt + 4, kEngineTagText, sizeof kEngineTagText);
  for (size_t i = 0; i < kCommitEntries; ++i) std::memcpy(p.data() + kCommitTableAt + 2 * i, kCommitIdle, 2);
  return p;
}

// An inline usage-map record (kind 0, start page 0) with the bits of `pages` set.
std::vector<uint8_t> inlineMap(const format::Layout& L, const std::vector<uint32_t>& pages) {
  std::vector<uint8_t> r(L.inlineMapSize, 0);
  for (uint32_t n : pages) {
    if (5 + n / 8 >= r.size()) throw std::logic_error("a new file outgrew its inline maps");
    r[5 + n / 8] = static_cast<uint8_t>(r[5 + n / 8] | (1u << (n % 8)));
  }
  return r;
}

std::u16string folded(std::u16string_view s) {
  std::u16string out(s);
  for (auto& c : out)
    if (c < 0x80) c = static_cast<char16_t>(std::tolower(static_cast<int>(c)));
  return out;
}

// One table of the new file: where its pages go and what it holds.
struct Planned {
  const st::SystemTable* source = nullptr;
  uint32_t tdefPage = 0;
  uint32_t holderPage = 0;
  uint8_t nextHolderRow = 0;
  std::vector<uint32_t> indexRoots;
  uint32_t dataPage = 0;  // 0: the table gets no rows
  format::TableDef def;
  std::vector<std::vector<Value>> rows;
};

// The definition of a system table, without maps or counts. Descriptors and logical-index blocks
// are stored in name order (as the engine stores them), fields in id order.
format::TableDef definitionOf(const st::SystemTable& s, format::Collation collation) {
  format::TableDef d;
  d.tableType = s.tableType;
  d.autoIncrement = 1;
  uint16_t fixedAt = 0, variables = 0;
  for (size_t i = 0; i < s.columns.size(); ++i) {
    const auto& c = s.columns[i];
    format::ColumnDef cd;
    cd.name = std::u16string(c.name);
    cd.rawType = static_cast<uint8_t>(c.type);
    cd.id = static_cast<uint16_t>(i);
    cd.flags = c.flags;
    cd.extraFlags = c.extraFlags;
    cd.length = c.length;
    cd.collation = collation;
    if (c.type == ColumnType::Numeric) {
      cd.collation.langId = 0;  // these bytes hold precision and scale instead
      cd.precision = c.precision;
    }
    if (cd.fixed()) {
      // Fixed columns record how many variable columns precede them; Yes/No takes no bytes.
      cd.varSlot = variables;
      if (c.type != ColumnType::Boolean) {
        cd.fixedOffset = fixedAt;
        fixedAt = static_cast<uint16_t>(fixedAt + c.length);
      }
    } else {
      cd.varSlot = variables++;
    }
    d.columns.push_back(cd);
  }
  std::vector<size_t> order(d.columns.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return folded(d.columns[a].name) < folded(d.columns[b].name); });
  for (size_t k = 0; k < order.size(); ++k) d.columns[order[k]].descriptorIndex = static_cast<uint16_t>(k);
  d.nextColumnId = static_cast<uint16_t>(d.columns.size());
  d.columnCount = d.nextColumnId;
  d.varColumnCount = variables;

  for (size_t i = 0; i < s.indexes.size(); ++i) {
    format::RealIndexDef ri;
    for (uint16_t col : s.indexes[i].columns) ri.columns.push_back({col, true});
    ri.flags = s.indexes[i].flags;
    d.realIndexes.push_back(ri);
    format::LogicalIndexDef li;
    li.name = std::u16string(s.indexes[i].name);
    li.number = static_cast<uint32_t>(i);
    li.realIndex = static_cast<uint32_t>(i);
    li.cascadeUpdate = kNoRelationshipRule;
    li.cascadeDelete = kNoRelationshipRule;
    li.kind = s.indexes[i].kind;
    d.logicalIndexes.push_back(li);
  }
  std::sort(d.logicalIndexes.begin(), d.logicalIndexes.end(),
            [](const auto& a, const auto& b) { return folded(a.name) < folded(b.name); });
  d.logicalIndexCount = static_cast<uint32_t>(d.logicalIndexes.size());
  d.realIndexCount = static_cast<uint32_t>(d.realIndexes.size());
  d.hasLongValueMapList = true;
  return d;
}

// Holder rows in the engine's order: owned, free, two per Memo/OLE column, one per index.
void assignMaps(Planned& t) {
  auto next = [&] { return RowPointer{t.holderPage, t.nextHolderRow++}; };
  t.def.ownedMap = next();
  t.def.freeMap = next();
  for (const auto& c : t.def.columns)
    if (c.longValue()) t.def.longValueMaps.push_back({c.id, next(), next()});
  std::sort(t.def.longValueMaps.begin(), t.def.longValueMaps.end(), [&](const auto& a, const auto& b) {
    return t.def.columns[a.columnId].descriptorIndex < t.def.columns[b.columnId].descriptorIndex;
  });
  for (size_t i = 0; i < t.def.realIndexes.size(); ++i) {
    t.def.realIndexes[i].map = next();
    t.def.realIndexes[i].rootPage = t.indexRoots[i];
  }
}

// The holder records of a table, in the order assignMaps handed out the rows.
std::vector<std::vector<uint8_t>> holderRecords(const Planned& t, const format::Layout& L) {
  std::vector<uint32_t> data;
  if (t.dataPage != 0) data.push_back(t.dataPage);
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> recs;
  recs.push_back({t.def.ownedMap.row, inlineMap(L, data)});
  recs.push_back({t.def.freeMap.row, inlineMap(L, data)});
  for (const auto& lv : t.def.longValueMaps) {
    recs.push_back({lv.owned.row, inlineMap(L, {})});
    recs.push_back({lv.free.row, inlineMap(L, {})});
  }
  for (const auto& ri : t.def.realIndexes) recs.push_back({ri.map.row, inlineMap(L, {ri.rootPage})});
  std::sort(recs.begin(), recs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::vector<uint8_t>> out;
  for (auto& r : recs) out.push_back(std::move(r.second));
  return out;
}


void insertAll(std::vector<uint8_t>& page, const std::vector<std::vector<uint8_t>>& rows, const format::Layout& L) {
  for (const auto& r : rows)
    if (!format::insertRow(page, r, L)) throw std::logic_error("a new file's rows do not fit their page");
}

std::vector<format::RowValue> rowValues(const format::TableDef& def, const std::vector<Value>& row,
                                        const format::Layout& L) {
  std::vector<format::RowValue> out;
  for (size_t i = 0; i < def.columns.size(); ++i) {
    const auto& c = def.columns[i];
    format::RowValue v;
    if (c.type() == ColumnType::Boolean) {
      v.present = std::get<bool>(row[i]);
    } else if (!isNull(row[i])) {
      v.present = true;
      v.bytes = format::encodeValue(c, row[i], L, kCodePage);
    }
    out.push_back(std::move(v));
  }
  return out;
}

// Now as an OLE date: days since 1899-12-30, local time as Access records it.
double oleDateNow() {
  constexpr double kUnixEpochOleDays = 25569.0;
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  // timegm of the local broken-down time gives local seconds since the epoch.
  return kUnixEpochOleDays + static_cast<double>(timegm(&local)) / 86400.0;
}

}  // namespace

std::vector<std::vector<uint8_t>> newDatabasePages(format::FileVersion version, double creationDate) {
  const st::VersionTraits* traits = st::versionTraits(version);
  if (!traits) throw Error(ErrorKind::Unsupported, "New databases can be created as Jet4 (.mdb) or ACE (.accdb) only.");
  const format::Layout& L = format::layoutFor(version);
  const format::Collation collation{kLangId, 0, traits->collationVersion};
  std::vector<uint8_t> page0 = headerPage(*traits, L, creationDate);
  const format::Header header = format::decodeHeader(page0);  // the SID mask key comes from it
  auto sortOrder = format::sortOrderFor(false, kLangId, traits->collationVersion);
  if (!sortOrder) throw std::logic_error("no text-key codes for the new file's collation");

  // Page plan: the engine tables' definitions at 2-5 share one map holder, then their index
  // roots and the two data pages; each further table gets its definition, its own holder
  // and its index roots.
  std::vector<Planned> tables;
  auto plan = [&](const st::SystemTable& s) {
    tables.emplace_back();
    tables.back().source = &s;
  };
  for (const auto& s : st::engineTables()) plan(s);
  size_t engineCount = tables.size();
  if (traits->ace)
    for (const auto& s : st::complexTables()) plan(s);
  uint32_t next = kFirstTableDefPage;
  for (size_t i = 0; i < engineCount; ++i) tables[i].tdefPage = next++;
  uint32_t sharedHolder = next++;
  for (size_t i = 0; i < engineCount; ++i) {
    tables[i].holderPage = sharedHolder;
    for (size_t k = 0; k < tables[i].source->indexes.size(); ++k) tables[i].indexRoots.push_back(next++);
  }
  Planned& objects = tables[0];
  Planned& aces = tables[1];
  objects.dataPage = next++;
  aces.dataPage = next++;
  for (size_t i = engineCount; i < tables.size(); ++i) {
    tables[i].tdefPage = next++;
    tables[i].holderPage = next++;
    for (size_t k = 0; k < tables[i].source->indexes.size(); ++k) tables[i].indexRoots.push_back(next++);
  }
  const uint32_t pageCount = next;
  uint8_t sharedRows = 0;
  for (auto& t : tables) {
    t.def = definitionOf(*t.source, collation);
    if (t.holderPage == sharedHolder) t.nextHolderRow = sharedRows;
    assignMaps(t);
    if (t.holderPage == sharedHolder) sharedRows = t.nextHolderRow;
  }

  // Catalog rows: the containers and the database object, then every table.
  auto sid = [&](st::Sid s) { return Value(format::applySidMask(header, st::sidBytes(s))); };
  const Value now = DateTime{creationDate};
  auto catalogRow = [&](int32_t id, int32_t parent, std::u16string_view name, int16_t type, uint32_t flags,
                        Value owner) {
    std::vector<Value> r(objects.def.columns.size());
    r[0] = id;
    r[1] = parent;
    r[2] = std::u16string(name);
    r[3] = type;
    r[4] = now;
    r[5] = now;
    r[6] = std::move(owner);
    r[7] = static_cast<int32_t>(flags);
    objects.rows.push_back(std::move(r));
  };
  for (const auto& o : st::containerObjects()) catalogRow(o.id, o.parentId, o.name, o.type, o.flags, sid(o.owner));
  for (const auto& t : tables)
    catalogRow(static_cast<int32_t>(t.tdefPage), kTablesContainerId, t.source->name, kObjLocalTable, t.source->catalogFlags,
               t.source->hasOwner ? sid(st::Sid::Engine) : Value{});
  std::vector<st::AceRow> aceRows = st::engineAces();
  for (size_t i = engineCount; i < tables.size(); ++i)
    for (const auto& a : st::tableAces(static_cast<int32_t>(tables[i].tdefPage))) aceRows.push_back(a);
  for (const auto& a : aceRows)
    aces.rows.push_back({Value(a.objectId), sid(a.sid), Value(static_cast<int32_t>(a.acm)), Value(a.inheritable)});

  std::vector<std::vector<uint8_t>> pages(pageCount);
  pages[0] = std::move(page0);

  // Data pages and index pages.
  for (auto& t : tables) {
    std::vector<RowPointer> at;
    if (t.dataPage != 0) {
      std::vector<uint8_t> page = format::newDataPage(t.tdefPage, L);
      for (const auto& r : t.rows) {
        auto slot = format::insertRow(page, format::encodeRow(t.def, rowValues(t.def, r, L), L), L);
        if (!slot) throw std::logic_error("a new file's catalog does not fit its page");
        at.push_back({t.dataPage, static_cast<uint8_t>(*slot)});
      }
      pages[t.dataPage] = std::move(page);
    }
    t.def.rowCount = static_cast<uint32_t>(t.rows.size());
    for (size_t k = 0; k < t.def.realIndexes.size(); ++k) {
      auto& ri = t.def.realIndexes[k];
      format::IndexPage leaf;
      leaf.owner = t.tdefPage;
      std::set<std::vector<uint8_t>> distinct;
      for (size_t r = 0; r < t.rows.size(); ++r) {
        auto valueOf = [&](const format::ColumnDef& c) -> Value { return t.rows[r][c.id]; };
        auto key = format::indexKeyOf(t.def, ri, valueOf, L, header.codePage);
        distinct.insert(key);
        leaf.entries.push_back(format::indexEntry(key, at[r]));
      }
      std::sort(leaf.entries.begin(), leaf.entries.end());
      ri.uniqueCount = static_cast<uint32_t>(distinct.size());
      pages[ri.rootPage] = format::encodeIndexPage(leaf, L);
    }
  }

  // Definitions and map holders.
  std::vector<std::vector<uint8_t>> sharedRecords;
  for (auto& t : tables) {
    auto bytes = format::encodeTableDef(t.def, L, kCodePage);
    if (format::tableDefPageCount(bytes.size(), L) != 1) throw std::logic_error("a system table needs one page");
    pages[t.tdefPage] = format::layOutTableDef(bytes, L, {t.tdefPage})[0];
    auto records = holderRecords(t, L);
    if (t.holderPage == sharedHolder) {
      sharedRecords.insert(sharedRecords.end(), records.begin(), records.end());
    } else {
      pages[t.holderPage] = format::newDataPage(0, L);
      insertAll(pages[t.holderPage], records, L);
    }
  }
  pages[sharedHolder] = format::newDataPage(0, L);
  insertAll(pages[sharedHolder], sharedRecords, L);

  // The global free map: every page of the file in use, every page past its end free;
  // its second record is all zeros in every file the engine makes.
  std::vector<uint32_t> beyond;
  for (uint32_t n = pageCount; n < (L.inlineMapSize - 5) * 8; ++n) beyond.push_back(n);
  pages[kGlobalMapPage] = format::newDataPage(kGlobalMapPage, L);
  insertAll(pages[kGlobalMapPage], {inlineMap(L, beyond), std::vector<uint8_t>(L.inlineMapSize, 0)}, L);
  return pages;
}

void createDatabase(const std::filesystem::path& path, format::FileVersion version) {
  // Built in memory first, so that a refused version leaves no file behind.
  auto pages = newDatabasePages(version, oleDateNow());
  io::File file = io::File::create(path);  // refuses an existing path
  try {
    uint64_t offset = 0;
    for (const auto& p : pages) {
      file.writeAt(offset, p);
      offset += p.size();
    }
    file.sync();
  } catch (...) {
    file = io::File();
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    throw;
  }
}

std::optional<format::FileVersion> versionForExtension(const std::filesystem::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".mdb") return format::FileVersion::Jet4;
  if (ext == ".accdb") return format::FileVersion::Ace14;
  return std::nullopt;
}

}  // namespace jet
