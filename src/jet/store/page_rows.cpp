/*
 * Rewrites a data page so that one slot holds new row bytes while every other slot keeps its
 * bytes, its order and its flag bits. All rows are gathered and the fit is checked first. The rows
 * are then laid back to back from the page end in slot order, and the free-space count at offset 2
 * is rewritten.
 */
#include "jet/store/page_rows.h"

#include <algorithm>
#include <cstring>

#include "jet/format/data_page.h"

namespace jet {

bool replaceRowBytes(page::PageData& page, const format::Layout& L, uint8_t slot, const std::vector<uint8_t>& bytes) {
  auto info = format::decodeDataPage(page, L);
  if (slot >= info.slots.size()) damaged("a row to replace is missing");
  std::vector<std::vector<uint8_t>> rows;
  size_t total = 0;
  for (size_t i = 0; i < info.slots.size(); ++i) {
    if (i == slot) {
      rows.push_back(bytes);
    } else {
      auto b = format::rowBytes(page, info, i);
      rows.emplace_back(b.begin(), b.end());
    }
    total += rows.back().size();
  }
  size_t header = L.dataFirstSlot + 2 * info.slots.size();
  // The check runs before any byte is written, so a row that is too large leaves the page as it
  // was.
  if (header + total > page.size()) return false;
  size_t end = page.size();
  std::vector<uint16_t> flags;
  for (size_t i = 0; i < rows.size(); ++i) {
    uint16_t raw = format::le16(page, L.dataFirstSlot + 2 * i);
    // Only the flag bits outside the offset mask are kept; the offsets are recomputed below.
    flags.push_back(raw & static_cast<uint16_t>(~format::kSlotOffsetMask));
  }
  std::vector<uint8_t> body(page.size() - header, 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    // Slot 0 ends at the page end and each later slot sits just below the one before: on a
    // 4096-byte page, rows of 100 and 50 bytes start at 3996 and 3946.
    end -= rows[i].size();
    std::memcpy(body.data() + (end - header), rows[i].data(), rows[i].size());
    format::put16(page, L.dataFirstSlot + 2 * i, static_cast<uint16_t>(end | flags[i]));
  }
  std::memcpy(page.data() + header, body.data(), body.size());
  format::put16(page, 2, static_cast<uint16_t>(page.size() - header - total));
  return true;
}

}  // namespace jet

