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

size_t SeenKeys::hashOf(std::string_view bytes) {
  // libstdc++ hashes the bytes with a murmur-style function, which spreads them well enough
  // for the set (it takes the low seven bits as a tag and the rest for the position).
  return std::hash<std::string_view>{}(bytes);
}

SeenKeys::SeenKeys() : set_(0, Hash{this}, Equal{this}) {}

void SeenKeys::encode(std::u16string_view key, KeptKey& out) {
  bool narrow = std::all_of(key.begin(), key.end(), [](char16_t c) { return c < 0x100; });
  // Sized once and written through a pointer: a push_back per byte was a visible part of a
  // million-row walk.
  out.bytes.resize(1 + key.size() * (narrow ? 1 : 2));
  char* at = out.bytes.data();
  *at++ = narrow ? '\1' : '\2';
  if (narrow) {
    for (char16_t c : key) *at++ = static_cast<char>(c);
  } else {
    for (char16_t c : key) {
      *at++ = static_cast<char>(c & 0xFF);
      *at++ = static_cast<char>(c >> 8);
    }
  }
  out.hash = hashOf(out.bytes);
}

const KeptKey& SeenKeys::encodeProbe(std::u16string_view key, bool remember) const {
  if (!probeKey_.empty() && key == probeKey_) return probe_;
  encode(key, probe_);
  if (remember) probeKey_.assign(key);
  else probeKey_.clear();
  return probe_;
}

// GCC takes a function that does nothing but prefetch for one without effects and drops
// calls to it before inlining, so the set's prefetch() vanished with asserts off: flattened,
// its prefetches are in this function's body, which callers elsewhere cannot see through.
[[gnu::flatten]] void SeenKeys::prefetch(const KeptKey& key) const { set_.prefetch(Probe{key.bytes, key.hash}); }

bool SeenKeys::contains(std::u16string_view key) const {
  const KeptKey& kept = encodeProbe(key);
  return set_.contains(Probe{kept.bytes, kept.hash});
}

void SeenKeys::addNew(std::u16string_view key) { keep(encodeProbe(key)); }

bool SeenKeys::addIfNew(std::u16string_view key) { return addIfNew(encodeProbe(key, false)); }

bool SeenKeys::addIfNew(const KeptKey& kept) {
  if (set_.contains(Probe{kept.bytes, kept.hash})) return false;
  keep(kept);
  return true;
}

void SeenKeys::keep(const KeptKey& kept) {
  if (kept.bytes.size() > 0xFFFFFFF0u) throw std::length_error("A row's key is longer than the set of seen keys can hold (4 GB).");
  size_t need = kept.bytes.size() + 4;
  if (chunks_.empty() || chunks_.back().capacity() - chunks_.back().size() < need) {
    chunks_.emplace_back();
    chunks_.back().reserve(std::max(kChunk, need));
  }
  auto& chunk = chunks_.back();
  uint64_t at = chunk.size();
  auto length = static_cast<uint32_t>(kept.bytes.size());
  for (int k = 0; k < 4; ++k) chunk.push_back(static_cast<char>(length >> (8 * k)));
  chunk.insert(chunk.end(), kept.bytes.begin(), kept.bytes.end());
  addedPlace_ = ((chunks_.size() - 1) << 32) | at;
  addedHash_ = kept.hash;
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
  probe_ = KeptKey{};
  std::u16string().swap(probeKey_);
}

}  // namespace engine
