// The integrity check: every real fixture passes it, and copies damaged in one known way
// are reported with the kind of finding that damage calls for.
#include <gtest/gtest.h>

#include <map>

#include <fstream>

#include "jet/check/integrity.h"
#include "jet/format/data_page.h"
#include "jet/format/text.h"
#include "jet/store/catalog.h"
#include "jet/store/database.h"
#include "jet/store/usage_map.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using jet::check::FindingKind;

namespace {

const char* kDamaged = "V2000/indexTestV2000.mdb";  // Jet4: user tables with rows and indexes

std::shared_ptr<jet::Database> openDb(const fs::path& p, const std::string& password = "") {
  jet::Database::Options o;
  o.password = jet::format::fromUtf8(password);
  return jet::Database::open(p, o);
}

std::string describe(const std::vector<jet::check::Finding>& findings) {
  std::string s;
  for (const auto& f : findings) s += std::string(jet::check::kindName(f.kind)) + ": " + f.text + "\n";
  return s.empty() ? "(no findings)" : s;
}

// Findings of a kind whose text mentions `what` (empty: any).
size_t countKind(const std::vector<jet::check::Finding>& findings, FindingKind kind, const std::string& what = "") {
  size_t n = 0;
  for (const auto& f : findings)
    if (f.kind == kind && f.text.find(what) != std::string::npos) ++n;
  return n;
}

std::vector<uint8_t> readPage(const fs::path& p, uint32_t page, uint32_t size) {
  std::vector<uint8_t> b(size);
  std::ifstream in(p, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(page) * size);
  in.read(reinterpret_cast<char*>(b.data()), static_cast<std::streamsize>(size));
  return b;
}

void writePage(const fs::path& p, uint32_t page, const std::vector<uint8_t>& b) {
  std::fstream out(p, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(page) * static_cast<std::streamoff>(b.size()));
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// A damaged copy of a fixture and what the undamaged file says about itself.
struct Copy {
  testsupport::TempDir dir;
  fs::path path;
  uint32_t pageSize = 0;
  uint32_t pageCount = 0;
  const jet::format::Layout* layout = nullptr;
  uint32_t tableTdef = 0;         // the first user table with rows
  std::vector<uint32_t> tablePages;  // its owned map
  uint32_t otherTdef = 0;         // another user table with rows
  std::vector<uint32_t> otherPages;

  explicit Copy(const std::string& fixture) {
    path = dir.copyIn(testsupport::fixture(fixture));
    auto db = openDb(path);
    pageSize = db->pager().pageSize();
    pageCount = db->pager().pageCount();
    layout = &db->layout();
    for (const auto* e : db->catalog().userTables()) {
      auto def = db->tableDef(e->tdefPage());
      if (def->rowCount == 0) continue;
      auto pages = jet::mapPages(*db, def->ownedMap);
      if (!tableTdef) {
        tableTdef = e->tdefPage();
        tablePages = pages;
      } else if (!otherTdef) {
        otherTdef = e->tdefPage();
        otherPages = pages;
      }
    }
  }

  std::vector<jet::check::Finding> check() {
    auto db = openDb(path);
    return jet::check::checkDatabase(*db);
  }

  // Flips a page's bit in an inline usage map stored at (holder page, row).
  void setMapBit(uint32_t holder, uint8_t row, uint32_t page, bool on) {
    auto b = readPage(path, holder, pageSize);
    auto info = jet::format::decodeDataPage(b, *layout);
    auto rec = jet::format::rowBytes(b, info, row);
    size_t at = static_cast<size_t>(rec.data() - b.data());
    ASSERT_EQ(b[at], 0) << "expected an inline map";
    uint32_t start = jet::format::le32(b, at + 1);
    ASSERT_GE(page, start);
    size_t byte = at + 5 + (page - start) / 8;
    ASSERT_LT(byte, at + rec.size());
    auto mask = static_cast<uint8_t>(1u << ((page - start) % 8));
    b[byte] = static_cast<uint8_t>(on ? (b[byte] | mask) : (b[byte] & ~mask));
    writePage(path, holder, b);
  }

  bool freeBit(uint32_t page) {
    auto b = readPage(path, 1, pageSize);
    auto info = jet::format::decodeDataPage(b, *layout);
    auto rec = jet::format::rowBytes(b, info, 0);
    uint32_t start = jet::format::le32(rec, 1);
    size_t byte = 5 + (page - start) / 8;
    return byte < rec.size() && (rec[byte] >> ((page - start) % 8) & 1u);
  }
};

}  // namespace

TEST(IntegrityCheck, EveryRealFixtureIsClean) {
  REQUIRE_FIXTURES();
  int checked = 0;
  // What Access itself left inconsistent, and tolerates: calcFieldTestV2010.accdb's Table1
  // counts 3 rows in its definition while 4 are live (AutoNumber 4 handed out).
  const std::map<std::string, std::string> known = {
      {"V2010/calcFieldTestV2010.accdb", "row-count: table Table1: the definition counts 3 rows, but 4 are live\n"}};
  for (const auto& name : testsupport::allFixtureDatabases()) {
    auto db = openDb(testsupport::fixture(name), testsupport::fixturePassword(name));
    auto findings = jet::check::checkDatabase(*db);
    auto k = known.find(name);
    EXPECT_EQ(describe(findings), k == known.end() ? "(no findings)" : k->second) << name;
    ++checked;
  }
  EXPECT_GT(checked, 30);
}

TEST(IntegrityCheck, ReportsPagesOwnedAndFreeLostOrOwnedTwice) {
  REQUIRE_FIXTURES();
  {
    Copy c(kDamaged);
    ASSERT_FALSE(c.tablePages.empty());
    uint32_t owned = c.tablePages.front();
    ASSERT_FALSE(c.freeBit(owned));
    c.setMapBit(1, 0, owned, true);  // the global free map now calls an owned page free
    auto f = c.check();
    EXPECT_EQ(countKind(f, FindingKind::PageOwnedAndFree, "page " + std::to_string(owned) + " "), 1u) << describe(f);
  }
  {
    Copy c(kDamaged);
    uint32_t freePage = 0;
    for (uint32_t p = 2; p < c.pageCount && !freePage; ++p)
      if (c.freeBit(p)) freePage = p;
    ASSERT_NE(freePage, 0u) << "the fixture has no free page to take";
    c.setMapBit(1, 0, freePage, false);  // used, yet nobody owns it
    auto f = c.check();
    EXPECT_EQ(countKind(f, FindingKind::PageLost, "page " + std::to_string(freePage) + " "), 1u) << describe(f);
  }
  {
    Copy c(kDamaged);
    ASSERT_NE(c.otherTdef, 0u);
    auto db = openDb(c.path);
    auto def = db->tableDef(c.tableTdef);
    uint32_t foreign = c.otherPages.front();
    c.setMapBit(def->ownedMap.page, def->ownedMap.row, foreign, true);  // claim the other table's page
    db.reset();
    auto f = c.check();
    EXPECT_EQ(countKind(f, FindingKind::PageOwnedTwice, "page " + std::to_string(foreign) + " "), 1u) << describe(f);
    EXPECT_EQ(countKind(f, FindingKind::TableMap, "page " + std::to_string(foreign) + ","), 1u) << describe(f);
  }
}

TEST(IntegrityCheck, ReportsADataPageMissingFromItsTablesMap) {
  REQUIRE_FIXTURES();
  Copy c(kDamaged);
  auto db = openDb(c.path);
  auto def = db->tableDef(c.tableTdef);
  uint32_t page = c.tablePages.front();
  c.setMapBit(def->ownedMap.page, def->ownedMap.row, page, false);
  db.reset();
  auto f = c.check();
  EXPECT_EQ(countKind(f, FindingKind::TableMap, "page " + std::to_string(page) + " holds rows"), 1u) << describe(f);
  EXPECT_EQ(countKind(f, FindingKind::RowCount), 1u) << describe(f);
  EXPECT_EQ(countKind(f, FindingKind::PageLost, "page " + std::to_string(page) + " "), 0u)
      << "the page still names its table; it is the map that is wrong\n" << describe(f);
}

TEST(IntegrityCheck, ReportsAWrongRowCount) {
  REQUIRE_FIXTURES();
  Copy c(kDamaged);
  auto b = readPage(c.path, c.tableTdef, c.pageSize);
  uint32_t count = jet::format::le32(b, c.layout->tdefRowCount);
  jet::format::put32(b, c.layout->tdefRowCount, count + 1);
  writePage(c.path, c.tableTdef, b);
  auto f = c.check();
  EXPECT_EQ(countKind(f, FindingKind::RowCount, std::to_string(count + 1) + " rows, but " + std::to_string(count)), 1u)
      << describe(f);
  EXPECT_EQ(f.size(), 1u) << describe(f);
}

TEST(IntegrityCheck, ReportsARowThatCannotBeDecoded) {
  REQUIRE_FIXTURES();
  Copy c(kDamaged);
  uint32_t page = c.tablePages.front();
  auto b = readPage(c.path, page, c.pageSize);
  auto info = jet::format::decodeDataPage(b, *c.layout);
  size_t slot = 0;
  while (slot < info.slots.size() && info.slots[slot].deleted) ++slot;
  ASSERT_LT(slot, info.slots.size());
  // A column count far beyond the row's bytes: its null mask cannot lie inside the row.
  jet::format::put16(b, info.slots[slot].start, 0xFFFF);
  writePage(c.path, page, b);
  auto f = c.check();
  EXPECT_GE(countKind(f, FindingKind::BadRow), 1u) << describe(f);
}

TEST(IntegrityCheck, ReportsIndexEntriesOutOfOrder) {
  REQUIRE_FIXTURES();
  Copy c(kDamaged);
  // The catalog's "Id" index: one Long column, so every entry on a leaf has the same size.
  auto db = openDb(c.path);
  auto catalog = db->tableDef(2);
  uint32_t root = 0;
  for (const auto& ix : catalog->realIndexes)
    if (ix.columns.size() == 1 && catalog->columns.front().id == ix.columns.front().columnId) root = ix.rootPage;
  db.reset();
  ASSERT_NE(root, 0u);
  auto b = readPage(c.path, root, c.pageSize);
  ASSERT_EQ(b[0], 0x04) << "expected the root to be a leaf";
  // Entry ends, from the entry-end bitmap.
  std::vector<size_t> ends;
  for (size_t bit = 0; bit < (c.layout->idxFirstEntry - c.layout->idxBitmap) * 8; ++bit)
    if (b[c.layout->idxBitmap + bit / 8] >> (bit % 8) & 1u) ends.push_back(c.layout->idxFirstEntry + bit);
  ASSERT_GE(ends.size(), 3u);
  size_t a = ends[0], m = ends[1], z = ends[2];  // entries 1 and 2 span [a, m) and [m, z)
  ASSERT_EQ(m - a, z - m);
  std::vector<uint8_t> first(b.begin() + static_cast<std::ptrdiff_t>(a), b.begin() + static_cast<std::ptrdiff_t>(m));
  std::copy(b.begin() + static_cast<std::ptrdiff_t>(m), b.begin() + static_cast<std::ptrdiff_t>(z),
            b.begin() + static_cast<std::ptrdiff_t>(a));
  std::copy(first.begin(), first.end(), b.begin() + static_cast<std::ptrdiff_t>(a + first.size()));
  writePage(c.path, root, b);
  auto f = c.check();
  EXPECT_GE(countKind(f, FindingKind::Index, "out of order"), 1u) << describe(f);
}

TEST(IntegrityCheck, ReportsAKeyThatIsNotTheKeyOfItsRow) {
  REQUIRE_FIXTURES();
  Copy c(kDamaged);
  auto db = openDb(c.path);
  auto catalog = db->tableDef(2);
  uint32_t root = 0;
  for (const auto& ix : catalog->realIndexes)
    if (ix.columns.size() == 1 && catalog->columns.front().id == ix.columns.front().columnId) root = ix.rootPage;
  db.reset();
  auto b = readPage(c.path, root, c.pageSize);
  ASSERT_EQ(b[0], 0x04);
  size_t lastEnd = 0;
  for (size_t bit = 0; bit < (c.layout->idxFirstEntry - c.layout->idxBitmap) * 8; ++bit)
    if (b[c.layout->idxBitmap + bit / 8] >> (bit % 8) & 1u) lastEnd = c.layout->idxFirstEntry + bit;
  // The lowest key byte of the last (largest) entry, just before its 4-byte pointer: raising
  // it keeps the order but no longer matches the row's Id.
  size_t keyByte = lastEnd - 5;
  ASSERT_LT(b[keyByte], 0xFF);
  ++b[keyByte];
  writePage(c.path, root, b);
  auto f = c.check();
  EXPECT_EQ(countKind(f, FindingKind::Index, "not the key of the row"), 1u) << describe(f);
  EXPECT_EQ(countKind(f, FindingKind::Index, "out of order"), 0u) << describe(f);
}
