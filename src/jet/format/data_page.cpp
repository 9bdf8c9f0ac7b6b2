/*
 * Reads a data page's slot table into start and end offsets for its rows, either all at once
 * (decodeDataPage) or one slot at a time (slotOf), and returns a row's bytes from a decoded table
 * (rowBytes). Both decoders apply the same rules, so a slot reads the same either way: a live row
 * outside the page is damage, while a deleted slot that points nowhere sensible gets zero length.
 */
#include "jet/format/data_page.h"

#include <algorithm>

namespace jet::format {

DataPageInfo decodeDataPage(ByteSpan page, const Layout& L) {
  if (u8(page, 0) != kPageData) damaged("a data page has the wrong type");
  DataPageInfo info;
  info.freeSpace = le16(page, 2);
  info.owner = le32(page, L.dataOwner);
  info.longValuePage = isLongValuePage(page);
  uint16_t count = le16(page, L.dataRowCount);
  size_t slotsEnd = L.dataFirstSlot + 2u * count;
  // The 0x1000 cap and the slot-table bound reject a damaged count before any slot is read.
  if (count > 0x1000 || slotsEnd > page.size()) damaged("a data page has more rows than fit");
  uint32_t previous = static_cast<uint32_t>(page.size());
  info.slots.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t raw = le16(page, L.dataFirstSlot + 2u * i);
    Slot s;
    s.deleted = (raw & kSlotDeleted) != 0;
    s.overflow = (raw & kSlotOverflow) != 0;
    s.start = raw & kSlotOffsetMask;
    // Example on a 4096-byte page: slot 0 at 3840 spans 3840..4096, and slot 1 at 3712 spans
    // 3712..3840.
    s.end = static_cast<uint16_t>(previous);
    if (s.start < slotsEnd || s.start > s.end) {
      if (!s.deleted) damaged("a row lies outside its data page");
      s.start = s.end;  // a deleted slot's bytes are never read
    }
    // The next row ends where this slot says it starts, whether or not this row is live.
    previous = std::min<uint32_t>(raw & kSlotOffsetMask, static_cast<uint32_t>(page.size()));
    info.slots.push_back(s);
  }
  return info;
}

std::optional<Slot> slotOf(ByteSpan page, const Layout& L, size_t index) {
  if (u8(page, 0) != kPageData) damaged("a data page has the wrong type");
  uint16_t count = le16(page, L.dataRowCount);
  size_t slotsEnd = L.dataFirstSlot + 2u * count;
  if (count > 0x1000 || slotsEnd > page.size()) damaged("a data page has more rows than fit");
  if (index >= count) return std::nullopt;
  // Row i ends where slot i - 1 says it starts (the page end for slot 0).
  uint32_t end = static_cast<uint32_t>(page.size());
  // The earlier slot's offset is capped at the page size, as decodeDataPage caps it, because a
  // 13-bit offset can point past a small page.
  if (index > 0) end = std::min<uint32_t>(le16(page, L.dataFirstSlot + 2u * (index - 1)) & kSlotOffsetMask, end);
  uint16_t raw = le16(page, L.dataFirstSlot + 2u * index);
  Slot s;
  s.deleted = (raw & kSlotDeleted) != 0;
  s.overflow = (raw & kSlotOverflow) != 0;
  s.start = raw & kSlotOffsetMask;
  s.end = static_cast<uint16_t>(end);
  if (s.start < slotsEnd || s.start > s.end) {
    if (!s.deleted) damaged("a row lies outside its data page");
    s.start = s.end;
  }
  return s;
}

ByteSpan rowBytes(ByteSpan page, const DataPageInfo& info, size_t index) {
  // at throws std::out_of_range for an index past the slots; sub throws DamagedFile if the span
  // leaves the page.
  const Slot& s = info.slots.at(index);
  return sub(page, s.start, static_cast<size_t>(s.end - s.start), "a row");
}

}  // namespace jet::format
