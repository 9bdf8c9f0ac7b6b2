// Index pages (03 node, 04 leaf): the header, the entry-end bitmap and entries stored
// after a prefix they share with the first entry. Decoding restores every entry whole;
// encoding chooses the shared prefix the way Access does, so a re-encoded real page
// matches the stored bytes.
#pragma once
#include <cstdint>
#include <vector>

#include "jet/format/bytes.h"
#include "jet/format/data_page.h"
#include "jet/format/layout.h"

namespace jet::format {

struct IndexPage {
  uint8_t type = kPageIndexLeaf;  // or kPageIndexNode
  uint8_t level = 0;  // 0 on leaves; a node one above the leaves is 1
  uint32_t owner = 0;  // first TDEF page of the table
  uint32_t prev = 0;  // neighbours on the same level, 0 at either end
  uint32_t next = 0;
  uint32_t tail = 0;  // nodes: the rightmost child, which no entry names
  std::vector<std::vector<uint8_t>> entries;  // whole entries, prefix restored
};

// Throws DamagedFile when the bitmap or prefix points outside the page.
IndexPage decodeIndexPage(ByteSpan page, const Layout& layout);

// A whole page of layout.pageSize bytes. Throws when the entries do not fit.
std::vector<uint8_t> encodeIndexPage(const IndexPage& page, const Layout& layout);

// Whether encodeIndexPage would succeed (prefix compression taken into account).
bool fitsIndexPage(const IndexPage& page, const Layout& layout);

// The prefix length encodeIndexPage stores: 0 while the entries fit whole (what Access
// does), else, on a leaf, the longest prefix every entry shares with the first.
size_t indexSharedPrefix(const IndexPage& page, const Layout& layout);

// Big-endian reads of entry pointers (index keys and pointers are big-endian).
uint32_t be24(const std::vector<uint8_t>& b, size_t at);
uint32_t be32(const std::vector<uint8_t>& b, size_t at);

}  // namespace jet::format
