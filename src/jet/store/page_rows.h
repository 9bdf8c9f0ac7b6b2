// Replacing one row of a data page with bytes of another length: the page is re-packed
// from its end, the other rows keep their bytes and slots, free space stays exact.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "jet/format/layout.h"
#include "jet/page/pager.h"

namespace jet {

// Returns false (page unchanged) when the new row does not fit.
bool replaceRowBytes(page::PageData& page, const format::Layout& layout, uint8_t slot,
                     const std::vector<uint8_t>& bytes);

}  // namespace jet

namespace jet {

// A new, empty data page owned by `owner` (a TDEF page), or a long-value page ("LVAL").
void initDataPage(page::PageData& page, const format::Layout& layout, uint32_t owner, bool longValues);
// Adds a row at a new slot; nothing when the row or its slot does not fit, or the page
// already has the 255 rows a page may hold.
std::optional<uint8_t> appendRow(page::PageData& page, const format::Layout& layout, const std::vector<uint8_t>& bytes);
// Free bytes a new row (with its slot) could use on the page.
size_t spaceForNewRow(const page::PageData& page, const format::Layout& layout);
// Deletes a row the way Access does: flags 0x8000|0x4000, bytes squeezed out, slot kept.
void deleteRowBytes(page::PageData& page, const format::Layout& layout, uint8_t slot);

}  // namespace jet
