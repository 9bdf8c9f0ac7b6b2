#include "engine/seen_keys.h"

#include <functional>
#include <stdexcept>

namespace engine {

namespace {
constexpr uint64_t kLongestKey = 0xFFFFFF;         // 24 bits of length
constexpr uint64_t kLargestArena = uint64_t{1} << 40;  // 40 bits of offset
}  // namespace

size_t SeenKeys::Hash::operator()(std::u16string_view s) const {
  // libstdc++ hashes the bytes with a murmur-style function; the flat set mixes the result
  // once more before it picks a group.
  return std::hash<std::u16string_view>{}(s);
}

SeenKeys::SeenKeys() : set_(0, Hash{this}, Equal{this}) {}

void SeenKeys::reserve(size_t keys) { set_.reserve(keys); }

bool SeenKeys::contains(std::u16string_view key) const { return set_.contains(key); }

void SeenKeys::addNew(std::u16string_view key) {
  if (key.size() > kLongestKey) throw std::length_error("A row's key is longer than 16 million characters.");
  uint64_t at = arena_.size();
  if (at + key.size() > kLargestArena) throw std::length_error("The keys seen so far fill the largest arena.");
  arena_.insert(arena_.end(), key.begin(), key.end());
  set_.insert((at << 24) | key.size());
}

void SeenKeys::release() {
  decltype(set_)(0, Hash{this}, Equal{this}).swap(set_);
  std::vector<char16_t>().swap(arena_);
}

}  // namespace engine
