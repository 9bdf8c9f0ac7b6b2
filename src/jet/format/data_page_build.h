// Building and editing data pages in memory: a new page, adding a row, deleting one the way
// Access does (flags set, bytes squeezed out, slot kept), and the free-space arithmetic.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "jet/format/bytes.h"
#include "jet/format/layout.h"

namespace jet::format {

inline constexpr size_t kMaxRowsPerPage = 255;  // row numbers in pointers are one byte

// An empty data page owned by a TDEF page (or with owner "LVAL" for long-value pages).
std::vector<uint8_t> newDataPage(uint32_t owner, const Layout& layout);
// The same, written over `page` in its own buffer (a pager's page: no allocation).
void startDataPage(std::vector<uint8_t>& page, uint32_t owner, const Layout& layout);

// Adds a row below the lowest one; its slot number, or nothing when the row and its slot do
// not fit or the page already has kMaxRowsPerPage slots.
std::optional<uint16_t> insertRow(std::vector<uint8_t>& page, ByteSpan row, const Layout& layout);

// Marks a slot deleted (0x8000|0x4000) and squeezes its bytes out: rows stored below it move
// up, their slots follow, the slot stays with zero length. Throws std::out_of_range for a
// slot the page lacks.
void deleteRow(std::vector<uint8_t>& page, uint16_t slot, const Layout& layout);

// What the free-space field must say: page size - header - row bytes - 2 per slot.
uint16_t computedFreeSpace(ByteSpan page, const Layout& layout);

}  // namespace jet::format
