// The inverse of decodeTableDef: a TableDef back to the concatenated definition bytes, and
// those bytes laid out over a chain of TDEF pages. Pure: no pages are read or written here.
#pragma once
#include <cstdint>
#include <vector>

#include "jet/format/bytes.h"
#include "jet/format/layout.h"
#include "jet/format/table_def.h"

namespace jet::format {

// The definition as decodeTableDef reads it: bytes 0-7 are the first page's header with the
// free space and next-page fields left zero (layOutTableDef fills them), tdef_len at 8
// counts everything returned. Columns are written in descriptorIndex order (names follow the
// same order); counts are taken from the vectors, not from the TableDef's count members.
std::vector<uint8_t> encodeTableDef(const TableDef& def, const Layout& layout, uint16_t codePage);

// How many TDEF pages a definition of `size` concatenated bytes needs.
size_t tableDefPageCount(size_t size, const Layout& layout);

// The definition spread over pages: the first page holds bytes [0, pageSize), each
// continuation repeats the 8-byte header and holds the next pageSize - 8 bytes. `pages` names
// the chain (pages[0] is the TDEF page itself); its size must be tableDefPageCount(). Each
// page gets its next-page pointer (0 on the last) and free space (earlier pages 0).
std::vector<std::vector<uint8_t>> layOutTableDef(ByteSpan definition, const Layout& layout,
                                                 const std::vector<uint32_t>& pages);

}  // namespace jet::format
