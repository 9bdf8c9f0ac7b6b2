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
  if (header + total > page.size()) return false;
  size_t end = page.size();
  std::vector<uint16_t> flags;
  for (size_t i = 0; i < rows.size(); ++i) {
    uint16_t raw = format::le16(page, L.dataFirstSlot + 2 * i);
    flags.push_back(raw & static_cast<uint16_t>(~format::kSlotOffsetMask));
  }
  std::vector<uint8_t> body(page.size() - header, 0);
  for (size_t i = 0; i < rows.size(); ++i) {
    end -= rows[i].size();
    std::memcpy(body.data() + (end - header), rows[i].data(), rows[i].size());
    format::put16(page, L.dataFirstSlot + 2 * i, static_cast<uint16_t>(end | flags[i]));
  }
  std::memcpy(page.data() + header, body.data(), body.size());
  format::put16(page, 2, static_cast<uint16_t>(page.size() - header - total));
  return true;
}

}  // namespace jet

namespace jet {

namespace {
constexpr size_t kMaxRowsPerPage = 255;
}

void initDataPage(page::PageData& page, const format::Layout& L, uint32_t owner, bool longValues) {
  std::fill(page.begin(), page.end(), 0);
  page[0] = format::kPageData;
  page[1] = 0x01;
  format::put16(page, 2, static_cast<uint16_t>(page.size() - L.dataFirstSlot));
  if (longValues) {
    page[4] = 'L';
    page[5] = 'V';
    page[6] = 'A';
    page[7] = 'L';
  } else {
    format::put32(page, L.dataOwner, owner);
  }
}

size_t spaceForNewRow(const page::PageData& page, const format::Layout& L) {
  uint16_t count = format::le16(page, L.dataRowCount);
  if (count >= kMaxRowsPerPage) return 0;
  uint16_t free = format::le16(page, 2);
  return free >= 2 ? free - 2u : 0u;
}

std::optional<uint8_t> appendRow(page::PageData& page, const format::Layout& L, const std::vector<uint8_t>& bytes) {
  if (bytes.size() > spaceForNewRow(page, L)) return std::nullopt;
  uint16_t count = format::le16(page, L.dataRowCount);
  // The lowest row start: rows grow down from the page end.
  size_t lowest = page.size();
  for (uint16_t i = 0; i < count; ++i) {
    size_t start = format::le16(page, L.dataFirstSlot + 2u * i) & format::kSlotOffsetMask;
    lowest = std::min(lowest, start);
  }
  size_t start = lowest - bytes.size();
  std::memcpy(page.data() + start, bytes.data(), bytes.size());
  format::put16(page, L.dataFirstSlot + 2u * count, static_cast<uint16_t>(start));
  format::put16(page, L.dataRowCount, static_cast<uint16_t>(count + 1));
  format::put16(page, 2, static_cast<uint16_t>(format::le16(page, 2) - bytes.size() - 2));
  return static_cast<uint8_t>(count);
}

void deleteRowBytes(page::PageData& page, const format::Layout& L, uint8_t slot) {
  if (!replaceRowBytes(page, L, slot, {})) damaged("a row to delete cannot be removed from its page");
  size_t at = L.dataFirstSlot + 2u * slot;
  uint16_t raw = format::le16(page, at);
  format::put16(page, at, static_cast<uint16_t>(raw | format::kSlotDeleted | format::kSlotOverflow));
}

}  // namespace jet
