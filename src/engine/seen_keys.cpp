#include "engine/seen_keys.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <stdexcept>

namespace engine {

namespace {
constexpr size_t kChunk = kHugePage;
}  // namespace

size_t SeenKeys::Hash::operator()(std::string_view s) const {
  // The probe was hashed when it was encoded (with the same function as below: libstdc++
  // hashes the bytes with a murmur-style function; the flat set mixes the result once more
  // before it picks a group).
  if (s.data() == owner->probe_.data() && s.size() == owner->probe_.size()) return owner->probeHash_;
  return std::hash<std::string_view>{}(s);
}

SeenKeys::SeenKeys() : set_(0, Hash{this}, Equal{this}) {}

std::string_view SeenKeys::encode(std::u16string_view key, bool remember) const {
  if (!probeKey_.empty() && key == probeKey_) return probe_;
  bool narrow = std::all_of(key.begin(), key.end(), [](char16_t c) { return c < 0x100; });
  // Sized once and written through a pointer: a push_back per byte was a visible part of a
  // million-row walk.
  probe_.resize(1 + key.size() * (narrow ? 1 : 2));
  char* out = probe_.data();
  *out++ = narrow ? '\1' : '\2';
  if (narrow) {
    for (char16_t c : key) *out++ = static_cast<char>(c);
  } else {
    for (char16_t c : key) {
      *out++ = static_cast<char>(c & 0xFF);
      *out++ = static_cast<char>(c >> 8);
    }
  }
  if (remember) probeKey_.assign(key);
  else probeKey_.clear();
  probeHash_ = std::hash<std::string_view>{}(std::string_view(probe_));
  return probe_;
}

bool SeenKeys::contains(std::u16string_view key) const { return set_.contains(encode(key)); }

void SeenKeys::addNew(std::u16string_view key) { keep(encode(key)); }

bool SeenKeys::addIfNew(std::u16string_view key) {
  std::string_view kept = encode(key, false);
  if (set_.contains(kept)) return false;
  keep(kept);
  return true;
}

void SeenKeys::keep(std::string_view kept) {
  if (kept.size() > 0xFFFFFFF0u) throw std::length_error("A row's key is longer than the set of seen keys can hold (4 GB).");
  size_t need = kept.size() + 4;
  if (chunks_.empty() || chunks_.back().capacity() - chunks_.back().size() < need) {
    chunks_.emplace_back();
    chunks_.back().reserve(std::max(kChunk, need));
  }
  auto& chunk = chunks_.back();
  uint64_t at = chunk.size();
  auto length = static_cast<uint32_t>(kept.size());
  for (int k = 0; k < 4; ++k) chunk.push_back(static_cast<char>(length >> (8 * k)));
  chunk.insert(chunk.end(), kept.begin(), kept.end());
  addedPlace_ = ((chunks_.size() - 1) << 32) | at;
  set_.insert(addedPlace_);
  addedPlace_ = ~Place{0};
}

void SeenKeys::keepFirst(size_t count) {
  if (count >= set_.size()) return;
  // The arena holds the keys one after another in the order they were added: the first
  // `count` are skipped, each later one leaves the set, and the arena is cut where they began.
  size_t seen = 0;
  std::optional<std::pair<size_t, size_t>> cut;
  for (size_t c = 0; c < chunks_.size(); ++c) {
    for (size_t at = 0; at < chunks_[c].size();) {
      Place p = (uint64_t{c} << 32) | at;
      size_t length = bytes(p).size();
      if (seen++ >= count) {
        if (!cut) cut.emplace(c, at);
        set_.erase(p);
      }
      at += 4 + length;
    }
  }
  if (!cut) return;
  chunks_.resize(cut->first + 1);
  chunks_.back().resize(cut->second);
}

void SeenKeys::release() {
  decltype(set_)(0, Hash{this}, Equal{this}).swap(set_);
  std::vector<Chunk>().swap(chunks_);
  std::string().swap(probe_);
  std::u16string().swap(probeKey_);
}

}  // namespace engine
