// The keys the walk has seen: a flat open-addressing hash set over one arena of key text.
// A node-based set of strings costs a node and a string buffer per key (two allocations
// and several cache misses per lookup); here a key is written once into the arena and the
// set holds only its place there (8 bytes a key), so memory grows with the distinct keys'
// text and a lookup touches one group of slots and the key's own characters.
#pragma once
#include <boost/unordered/unordered_flat_set.hpp>
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {

class SeenKeys {
 public:
  SeenKeys();
  SeenKeys(const SeenKeys&) = delete;  // the set's hash and equality point at this object's arena
  SeenKeys& operator=(const SeenKeys&) = delete;

  // Makes room for about this many keys, so the walk's inserts do not rehash.
  void reserve(size_t keys);
  bool contains(std::u16string_view key) const;
  // Adds a key that contains() has just answered false for (the run asks, then adds).
  void addNew(std::u16string_view key);
  size_t size() const { return set_.size(); }
  // Forgets every key and gives the memory back.
  void release();

 private:
  // A key's place in the arena: offset in the high 40 bits, length in the low 24.
  using Place = uint64_t;
  struct Hash {
    using is_transparent = void;
    const SeenKeys* owner;
    size_t operator()(Place p) const { return (*this)(owner->text(p)); }
    size_t operator()(std::u16string_view s) const;
  };
  struct Equal {
    using is_transparent = void;
    const SeenKeys* owner;
    bool operator()(Place a, Place b) const { return a == b; }  // stored keys are distinct
    bool operator()(std::u16string_view s, Place p) const { return s == owner->text(p); }
    bool operator()(Place p, std::u16string_view s) const { return s == owner->text(p); }
  };

  std::u16string_view text(Place p) const {
    return {arena_.data() + (p >> 24), static_cast<size_t>(p & 0xFFFFFF)};
  }

  std::vector<char16_t> arena_;
  boost::unordered_flat_set<Place, Hash, Equal> set_;
};

}  // namespace engine
