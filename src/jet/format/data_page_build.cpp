/*
 * Edits a data page in place while keeping three things consistent: the slot count, the slot table
 * growing up from the header, and the free-space word at offset 2, with row bytes stacked down
 * from the page end. insertRow places each row just under the lowest one, and deleteRow moves the
 * rows beneath a removed one up so the stack stays contiguous.
 */
#include "jet/format/data_page_build.h"

#include <algorithm>
#include <stdexcept>

#include "jet/format/data_page.h"

namespace jet::format {

namespace {

uint16_t slotCount(ByteSpan page, const Layout& L) { return le16(page, L.dataRowCount); }
uint16_t slotRaw(ByteSpan page, const Layout& L, size_t i) { return le16(page, L.dataFirstSlot + 2 * i); }

// Where the lowest row starts: rows are stacked down from the page end.
size_t lowestRow(ByteSpan page, const Layout& L) {
  size_t n = slotCount(page, L);
  // The last slot's offset stays the stack bottom because deleteRow moves the higher slots and
  // leaves a deleted slot at its old end.
  return n == 0 ? page.size() : (slotRaw(page, L, n - 1) & kSlotOffsetMask);
}

}  // namespace

void startDataPage(std::vector<uint8_t>& page, uint32_t owner, const Layout& L) {
  page.assign(L.pageSize, 0);
  page[0] = kPageData;
  page[1] = 0x01;
  put32(page, L.dataOwner, owner);
  // A fresh page has no slots or rows, so every byte past the header counts as free.
  put16(page, 2, static_cast<uint16_t>(L.pageSize - L.dataFirstSlot));
}

std::vector<uint8_t> newDataPage(uint32_t owner, const Layout& L) {
  std::vector<uint8_t> page;
  startDataPage(page, owner, L);
  return page;
}

std::optional<uint16_t> insertRow(std::vector<uint8_t>& page, ByteSpan row, const Layout& L) {
  uint16_t n = slotCount(page, L);
  uint16_t free = le16(page, 2);
  // The +2 reserves the row's new slot entry: with 100 bytes free, a 98-byte row fits and a
  // 99-byte row does not.
  if (n >= kMaxRowsPerPage || row.size() + 2 > free) return std::nullopt;
  size_t at = lowestRow(page, L) - row.size();
  std::copy(row.begin(), row.end(), page.begin() + static_cast<std::ptrdiff_t>(at));
  put16(page, L.dataFirstSlot + 2u * n, static_cast<uint16_t>(at));
  put16(page, L.dataRowCount, static_cast<uint16_t>(n + 1));
  put16(page, 2, static_cast<uint16_t>(free - row.size() - 2));
  return n;
}

void deleteRow(std::vector<uint8_t>& page, uint16_t slot, const Layout& L) {
  uint16_t n = slotCount(page, L);
  if (slot >= n) throw std::out_of_range("no such row on the page");
  const Slot s = *slotOf(page, L, slot);
  size_t len = size_t{s.end} - s.start;
  size_t low = lowestRow(page, L);
  // Rows below this one (higher slots) move up by its length.
  std::copy_backward(page.begin() + static_cast<std::ptrdiff_t>(low), page.begin() + s.start, page.begin() + s.end);
  std::fill_n(page.begin() + static_cast<std::ptrdiff_t>(low), len, 0);
  for (size_t i = slot; i < n; ++i) {
    uint16_t raw = slotRaw(page, L, i);
    uint16_t offset = static_cast<uint16_t>((raw & kSlotOffsetMask) + len);
    uint16_t flags = static_cast<uint16_t>(raw & ~kSlotOffsetMask);
    if (i == slot) flags = kSlotDeleted | kSlotOverflow;
    put16(page, L.dataFirstSlot + 2 * i, static_cast<uint16_t>(flags | offset));
  }
  put16(page, 2, static_cast<uint16_t>(le16(page, 2) + len));
}

uint16_t computedFreeSpace(ByteSpan page, const Layout& L) {
  size_t n = slotCount(page, L);
  size_t rowsStart = lowestRow(page, L);
  return static_cast<uint16_t>(rowsStart - L.dataFirstSlot - 2 * n);
}

}  // namespace jet::format
