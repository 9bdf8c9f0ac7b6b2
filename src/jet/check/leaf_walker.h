// A small reader of index pages for the check (the engine has no index reader yet): the
// page header, and entries rebuilt from the entry-end bitmap and the shared prefix.
#pragma once
#include <cstdint>
#include <vector>

#include "jet/format/bytes.h"
#include "jet/format/layout.h"

namespace jet::check {

struct IndexPage {
  uint8_t type = 0;  // 03 node, 04 leaf
  uint8_t level = 0;
  uint32_t owner = 0;
  uint32_t prev = 0;
  uint32_t next = 0;
  uint32_t tail = 0;  // nodes: the rightmost child, which no entry names
  std::vector<std::vector<uint8_t>> entries;  // whole entries, prefix restored
};

// Throws DamagedFile when the bitmap or prefix points outside the page.
IndexPage decodeIndexPage(format::ByteSpan page, const format::Layout& layout);

// Big-endian helpers for entry pointers (index keys and pointers are big-endian).
uint32_t be24(const std::vector<uint8_t>& b, size_t at);
uint32_t be32(const std::vector<uint8_t>& b, size_t at);

}  // namespace jet::check
