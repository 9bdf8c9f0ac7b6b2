// Data pages: the slot table and the rows it points to. Rows grow down from the page end;
// row i spans from its offset to the offset of row i-1 (row 0: to the page end).
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "jet/format/bytes.h"
#include "jet/format/layout.h"

namespace jet::format {

inline constexpr uint8_t kPageData = 0x01;
inline constexpr uint8_t kPageTableDef = 0x02;
inline constexpr uint8_t kPageIndexNode = 0x03;
inline constexpr uint8_t kPageIndexLeaf = 0x04;
inline constexpr uint8_t kPageUsageMap = 0x05;

inline constexpr uint16_t kSlotDeleted = 0x8000;
inline constexpr uint16_t kSlotOverflow = 0x4000;
inline constexpr uint16_t kSlotOffsetMask = 0x1FFF;

struct Slot {
  uint16_t start = 0;
  uint16_t end = 0;  // exclusive
  bool deleted = false;
  bool overflow = false;
};

struct DataPageInfo {
  uint16_t freeSpace = 0;
  uint32_t owner = 0;       // the TDEF page, or the bytes "LVAL" on long-value pages
  bool longValuePage = false;
  std::vector<Slot> slots;
};

// Whether a data page holds long values (its owner field reads "LVAL").
inline bool isLongValuePage(ByteSpan page) {
  return page.size() >= 8 && page[4] == 'L' && page[5] == 'V' && page[6] == 'A' && page[7] == 'L';
}
// Decodes the header and slots of a data page; DamagedFile when a slot lies outside.
DataPageInfo decodeDataPage(ByteSpan page, const Layout& layout);

// The bytes of row `index` on a data page (whatever its flags).
ByteSpan rowBytes(ByteSpan page, const DataPageInfo& info, size_t index);

// One slot of a data page, as decodeDataPage would give it, without decoding the others
// (nothing when the page has no such slot).
std::optional<Slot> slotOf(ByteSpan page, const Layout& layout, size_t index);

}  // namespace jet::format
