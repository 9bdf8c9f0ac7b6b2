// The set of seen keys survives many keys over several arena chunks (each a huge-page
// block), keys longer than a chunk, keys that differ only in their wide characters, and
// being cut back to its first keys the way the walk takes over from the thread ahead.
#include <gtest/gtest.h>

#include <string>

#include "engine/seen_keys.h"

namespace {

std::u16string keyOf(size_t n) {
  // About 40 characters: 200,000 of them fill several 2 MiB chunks.
  std::u16string k = u"customer-" + std::u16string(30, u'x');
  for (char c : std::to_string(n)) k.push_back(static_cast<char16_t>(c));
  return k;
}

TEST(SeenKeys, KeepsEveryKeyOverManyChunksAndCutsBackToTheFirst) {
  engine::SeenKeys seen;
  seen.reserve(100000);  // fewer than are added: the set grows past its reserve too
  constexpr size_t kKeys = 200000;
  for (size_t n = 0; n < kKeys; ++n) ASSERT_TRUE(seen.addIfNew(keyOf(n))) << n;
  for (size_t n = 0; n < kKeys; n += 997) EXPECT_FALSE(seen.addIfNew(keyOf(n))) << n;
  EXPECT_EQ(seen.size(), kKeys);

  // A key encoded and prefetched ahead is the same key as when given as text.
  engine::KeptKey ahead;
  engine::SeenKeys::encode(keyOf(42), ahead);
  seen.prefetch(ahead);
  EXPECT_FALSE(seen.addIfNew(ahead));
  engine::SeenKeys::encode(u"\u6771" + keyOf(42), ahead);
  seen.prefetch(ahead);
  EXPECT_TRUE(seen.addIfNew(ahead));
  EXPECT_FALSE(seen.addIfNew(u"\u6771" + keyOf(42)));
  EXPECT_EQ(seen.size(), kKeys + 1);

  seen.keepFirst(150001);
  EXPECT_EQ(seen.size(), 150001u);
  EXPECT_TRUE(seen.contains(keyOf(150000)));
  EXPECT_FALSE(seen.contains(keyOf(150001)));
  EXPECT_FALSE(seen.contains(keyOf(kKeys - 1)));
  // Keys added after the cut land where the forgotten ones were and are found again.
  seen.addNew(keyOf(kKeys - 1));
  EXPECT_TRUE(seen.contains(keyOf(kKeys - 1)));
  EXPECT_TRUE(seen.contains(keyOf(0)));
}

TEST(SeenKeys, TellsNarrowFromWideAndHoldsKeysLongerThanAChunk) {
  engine::SeenKeys seen;
  // "M\u00fcller" is kept a byte a character; the same bytes read as one wide character
  // must not make it a duplicate of a two-byte key.
  EXPECT_TRUE(seen.addIfNew(u"M\u00fcller"));
  EXPECT_TRUE(seen.addIfNew(u"M\u00fcller "));
  EXPECT_TRUE(seen.addIfNew(u"\u6771\u4eac"));
  EXPECT_TRUE(seen.addIfNew(u"\u0071\u0067"));  // the bytes 71 67 but narrow: a different key
  EXPECT_FALSE(seen.addIfNew(u"\u6771\u4eac"));

  std::u16string longKey(3u << 20, u'a');  // 3 MiB of narrow characters: a chunk of its own
  EXPECT_TRUE(seen.addIfNew(longKey));
  EXPECT_TRUE(seen.addIfNew(u"after"));
  longKey.back() = u'b';
  EXPECT_TRUE(seen.addIfNew(longKey));
  longKey.back() = u'a';
  EXPECT_FALSE(seen.addIfNew(longKey));
  EXPECT_FALSE(seen.addIfNew(u"after"));
  EXPECT_FALSE(seen.addIfNew(u"M\u00fcller"));

  seen.release();
  EXPECT_EQ(seen.size(), 0u);
  EXPECT_TRUE(seen.addIfNew(u"M\u00fcller"));
}

}  // namespace
