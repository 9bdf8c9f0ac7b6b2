#include "jet/check/leaf_walker.h"

namespace jet::check {

IndexPage decodeIndexPage(format::ByteSpan page, const format::Layout& L) {
  IndexPage p;
  p.type = format::u8(page, 0, "an index page");
  p.owner = format::le32(page, 4, "an index page");
  p.prev = format::le32(page, L.idxPrevPage, "an index page");
  p.next = format::le32(page, L.idxNextPage, "an index page");
  p.tail = format::le32(page, L.idxTailPage, "an index page");
  size_t prefix = L.idxPrefixSize == 2 ? format::le16(page, L.idxPrefixLength) : format::u8(page, L.idxPrefixLength);
  p.level = format::u8(page, L.idxLevel, "an index page");
  // Bit b of the bitmap set: an entry ends b bytes after the first entry's start. Each
  // entry but the first drops the first `prefix` bytes, which it shares with the first.
  size_t bitmapSize = L.idxFirstEntry - L.idxBitmap;
  size_t start = 0;
  for (size_t b = 0; b < bitmapSize * 8; ++b) {
    if (!(page[L.idxBitmap + b / 8] >> (b % 8) & 1u)) continue;
    auto stored = format::sub(page, L.idxFirstEntry + start, b - start, "an index entry");
    std::vector<uint8_t> entry;
    if (!p.entries.empty()) {
      if (prefix > p.entries.front().size()) damaged("an index page's shared prefix is longer than its first entry");
      entry.assign(p.entries.front().begin(), p.entries.front().begin() + static_cast<std::ptrdiff_t>(prefix));
    }
    entry.insert(entry.end(), stored.begin(), stored.end());
    p.entries.push_back(std::move(entry));
    start = b;
  }
  return p;
}

uint32_t be24(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b.at(at)) << 16 | static_cast<uint32_t>(b.at(at + 1)) << 8 | b.at(at + 2);
}
uint32_t be32(const std::vector<uint8_t>& b, size_t at) { return be24(b, at) << 8 | b.at(at + 3); }

}  // namespace jet::check
