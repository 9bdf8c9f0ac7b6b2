// The index writer: entries removed and put back in another order give the same index (and
// a database the integrity check passes); thousands of synthetic entries split leaves and
// the root into a tree whose structure we verify page by page, before and after reopening;
// a new table's primary key, written in one pass as the table fills, is such a tree too.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>

#include "jet/check/integrity.h"
#include "jet/format/index_key.h"
#include "jet/format/index_page.h"
#include "jet/store/database.h"
#include "jet/store/index_writer.h"
#include "jet/store/new_database.h"
#include "jet/store/row_inserter.h"
#include "jet/store/table_create.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace {

using jet::format::IndexPage;
using Entry = std::vector<uint8_t>;

IndexPage load(jet::Database& db, uint32_t n) { return jet::format::decodeIndexPage(*db.pager().read(n), db.layout()); }

// Our own walk: checks every node entry against its child's subtree and levels, returns
// the leaves' entries in tree order and the leaves in that order.
Entry walk(jet::Database& db, uint32_t n, int level, std::vector<Entry>& out, std::vector<uint32_t>& leaves) {
  IndexPage p = load(db, n);
  if (p.type == jet::format::kPageIndexLeaf) {
    EXPECT_EQ(p.level, 0) << "leaf " << n;
    if (level >= 0) {
      EXPECT_EQ(level, 0) << "leaf " << n;
    }
    out.insert(out.end(), p.entries.begin(), p.entries.end());
    leaves.push_back(n);
    return p.entries.empty() ? Entry{} : p.entries.back();
  }
  EXPECT_EQ(p.type, jet::format::kPageIndexNode);
  if (level >= 0) {
    EXPECT_EQ(p.level, level) << "node " << n;
  }
  for (const auto& e : p.entries) {
    uint32_t child = jet::format::be32(e, e.size() - 4);
    Entry big = walk(db, child, p.level - 1, out, leaves);
    EXPECT_EQ(big, Entry(e.begin(), e.end() - 4)) << "node " << n << " entry for child " << child;
  }
  EXPECT_NE(p.tail, 0u);
  return walk(db, p.tail, p.level - 1, out, leaves);
}

// Verifies the whole tree; returns the entries in order.
std::vector<Entry> verifiedEntries(jet::Database& db, uint32_t root) {
  std::vector<Entry> inTree;
  std::vector<uint32_t> leaves;
  walk(db, root, -1, inTree, leaves);
  EXPECT_TRUE(std::is_sorted(inTree.begin(), inTree.end()));
  EXPECT_EQ(std::adjacent_find(inTree.begin(), inTree.end()), inTree.end());
  // The leaf chain visits the same leaves, linked both ways.
  for (size_t i = 0; i < leaves.size(); ++i) {
    IndexPage p = load(db, leaves[i]);
    EXPECT_EQ(p.prev, i == 0 ? 0u : leaves[i - 1]) << "leaf " << leaves[i];
    EXPECT_EQ(p.next, i + 1 == leaves.size() ? 0u : leaves[i + 1]) << "leaf " << leaves[i];
  }
  return inTree;
}

std::filesystem::path writableFixture(testsupport::TempDir& dir, const char* name = "V2000/indexTestV2000.mdb") {
  return dir.copyIn(testsupport::fixture(name));
}

// A Jet4 file and an Access 97 one (2 KB index pages, a one-byte prefix length, General 97
// text keys in the catalog's ParentId+Name index).
const char* const kIndexedFiles[] = {"V2000/indexTestV2000.mdb", "V1997/testIndexCodesV1997.mdb"};

constexpr uint32_t kObjectsTdef = 2;  // MSysObjects

// The MSysObjects index on the Long Id alone.
size_t idIndex(jet::Database& db) {
  auto def = db.tableDef(kObjectsTdef);
  for (size_t i = 0; i < def->realIndexes.size(); ++i) {
    const auto& cols = def->realIndexes[i].columns;
    if (cols.size() != 1) continue;
    for (const auto& c : def->columns)
      if (c.id == cols[0].columnId && c.type() == jet::ColumnType::Long) return i;
  }
  ADD_FAILURE() << "no Id index";
  return 0;
}

TEST(IndexWriter, RemovingAndReinsertingEveryEntryGivesTheSameIndex) {
  REQUIRE_FIXTURES();
  for (const char* name : kIndexedFiles) {
    SCOPED_TRACE(name);
    testsupport::TempDir dir;
    auto path = writableFixture(dir, name);
    std::vector<std::vector<Entry>> before;
    {
      auto db = jet::Database::open(path, {});
      auto def = db->tableDef(kObjectsTdef);
      for (size_t i = 0; i < def->realIndexes.size(); ++i) before.push_back(verifiedEntries(*db, def->realIndexes[i].rootPage));
      std::mt19937 random(7);
      db->writeStatement(true, [&] {
        for (size_t i = 0; i < before.size(); ++i) {
          for (const auto& e : before[i]) jet::removeIndexEntry(*db, kObjectsTdef, i, e);
          EXPECT_TRUE(load(*db, def->realIndexes[i].rootPage).entries.empty());
          auto shuffled = before[i];
          std::shuffle(shuffled.begin(), shuffled.end(), random);
          for (const auto& e : shuffled) jet::insertIndexEntry(*db, kObjectsTdef, i, e);
          EXPECT_THROW(jet::insertIndexEntry(*db, kObjectsTdef, i, shuffled.front()), jet::Error);
        }
      });
    }
    auto db = jet::Database::open(path, {});
    auto def = db->tableDef(kObjectsTdef);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(verifiedEntries(*db, def->realIndexes[i].rootPage), before[i]);
    auto findings = jet::check::checkDatabase(*db);
    EXPECT_TRUE(findings.empty()) << findings.size() << " findings";
  }
}

TEST(IndexWriter, ThousandsOfEntriesSplitLeavesAndTheRoot) {
  REQUIRE_FIXTURES();
  for (const char* name : kIndexedFiles) {
    SCOPED_TRACE(name);
    testsupport::TempDir dir;
    auto path = writableFixture(dir, name);
    std::vector<Entry> expected;
    uint32_t root = 0;
    size_t index = 0;
    const size_t count = 6000;
    {
      auto db = jet::Database::open(path, {});
      index = idIndex(*db);
      root = db->tableDef(kObjectsTdef)->realIndexes[index].rootPage;
      expected = verifiedEntries(*db, root);
      std::vector<Entry> added;
      for (size_t k = 0; k < count; ++k) {
        // Ids in a scattered order so that splits happen everywhere (beside the catalog's
        // own, which the index being unique keeps out of the way), pointers made up.
        int32_t id = static_cast<int32_t>((k * 7919) % count) + 0x20000000;
        jet::format::RowPointer at{static_cast<uint32_t>(0x100000 + k / 200), static_cast<uint8_t>(k % 200)};
        added.push_back(jet::format::indexEntry({jet::format::longKey(id, false)}, at));
      }
      // A run of ascending largest keys exercises the start-a-new-right-page split too.
      for (size_t k = 0; k < 1000; ++k)
        added.push_back(jet::format::indexEntry({jet::format::longKey(0x40000000 + static_cast<int32_t>(k), false)},
                                                jet::format::RowPointer{0x200000, 1}));
      uint32_t pagesBefore = db->pager().pageCount();
      db->writeStatement(true, [&] {
        for (const auto& e : added) jet::insertIndexEntry(*db, kObjectsTdef, index, e);
      });
      expected.insert(expected.end(), added.begin(), added.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(verifiedEntries(*db, root), expected);
      IndexPage top = load(*db, root);
      EXPECT_EQ(top.type, jet::format::kPageIndexNode);
      EXPECT_GE(top.level, 1);
      EXPECT_GT(db->pager().pageCount(), pagesBefore);
    }
    auto db = jet::Database::open(path, {});
    EXPECT_EQ(db->tableDef(kObjectsTdef)->realIndexes[index].rootPage, root);
    EXPECT_EQ(verifiedEntries(*db, root), expected);
  }
}

std::vector<jet::NewColumn> keyedColumns() {
  jet::NewColumn id;
  id.name = u"ID";
  id.type = jet::ColumnType::Long;
  id.autoNumber = true;
  id.primaryKey = true;
  jet::NewColumn name;
  name.name = u"Name";
  name.type = jet::ColumnType::Text;
  name.length = 100;
  return {id, name};
}

// A table made with a primary key and filled from new gets its index in one pass: a tree
// of several levels (Access 97's small pages give three) that the per-entry writer then
// keeps growing, counted as Access counts, clean in the integrity check. A key the index
// already holds is refused, on either path, and takes its whole statement back.
TEST(IndexWriter, ANewTablesPrimaryKeyIsWrittenInOnePassAndKeepsGrowing) {
  const std::pair<jet::format::FileVersion, size_t> cases[] = {
      {jet::format::FileVersion::Jet3, 60000}, {jet::format::FileVersion::Jet4, 3000}, {jet::format::FileVersion::Ace14, 3000}};
  for (auto [version, rows] : cases) {
    SCOPED_TRACE(jet::format::versionName(version));
    testsupport::TempDir dir;
    std::filesystem::path path;
    if (version == jet::format::FileVersion::Jet3) {
      // The engine makes no Access 97 files; a copy of Access's own takes the new table.
      if (!testsupport::fixturesDir()) {
        std::cout << "../shared/fixtures is absent: skipping the Access 97 case\n";
        continue;
      }
      path = writableFixture(dir, "V1997/test.mdb");
    } else {
      path = dir.path() / (version == jet::format::FileVersion::Ace14 ? "keyed.accdb" : "keyed.mdb");
      jet::createDatabase(path, version);
    }
    uint32_t tdef = 0;
    auto fill = [&](jet::Database& db, size_t count, int32_t firstId) {
      db.writeStatement(false, [&] {
        jet::RowInserter in(db, tdef);
        // Ids given out of order, so that the one-pass writer has to sort.
        for (size_t k = 0; k < count; ++k)
          in.insert({firstId + static_cast<int32_t>((k * 7919) % count), u"row " + std::u16string(1, static_cast<char16_t>(u'a' + k % 26))});
        in.finish();
      });
    };
    {
      auto db = jet::Database::open(path, {u"", true});
      db->writeStatement(true, [&] { tdef = jet::createTable(*db, u"Keyed", keyedColumns()); });
      EXPECT_TRUE(jet::indexIsEmpty(*db, tdef, 0));
      fill(*db, rows, 1);
      auto def = db->tableDef(tdef);
      ASSERT_EQ(def->realIndexes.size(), 1u);
      ASSERT_EQ(def->logicalIndexes.size(), 1u);
      EXPECT_EQ(def->realIndexes[0].flags, db->layout().primaryKeyIndexFlags);
      EXPECT_EQ(def->logicalIndexes[0].name, u"PrimaryKey");
      EXPECT_EQ(def->logicalIndexes[0].kind, 1);
      uint32_t root = def->realIndexes[0].rootPage;
      EXPECT_EQ(verifiedEntries(*db, root).size(), rows);
      EXPECT_GE(load(*db, root).level, version == jet::format::FileVersion::Jet3 ? 2 : 1);
      fill(*db, 500, static_cast<int32_t>(rows) + 1);
    }
    auto db = jet::Database::open(path, {u"", true});
    auto def = db->tableDef(tdef);
    auto entries = verifiedEntries(*db, def->realIndexes[0].rootPage);
    EXPECT_EQ(entries.size(), rows + 500);
    EXPECT_EQ(def->realIndexes[0].uniqueCount, rows + 500);
    auto findings = jet::check::checkDatabase(*db);
    EXPECT_TRUE(findings.empty()) << findings.size() << " findings, the first: " << (findings.empty() ? "" : findings[0].text);

    // A key the index holds, added to the grown tree one entry at a time, is refused too.
    EXPECT_THROW(db->writeStatement(false, [&] {
      jet::RowInserter in(*db, tdef);
      in.insert({static_cast<int32_t>(rows / 2), u"again"});
      in.finish();
    }), jet::Error);
    EXPECT_EQ(db->tableDef(tdef)->rowCount, rows + 500);
    EXPECT_EQ(verifiedEntries(*db, def->realIndexes[0].rootPage), entries);

    EXPECT_THROW(db->writeStatement(true, [&] {
      uint32_t twice = jet::createTable(*db, u"Twice", keyedColumns());
      jet::RowInserter in(*db, twice);
      in.insert({int32_t{5}, u"first"});
      in.insert({int32_t{5}, u"second"});
      in.finish();
    }), jet::Error);
    EXPECT_EQ(db->catalog().findTable(u"Twice"), nullptr);
  }
}

TEST(IndexWriter, UniqueCountGrowsByOne) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto path = writableFixture(dir);
  uint32_t was = 0;
  {
    auto db = jet::Database::open(path, {});
    was = db->tableDef(kObjectsTdef)->realIndexes[0].uniqueCount;
    db->writeStatement(true, [&] { jet::bumpIndexUniqueCount(*db, kObjectsTdef, 0); });
  }
  auto db = jet::Database::open(path, {});
  EXPECT_EQ(db->tableDef(kObjectsTdef)->realIndexes[0].uniqueCount, was + 1);
}

}  // namespace
