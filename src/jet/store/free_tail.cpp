#include "jet/store/free_tail.h"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "jet/error.h"
#include "jet/format/data_page.h"
#include "jet/store/database.h"
#include "jet/store/free_map.h"
#include "jet/store/usage_map.h"

namespace jet {

namespace {

constexpr uint32_t kMapPage = 1;

// The bitmap pages of a reference free map, each with the range it covers.
std::map<uint32_t, size_t> globalBitmapPages(Database& db, size_t& rowOffset) {
  auto holder = db.pager().read(kMapPage);
  auto info = format::decodeDataPage(*holder, db.layout());
  std::map<uint32_t, size_t> out;
  if (info.slots.empty() || info.slots[0].deleted) return out;
  rowOffset = info.slots[0].start;
  UsageMap m = decodeUsageMap(format::rowBytes(*holder, info, 0));
  for (size_t k = 0; k < m.bitmapPages.size(); ++k)
    if (m.bitmapPages[k] != 0) out[m.bitmapPages[k]] = k;
  return out;
}

// Clears the page-1 pointers of ranges k (past the new end) in a checkpoint of their own.
bool dropBitmapPointers(Database& db, size_t rowOffset, const std::vector<size_t>& ranges) {
  auto& pager = db.pager();
  pager.beginStatement();
  auto& page = pager.modify(kMapPage);
  for (size_t k : ranges) format::put32(page, rowOffset + 1 + 4 * k, 0);
  pager.commitStatement();
  try {
    pager.checkpoint();
  } catch (const Error&) {
    pager.discard();  // the file is as after the last checkpoint; so is memory now
    return false;
  }
  return true;
}

// Where the run of free pages that ends the file starts (not below `floor`), and the
// bitmap pages of the global map that go with it: their ranges (k), and page 1's row offset
// to clear their pointers at. A bitmap page goes only when its whole range lies past the end.
struct FreeEnd {
  uint32_t end = 0;
  std::vector<size_t> ranges;
  size_t rowOffset = 0;
};

FreeEnd findFreeEnd(Database& db, uint32_t floor, bool anyFreePage) {
  auto& pager = db.pager();
  const uint32_t count = pager.pageCount();
  FreeEnd out;
  auto bitmaps = globalBitmapPages(db, out.rowOffset);
  std::vector<bool> isFree(count, false);
  for (uint32_t p : readMap(db, format::RowPointer{kMapPage, 0}).pages) isFree[p] = true;
  const uint64_t perBitmap = (uint64_t{pager.pageSize()} - 4) * 8;

  uint32_t end = count;
  std::vector<std::pair<uint32_t, size_t>> passed;  // bitmap pages above the end, ascending
  while (end > std::max<uint32_t>(floor, 2)) {
    uint32_t p = end - 1;
    if (isFree[p] && (anyFreePage || freemap::holdsNothing(db, p))) {
      --end;
      continue;
    }
    auto it = bitmaps.find(p);
    if (it == bitmaps.end() || it->second == 0) break;
    passed.emplace(passed.begin(), p, it->second);
    --end;
  }
  for (auto [p, k] : passed)
    if (p >= end && k * perBitmap < end) end = p + 1;
  for (auto [p, k] : passed)
    if (p >= end) out.ranges.push_back(k);
  out.end = end;
  return out;
}

}  // namespace

uint32_t trimFreeTail(Database& db, bool anyFreePage) {
  auto& pager = db.pager();
  const uint32_t count = pager.pageCount();
  if (count <= 2 || pager.hasChanges() || pager.inStatement()) return 0;
  try {
    FreeEnd tail = findFreeEnd(db, 2, anyFreePage);
    const uint32_t end = tail.end;
    if (end >= count) return 0;
    if (!tail.ranges.empty() && !dropBitmapPointers(db, tail.rowOffset, tail.ranges)) return 0;
    pager.truncate(end);
    db.forgetPagesFrom(end);
    return count - end;
  } catch (const Error&) {
    // The file is consistent as it is: it keeps its free tail.
    return 0;
  }
}

uint32_t forgetUnwrittenFreeTail(Database& db) {
  auto& pager = db.pager();
  const uint32_t count = pager.pageCount();
  const uint32_t durable = pager.durablePageCount();
  if (count <= durable || count <= 2 || pager.inStatement()) return 0;
  FreeEnd tail;
  try {
    tail = findFreeEnd(db, durable, false);
    if (tail.end >= count) return 0;
    pager.forgetAppendedFrom(tail.end);  // the one step that may fail (cutting the file): nothing changed then
  } catch (const Error&) {
    return 0;  // the checkpoint writes them, and the cut after it takes them off
  }
  // The pointers of the bitmap pages that went, cleared in memory: the checkpoint that
  // follows writes page 1 (a failure here fails that checkpoint, which forgets it all).
  for (size_t k : tail.ranges) format::put32(pager.modify(kMapPage), tail.rowOffset + 1 + 4 * k, 0);
  db.forgetPagesFrom(tail.end);
  return count - tail.end;
}

}  // namespace jet
