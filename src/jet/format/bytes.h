// Bounds-checked little-endian reads from a byte span. Every structure decoder reads
// through these, so a damaged offset becomes a DamagedFile error instead of a stray read.
#pragma once
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "jet/error.h"

namespace jet::format {

using ByteSpan = std::span<const uint8_t>;

// Throws DamagedFile unless size bytes from offset lie inside b. Comparing size with b.size() -
// offset, after checking offset, cannot overflow the way offset + size could. Example: on a
// 10-byte span, offset 8 with size 4 fails because only 2 bytes are left.
inline void need(ByteSpan b, size_t offset, size_t size, const char* what) {
  if (offset > b.size() || size > b.size() - offset) damaged(std::string(what) + " lies outside its page");
}

// Each reader checks its whole width first, so the indexing below never leaves the span; what
// names the field in the damage message.
inline uint8_t u8(ByteSpan b, size_t off, const char* what = "a field") {
  need(b, off, 1, what);
  return b[off];
}
inline uint16_t le16(ByteSpan b, size_t off, const char* what = "a field") {
  need(b, off, 2, what);
  return static_cast<uint16_t>(b[off] | (b[off + 1] << 8));
}
inline uint32_t le24(ByteSpan b, size_t off, const char* what = "a field") {
  need(b, off, 3, what);
  return static_cast<uint32_t>(b[off]) | (static_cast<uint32_t>(b[off + 1]) << 8) |
         (static_cast<uint32_t>(b[off + 2]) << 16);
}
inline uint32_t le32(ByteSpan b, size_t off, const char* what = "a field") {
  need(b, off, 4, what);
  return static_cast<uint32_t>(b[off]) | (static_cast<uint32_t>(b[off + 1]) << 8) |
         (static_cast<uint32_t>(b[off + 2]) << 16) | (static_cast<uint32_t>(b[off + 3]) << 24);
}
inline uint64_t le64(ByteSpan b, size_t off, const char* what = "a field") {
  need(b, off, 8, what);
  // The outer check covers all 8 bytes, so the two inner 4-byte reads cannot fail and can keep the
  // default name.
  return static_cast<uint64_t>(le32(b, off)) | (static_cast<uint64_t>(le32(b, off + 4)) << 32);
}
// memcpy reinterprets the little-endian bits as an IEEE double without breaking aliasing rules;
// leFloat does the same with 4 bytes.
inline double leDouble(ByteSpan b, size_t off, const char* what = "a field") {
  uint64_t bits = le64(b, off, what);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}
inline float leFloat(ByteSpan b, size_t off, const char* what = "a field") {
  uint32_t bits = le32(b, off, what);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}
// The result is a view into b, not a copy, so it stays valid only while the underlying page does.
inline ByteSpan sub(ByteSpan b, size_t off, size_t size, const char* what = "a field") {
  need(b, off, size, what);
  return b.subspan(off, size);
}

// Writers for the write path; the caller has sized the buffer.
inline void put16(std::span<uint8_t> b, size_t off, uint16_t v) {
  // Low byte first; these writers check no bounds and rely on the caller's sizing.
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
}
inline void put24(std::span<uint8_t> b, size_t off, uint32_t v) {
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
  b[off + 2] = static_cast<uint8_t>(v >> 16);
}
inline void put32(std::span<uint8_t> b, size_t off, uint32_t v) {
  put16(b, off, static_cast<uint16_t>(v));
  put16(b, off + 2, static_cast<uint16_t>(v >> 16));
}
inline void put64(std::span<uint8_t> b, size_t off, uint64_t v) {
  put32(b, off, static_cast<uint32_t>(v));
  put32(b, off + 4, static_cast<uint32_t>(v >> 32));
}

// A page/row pointer as stored in 4 bytes: row number, then a 3-byte page number.
struct RowPointer {
  uint32_t page = 0;
  uint8_t row = 0;
  bool operator==(const RowPointer&) const = default;
};
// Byte off is the row number and the three bytes after it the page number, so 05 10 00 00 gives
// page 16, row 5.
inline RowPointer rowPointer(ByteSpan b, size_t off, const char* what = "a row pointer") {
  need(b, off, 4, what);
  return RowPointer{le24(b, off + 1), b[off]};
}

}  // namespace jet::format
