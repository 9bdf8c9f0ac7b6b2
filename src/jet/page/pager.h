// The pager: numbered pages of one database file, decoded (un-encrypted) on the way in,
// cached in memory. Pages are handed out as shared, immutable buffers.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "jet/io/file.h"

namespace jet::page {

using PageData = std::vector<uint8_t>;
using PageRef = std::shared_ptr<const PageData>;

// How pages other than page 0 are stored.
struct PageCodec {
  enum class Kind { Plain, JetRc4 } kind = Kind::Plain;
  uint32_t key = 0;  // JetRc4: the 4-byte key of the header; page n uses key ^ n
};

class Pager {
 public:
  Pager(io::File file, uint32_t pageSize, PageCodec codec);

  uint32_t pageSize() const { return pageSize_; }
  uint32_t pageCount() const { return pageCount_; }
  // A page; DamagedFile when n is past the end of the file.
  PageRef read(uint32_t n);
  io::File& file() { return file_; }

 private:
  void decode(uint32_t n, PageData& data) const;

  io::File file_;
  uint32_t pageSize_;
  uint32_t pageCount_;
  PageCodec codec_;
  std::unordered_map<uint32_t, PageRef> cache_;
  std::vector<uint32_t> order_;  // insertion order, for eviction
  size_t evictAt_ = 0;
};

}  // namespace jet::page
