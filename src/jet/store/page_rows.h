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

