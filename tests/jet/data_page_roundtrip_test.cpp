// Data pages: every data page of every user table rebuilt from its rows equals the stored
// page (header, slot table, row bytes), the stored free space obeys the arithmetic, and
// deleting a row keeps every other row's bytes and the free space exact.
#include <gtest/gtest.h>

#include "jet/format/data_page.h"
#include "jet/format/data_page_build.h"
#include "jet/store/usage_map.h"
#include "roundtrip_support.h"

namespace {

using jet::format::ByteSpan;

// One stored data page, held by value, and a label of fixture name and page number for trace
// messages.
struct StoredPage {
  std::string where;
  std::vector<uint8_t> bytes;
};

// Walks each user table's owned-page map and keeps only pages whose first byte marks a data page;
// other page types the table owns are skipped.
std::vector<StoredPage> userDataPages() {
  std::vector<StoredPage> out;
  for (auto& f : roundtrip::openAllFixtures()) {
    for (const auto* e : f.db->catalog().userTables()) {
      auto def = f.db->tableDef(e->tdefPage());
      for (uint32_t p : jet::mapPages(*f.db, def->ownedMap)) {
        auto page = f.db->pager().read(p);
        if ((*page)[0] != jet::format::kPageData) continue;
        out.push_back({f.name + " page " + std::to_string(p), *page});
      }
    }
  }
  return out;
}

const jet::format::Layout& layoutOf(const std::vector<uint8_t>& page) {
  // The page size alone picks the layout: 2048-byte pages are Jet3, any other size Jet4.
  return jet::format::layoutFor(page.size() == 2048 ? jet::format::FileVersion::Jet3 : jet::format::FileVersion::Jet4);
}

TEST(DataPageRoundTrip, RebuildingEachPageFromItsRowsGivesTheStoredPage) {
  REQUIRE_FIXTURES();
  size_t pages = 0, slots = 0, jet3 = 0;
  for (const auto& sp : userDataPages()) {
    SCOPED_TRACE(sp.where);
    const auto& L = layoutOf(sp.bytes);
    auto info = jet::format::decodeDataPage(sp.bytes, L);
    auto built = jet::format::newDataPage(info.owner, L);
    // Rows go in in stored slot order onto an empty page with the same owner, so each insert must
    // land in slot i.
    for (size_t i = 0; i < info.slots.size(); ++i) {
      auto slot = jet::format::insertRow(built, jet::format::rowBytes(sp.bytes, info, i), L);
      ASSERT_TRUE(slot.has_value());
      ASSERT_EQ(*slot, i);
      // The flags are not the builder's business here: carry them over from the stored slot.
      uint16_t raw = jet::format::le16(sp.bytes, L.dataFirstSlot + 2 * i);
      uint16_t mine = jet::format::le16(built, L.dataFirstSlot + 2 * i);
      jet::format::put16(built, L.dataFirstSlot + 2 * i,
                         static_cast<uint16_t>(mine | (raw & ~jet::format::kSlotOffsetMask)));
    }
    // Header and slot table are compared up to the last slot entry, e.g. a Jet3 page with 3 slots
    // compares 0x0A + 6 = 16 bytes.
    size_t slotEnd = L.dataFirstSlot + 2 * info.slots.size();
    EXPECT_EQ(roundtrip::firstDifference(ByteSpan(sp.bytes).subspan(0, slotEnd), ByteSpan(built).subspan(0, slotEnd)), "");
    // The row area runs from the last slot's start to the page end. With no slots, low is the page
    // size and the span is empty.
    size_t low = info.slots.empty() ? sp.bytes.size() : info.slots.back().start;
    EXPECT_EQ(roundtrip::firstDifference(ByteSpan(sp.bytes).subspan(low), ByteSpan(built).subspan(low)), "");
    EXPECT_EQ(jet::format::le16(sp.bytes, 2), jet::format::computedFreeSpace(sp.bytes, L));
    ++pages;
    if (L.jet3) ++jet3;  // 10-byte header, slots from 0x0A
    slots += info.slots.size();
  }
  // Lower bounds show the fixtures really exercised both layouts and many rows.
  EXPECT_GT(pages, 20u);
  EXPECT_GT(slots, 500u);
  EXPECT_GT(jet3, 20u);
}

TEST(DataPageRoundTrip, DeletingARowKeepsTheOthersAndTheFreeSpaceExact) {
  REQUIRE_FIXTURES();
  for (const auto& sp : userDataPages()) {
    SCOPED_TRACE(sp.where);
    const auto& L = layoutOf(sp.bytes);
    auto before = jet::format::decodeDataPage(sp.bytes, L);
    // Delete the first and, separately, the middle live row.
    for (size_t pick : {size_t{0}, before.slots.size() / 2}) {
      if (pick >= before.slots.size() || before.slots[pick].deleted) continue;
      // Each deletion works on a fresh copy, so deletions do not accumulate.
      auto page = sp.bytes;
      jet::format::deleteRow(page, static_cast<uint16_t>(pick), L);
      auto after = jet::format::decodeDataPage(page, L);
      ASSERT_EQ(after.slots.size(), before.slots.size());
      EXPECT_TRUE(after.slots[pick].deleted && after.slots[pick].overflow);
      EXPECT_EQ(after.slots[pick].end - after.slots[pick].start, 0);
      for (size_t i = 0; i < before.slots.size(); ++i) {
        if (i == pick) continue;
        EXPECT_EQ(roundtrip::firstDifference(jet::format::rowBytes(sp.bytes, before, i), jet::format::rowBytes(page, after, i)), "")
            << "slot " << i;
        EXPECT_EQ(after.slots[i].deleted, before.slots[i].deleted);
        EXPECT_EQ(after.slots[i].overflow, before.slots[i].overflow);
      }
      // The freed bytes are exactly the row's length: a 40-byte row raises free space by 40.
      size_t len = before.slots[pick].end - before.slots[pick].start;
      EXPECT_EQ(after.freeSpace, before.freeSpace + len);
      EXPECT_EQ(after.freeSpace, jet::format::computedFreeSpace(page, L));
    }
  }
}

}  // namespace
