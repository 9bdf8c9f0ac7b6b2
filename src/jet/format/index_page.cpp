#include "jet/format/index_page.h"

#include <algorithm>
#include <stdexcept>

namespace jet::format {

namespace {

constexpr uint8_t kIndexPageMarker = 0x01;  // byte 1 of every index page

size_t bitmapBits(const Layout& L) { return (L.idxFirstEntry - L.idxBitmap) * 8; }

// The largest prefix the page's prefix field can hold.
size_t maxPrefix(const Layout& L) { return L.idxPrefixSize == 2 ? 0xFFFF : 0xFF; }

// Bytes the entries take after the first entry's start, given the shared prefix.
size_t storedSize(const IndexPage& p, size_t prefix) {
  size_t total = 0;
  for (size_t i = 0; i < p.entries.size(); ++i) total += p.entries[i].size() - (i == 0 ? 0 : prefix);
  return total;
}

}  // namespace

IndexPage decodeIndexPage(ByteSpan page, const Layout& L) {
  IndexPage p;
  p.type = u8(page, 0, "an index page");
  p.owner = le32(page, 4, "an index page");
  p.prev = le32(page, L.idxPrevPage, "an index page");
  p.next = le32(page, L.idxNextPage, "an index page");
  p.tail = le32(page, L.idxTailPage, "an index page");
  size_t prefix = L.idxPrefixSize == 2 ? le16(page, L.idxPrefixLength) : u8(page, L.idxPrefixLength);
  p.level = u8(page, L.idxLevel, "an index page");
  // Bit b of the bitmap set: an entry ends b bytes after the first entry's start. Each
  // entry but the first drops the first `prefix` bytes, which it shares with the first.
  need(page, L.idxBitmap, L.idxFirstEntry - L.idxBitmap, "an index page's bitmap");
  size_t start = 0;
  for (size_t b = 0; b < bitmapBits(L); ++b) {
    if (!(page[L.idxBitmap + b / 8] >> (b % 8) & 1u)) continue;
    auto stored = sub(page, L.idxFirstEntry + start, b - start, "an index entry");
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

namespace {

// The longest prefix all entries share with the first, leaving every later entry at least
// one byte (or its end bit would collide with the previous one).
size_t longestCommonPrefix(const IndexPage& p) {
  if (p.entries.size() < 2) return 0;
  const auto& first = p.entries.front();
  size_t prefix = first.size();
  for (size_t i = 1; i < p.entries.size(); ++i) {
    const auto& e = p.entries[i];
    size_t limit = std::min(prefix, e.size());
    size_t same = 0;
    while (same < limit && first[same] == e[same]) ++same;
    prefix = std::min(same, e.size() - 1);
  }
  return prefix;
}

bool entriesFit(const IndexPage& p, size_t prefix, const Layout& L) {
  size_t size = storedSize(p, prefix);
  // The last entry's end bit must lie inside the bitmap, and the bytes inside the page.
  return size < bitmapBits(L) && L.idxFirstEntry + size <= L.pageSize;
}

}  // namespace

size_t indexSharedPrefix(const IndexPage& p, const Layout& L) {
  // Access stores entries whole while they fit, and shares a prefix only on a leaf that
  // would overflow otherwise (the fixtures' compressed pages are all nearly full leaves).
  if (p.type != kPageIndexLeaf || entriesFit(p, 0, L)) return 0;
  return std::min(longestCommonPrefix(p), maxPrefix(L));
}

bool fitsIndexPage(const IndexPage& p, const Layout& L) {
  for (const auto& e : p.entries)
    if (e.empty()) return false;
  return entriesFit(p, indexSharedPrefix(p, L), L);
}

std::vector<uint8_t> encodeIndexPage(const IndexPage& p, const Layout& L) {
  if (!fitsIndexPage(p, L)) throw std::invalid_argument("index entries do not fit one page");
  size_t prefix = indexSharedPrefix(p, L);
  std::vector<uint8_t> page(L.pageSize, 0);
  std::span<uint8_t> out(page);
  page[0] = p.type;
  page[1] = kIndexPageMarker;
  put32(out, 4, p.owner);
  put32(out, L.idxPrevPage, p.prev);
  put32(out, L.idxNextPage, p.next);
  put32(out, L.idxTailPage, p.tail);
  if (L.idxPrefixSize == 2)
    put16(out, L.idxPrefixLength, static_cast<uint16_t>(prefix));
  else
    page[L.idxPrefixLength] = static_cast<uint8_t>(prefix);
  page[L.idxLevel] = p.level;
  size_t at = 0;
  for (size_t i = 0; i < p.entries.size(); ++i) {
    const auto& e = p.entries[i];
    size_t skip = i == 0 ? 0 : prefix;
    std::copy(e.begin() + static_cast<std::ptrdiff_t>(skip), e.end(),
              page.begin() + static_cast<std::ptrdiff_t>(L.idxFirstEntry + at));
    at += e.size() - skip;
    page[L.idxBitmap + at / 8] = static_cast<uint8_t>(page[L.idxBitmap + at / 8] | (1u << (at % 8)));
  }
  put16(out, 2, static_cast<uint16_t>(L.pageSize - L.idxFirstEntry - at));
  return page;
}

uint32_t be24(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b.at(at)) << 16 | static_cast<uint32_t>(b.at(at + 1)) << 8 | b.at(at + 2);
}
uint32_t be32(const std::vector<uint8_t>& b, size_t at) { return be24(b, at) << 8 | b.at(at + 3); }

}  // namespace jet::format
