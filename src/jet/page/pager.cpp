#include "jet/page/pager.h"

#include <array>

#include "jet/error.h"
#include "jet/page/rc4.h"

namespace jet::page {

namespace {
constexpr size_t kCachePages = 8192;  // 32 MiB of 4 KB pages
}

Pager::Pager(io::File file, uint32_t pageSize, PageCodec codec)
    : file_(std::move(file)), pageSize_(pageSize), codec_(codec) {
  uint64_t size = file_.size();
  uint64_t count = (size + pageSize_ - 1) / pageSize_;  // a short last page reads zero-padded
  if (count > 0xFFFFFFu) damaged("the file is larger than the format allows");
  pageCount_ = static_cast<uint32_t>(count);
}

void Pager::decode(uint32_t n, PageData& data) const {
  if (n == 0 || codec_.kind == PageCodec::Kind::Plain) return;
  uint32_t k = codec_.key ^ n;
  std::array<uint8_t, 4> key{static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k >> 16),
                             static_cast<uint8_t>(k >> 24)};
  rc4Apply(key, data);
}

PageRef Pager::read(uint32_t n) {
  if (n >= pageCount_) damaged("a reference points to page " + std::to_string(n) + ", past the end of the file");
  if (auto it = cache_.find(n); it != cache_.end()) return it->second;
  auto data = std::make_shared<PageData>(pageSize_);
  file_.readAt(static_cast<uint64_t>(n) * pageSize_, *data);
  decode(n, *data);
  if (cache_.size() >= kCachePages) {
    // Evict in insertion order; pages still held by a caller stay alive through their ref.
    cache_.erase(order_[evictAt_]);
    order_[evictAt_] = n;
    evictAt_ = (evictAt_ + 1) % order_.size();
  } else {
    order_.push_back(n);
  }
  PageRef ref = data;
  cache_.emplace(n, ref);
  return ref;
}

}  // namespace jet::page
