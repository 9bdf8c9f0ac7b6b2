// The global free map survives allocation and release on real files: a reused page's bit
// is cleared, the file grows only when no page can be reused, a map too short for the file
// grows (moving page 1's other row intact), and a rolled-back statement restores the map.
#include <gtest/gtest.h>

#include "jet/error.h"
#include "jet/format/data_page.h"
#include "jet/store/database.h"
#include "jet/store/free_map.h"
#include "support/fixtures.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using namespace jet;

namespace {

std::shared_ptr<Database> open(const fs::path& p, bool writable) {
  return Database::open(p, {.password = u"", .writable = writable});
}

// Pages the map calls free that can be handed out again (type 00, 08 or 09).
std::vector<uint32_t> reusable(Database& db) {
  std::vector<uint32_t> out;
  for (uint32_t n = 2; n < db.pager().pageCount(); ++n) {
    uint8_t t = (*db.pager().read(n))[0];
    if (freemap::isFree(db, n) && (t == 0 || t == 8 || t == 9)) out.push_back(n);
  }
  return out;
}

}  // namespace

TEST(FreeMap, AllocateAndFreeRoundTripOnRealFiles) {
  REQUIRE_FIXTURES();
  for (const char* name : {"V1997/test.mdb", "V2003/empty.mdb", "V2010/empty.accdb", "V2016/bigint.accdb",
                           "V2010/complexDataTestV2010.accdb", "templates/empty2019.accdb"}) {
    SCOPED_TRACE(name);
    testsupport::TempDir dir;
    auto path = dir.copyIn(testsupport::fixture(name));
    uint32_t page = 0, countBefore = 0;
    std::vector<uint32_t> free;
    {
      auto db = open(path, true);
      countBefore = db->pager().pageCount();
      free = reusable(*db);
      page = freemap::allocatePage(*db);
      EXPECT_FALSE(freemap::isFree(*db, page));
      if (free.empty()) {
        EXPECT_EQ(page, countBefore);
        EXPECT_EQ(db->pager().pageCount(), countBefore + 1);
      } else {
        EXPECT_EQ(page, free.front());  // the lowest reusable page
        EXPECT_EQ(db->pager().pageCount(), countBefore);
      }
      auto fresh = db->pager().read(page);
      EXPECT_TRUE(std::all_of(fresh->begin(), fresh->end(), [](uint8_t b) { return b == 0; }));
      db->pager().checkpoint();
    }
    {
      auto db = open(path, true);
      EXPECT_FALSE(freemap::isFree(*db, page));
      auto left = reusable(*db);
      EXPECT_EQ(left.size() + (free.empty() ? 0 : 1), free.size());  // no other bit moved
      freemap::freePage(*db, page);
      EXPECT_TRUE(freemap::isFree(*db, page));
      db->pager().checkpoint();
    }
    auto db = open(path, false);
    EXPECT_TRUE(freemap::isFree(*db, page));
    EXPECT_NO_THROW(db->catalog());
  }
}

TEST(FreeMap, MapGrowsWithTheFileAndKeepsRowOne) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto path = dir.copyIn(testsupport::fixture("engine-made/emptyJet4.mdb"));
  auto db = open(path, true);
  const auto& L = db->layout();
  auto page1 = *db->pager().read(1);
  auto info = format::decodeDataPage(page1, L);
  std::vector<uint8_t> row1(format::rowBytes(page1, info, 1).begin(), format::rowBytes(page1, info, 1).end());
  size_t row0Size = format::rowBytes(page1, info, 0).size();
  ASSERT_EQ(row0Size, 69u);  // 512 pages

  std::vector<uint32_t> got;
  while (db->pager().pageCount() < 600) got.push_back(freemap::allocatePage(*db));
  db->pager().checkpoint();

  auto reopened = open(path, false);
  auto p = *reopened->pager().read(1);
  auto after = format::decodeDataPage(p, L);
  EXPECT_EQ(format::rowBytes(p, after, 0).size(), 69u + 32u);  // 768 pages, as Access sizes it
  auto r1 = format::rowBytes(p, after, 1);
  EXPECT_EQ(std::vector<uint8_t>(r1.begin(), r1.end()), row1);
  EXPECT_EQ(after.freeSpace, info.freeSpace - 32);
  for (uint32_t n : got) EXPECT_FALSE(freemap::isFree(*reopened, n)) << n;
  EXPECT_TRUE(freemap::isFree(*reopened, 700));  // past the end: free, as Access writes it
  EXPECT_NO_THROW(reopened->catalog());
}

TEST(FreeMap, RolledBackAllocationRestoresTheMap) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto db = open(dir.copyIn(testsupport::fixture("V2016/bigint.accdb")), true);
  auto& pager = db->pager();
  uint32_t count = pager.pageCount();
  auto map = *pager.read(1);
  pager.beginStatement();
  uint32_t a = freemap::allocatePage(*db);
  uint32_t b = freemap::allocatePage(*db);
  EXPECT_NE(a, b);
  pager.rollbackStatement();
  EXPECT_EQ(*pager.read(1), map);
  EXPECT_EQ(pager.pageCount(), count);
  EXPECT_TRUE(freemap::isFree(*db, a));
}

TEST(FreeMap, HeaderAndMapPageCannotBeFreed) {
  REQUIRE_FIXTURES();
  testsupport::TempDir dir;
  auto db = open(dir.copyIn(testsupport::fixture("V2000/empty.mdb")), true);
  EXPECT_THROW(freemap::freePage(*db, 0), Error);
  EXPECT_THROW(freemap::freePage(*db, 1), Error);
  EXPECT_THROW(freemap::freePage(*db, db->pager().pageCount()), Error);
}
