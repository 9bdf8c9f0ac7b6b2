// The keys the walk has seen: a flat open-addressing hash set over one arena of key bytes.
// A node-based set of strings costs a node and a string buffer per key (two allocations
// and several cache misses per lookup); here a key is written once into the arena and the
// set holds only its place there (8 bytes a key), so memory grows with the distinct keys'
// text and a lookup touches one group of slots and the key's own bytes.
//
// The set is Abseil's flat_hash_set, which can prefetch the slots a key will probe: a
// caller that knows the keys to come (the thread that judges rows ahead of the walk) encodes
// a few keys ahead, prefetches them, and finds their slots in the cache by the time it adds
// them, instead of waiting on a cache miss per key.
//
// The arena is a list of chunks of 2 MiB (a longer key gets a chunk of its own), so it never
// copies itself to grow and wastes at most the end of its last chunk.
//
// A key whose characters all lie below U+0100 (most keys in Western tables) is kept at one
// byte a character, any other at two; a leading byte says which, so two keys are equal
// exactly when their kept bytes are.
#pragma once
#include <absl/container/flat_hash_set.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/huge_page_allocator.h"

namespace engine {

// A key in the form the set keeps it, with its hash: made once by SeenKeys::encode, then
// prefetched and added without being encoded or hashed again.
struct KeptKey {
  std::string bytes;
  size_t hash = 0;
};

class SeenKeys {
 public:
  SeenKeys();
  SeenKeys(const SeenKeys&) = delete;  // the set's hash and equality point at this object's arena
  SeenKeys& operator=(const SeenKeys&) = delete;

  // Room for this many keys, so the set never rehashes while the walk adds (a rehash
  // reads every key kept so far, each a cache miss).
  void reserve(size_t keys) { set_.reserve(keys); }
  bool contains(std::u16string_view key) const;
  // Adds a key that contains() has just answered false for (the run asks, then adds).
  void addNew(std::u16string_view key);
  // Adds a key unless the set holds it already, and says whether it did: contains() and
  // addNew() in one, the key encoded and hashed once.
  bool addIfNew(std::u16string_view key);
  // The same for a key encoded beforehand, and the prefetch that makes its lookup cheap a
  // few keys later (the set must not rehash in between: reserve() first).
  static void encode(std::u16string_view key, KeptKey& out);
  void prefetch(const KeptKey& key) const;
  bool addIfNew(const KeptKey& key);
  size_t size() const { return set_.size(); }
  // Forgets every key added after the first `count` (keys are kept in the order added).
  void keepFirst(size_t count);
  // Forgets every key and gives the memory back.
  void release();

 private:
  // A key's place in the arena: its chunk in the high 32 bits, its offset there in the low
  // 32. The key's bytes follow their length (LE32).
  using Place = uint64_t;
  // A key being looked up: its kept bytes and their hash.
  struct Probe {
    std::string_view bytes;
    size_t hash;
  };
  struct Hash {
    using is_transparent = void;
    const SeenKeys* owner;
    // The place being inserted has the hash of the key it holds; any other (a rehash, an
    // erase) is hashed again from its bytes.
    size_t operator()(Place p) const { return p == owner->addedPlace_ ? owner->addedHash_ : hashOf(owner->bytes(p)); }
    size_t operator()(const Probe& k) const { return k.hash; }
  };
  struct Equal {
    using is_transparent = void;
    const SeenKeys* owner;
    bool operator()(Place a, Place b) const { return a == b; }  // stored keys are distinct
    bool operator()(const Probe& k, Place p) const { return k.bytes == owner->bytes(p); }
    bool operator()(Place p, const Probe& k) const { return k.bytes == owner->bytes(p); }
  };
  static size_t hashOf(std::string_view bytes);

  std::string_view bytes(Place p) const {
    const char* at = chunks_[p >> 32].data() + (p & 0xFFFFFFFFu);
    uint32_t length = 0;
    for (int k = 3; k >= 0; --k) length = (length << 8) | static_cast<uint8_t>(at[k]);
    return {at + 4, length};
  }
  // The kept form of a key, in probe_; `remember` keeps the key itself too, for an addNew()
  // that follows with the same key (else probeKey_ is cleared).
  const KeptKey& encodeProbe(std::u16string_view key, bool remember = true) const;
  // Writes a key's kept form at the end of the arena and puts its place in the set.
  void keep(const KeptKey& kept);

  using Chunk = std::vector<char, HugePageAllocator<char>>;
  std::vector<Chunk> chunks_;
  // The last key contains() was asked about, its kept form and hash: addNew, which the run
  // calls with that same key, reuses both instead of encoding and hashing it again.
  mutable std::u16string probeKey_;  // empty when forgotten (a key never is)
  mutable KeptKey probe_;
  Place addedPlace_ = ~Place{0};  // the place being inserted, and its hash
  size_t addedHash_ = 0;
  absl::flat_hash_set<Place, Hash, Equal, HugePageAllocator<Place>> set_;
};

}  // namespace engine
