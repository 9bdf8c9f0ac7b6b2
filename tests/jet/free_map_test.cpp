// The global free map survives allocation and release on real files: a reused page's bit
// is cleared, the file grows only when no page can be reused, a map too short for the file
// grows (moving page 1's other row intact), a rolled-back statement restores the map, and
// room set aside at the end is taken only once released and cut when left unused.
#include <gtest/gtest.h>

#include "jet/check/integrity.h"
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

TEST(FreeMap, RoomSetAsideIsTakenOnlyOnceReleasedAndCutWhenUnused) {
  REQUIRE_FIXTURES();
  // More pages than one bitmap page of a large file's map covers (16,352 on Access 97, 32,736
  // with 4 KB pages): the map gets the bitmap pages of every range first.
  constexpr uint32_t kRoom = 40000;
  for (const char* name : {"V1997/test.mdb", "V2003/empty.mdb", "V2010/empty.accdb"}) {
    SCOPED_TRACE(name);
    testsupport::TempDir dir;
    auto path = dir.copyIn(testsupport::fixture(name));
    auto db = open(path, true);
    auto& pager = db->pager();
    std::vector<uint32_t> freeBefore = reusable(*db);
    uint32_t countBefore = pager.pageCount();

    db->setAside(kRoom);
    uint32_t first = db->setAsideEnd() - kRoom;
    ASSERT_GE(first, countBefore);
    EXPECT_GE(pager.pageCount(), first + kRoom);
    for (uint32_t p : {first, first + kRoom / 2, first + kRoom - 1}) {
      EXPECT_TRUE(freemap::isFree(*db, p)) << p;
      auto page = pager.read(p);
      EXPECT_TRUE(std::all_of(page->begin(), page->end(), [](uint8_t b) { return b == 0; })) << p;
    }
    // While set aside, allocation takes the free pages below and then appends past the room.
    std::vector<uint32_t> during;
    db->writeStatement(false, [&] {
      for (uint32_t k = 0; k <= freeBefore.size(); ++k) during.push_back(freemap::allocatePage(*db));
    });
    EXPECT_GE(during.back(), first + kRoom);
    EXPECT_EQ(std::vector<uint32_t>(during.begin(), during.end() - 1), freeBefore);

    db->endSetAside();
    uint32_t after = 0;
    db->writeStatement(false, [&] { after = freemap::allocatePage(*db); });
    EXPECT_EQ(after, first);
    during.push_back(after);
    db->writeStatement(false, [&] {
      for (uint32_t p : during) freemap::freePage(*db, p);
    });
    db->checkpoint();
    EXPECT_LE(pager.pageCount(), first) << "the unused room and the page past it were not cut";
    db.reset();

    auto reopened = open(path, false);
    EXPECT_LE(reopened->pager().pageCount(), first);
    auto findings = check::checkDatabase(*reopened);
    for (const auto& f : findings) ADD_FAILURE() << check::kindName(f.kind) << ": " << f.text;
    reopened.reset();

    // Twice in a row: the second room lies past the first, in ranges a reference map (the
    // first made the inline map one) has no bitmap page for yet.
    db = open(path, true);
    db->setAside(kRoom);
    db->setAside(kRoom);
    uint32_t second = db->setAsideEnd() - kRoom;
    EXPECT_GE(second, first + kRoom);
    for (uint32_t p = second; p < second + kRoom; p += 997) EXPECT_TRUE(freemap::isFree(*db, p)) << p;
    db->endSetAside();
    db->checkpoint();
    EXPECT_LE(db->pager().pageCount(), first + 4);  // a few bitmap pages may stay
    for (const auto& f : check::checkDatabase(*db)) ADD_FAILURE() << check::kindName(f.kind) << ": " << f.text;
  }
}
