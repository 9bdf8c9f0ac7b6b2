// Index pages: every page of every fixture index (reached from the root down through every
// child and along each level's chain) decodes and re-encodes to the bytes Access stored,
// from the page start to the end of the last entry. Past that end Access leaves whatever
// the page held before (old entries of a page that shrank, bytes of a reused page); those
// bytes mean nothing, the encoder writes zeros there, and they are not compared.
#include <gtest/gtest.h>

#include <set>

#include "jet/format/index_page.h"
#include "jet/format/table_def.h"
#include "roundtrip_support.h"

namespace {

using jet::format::ByteSpan;
using jet::format::IndexPage;

// Every page of the tree under `root`: node children, then each page's chain neighbours.
std::set<uint32_t> treePages(jet::Database& db, uint32_t root) {
  std::set<uint32_t> seen;
  std::vector<uint32_t> todo{root};
  while (!todo.empty()) {
    uint32_t n = todo.back();
    todo.pop_back();
    if (n == 0 || n >= db.pager().pageCount() || !seen.insert(n).second) continue;
    auto p = jet::format::decodeIndexPage(*db.pager().read(n), db.layout());
    if (p.type == jet::format::kPageIndexNode) {
      for (const auto& e : p.entries) todo.push_back(jet::format::be32(e, e.size() - 4));
      todo.push_back(p.tail);
    }
    todo.push_back(p.next);
    todo.push_back(p.prev);
  }
  return seen;
}

TEST(IndexPageRoundTrip, EveryIndexPageReEncodesToItsStoredBytes) {
  REQUIRE_FIXTURES();
  size_t pages = 0, nodes = 0, compressed = 0, multiLevel = 0, jet3 = 0;
  for (auto& f : roundtrip::openAllFixtures()) {
    const auto& L = f.db->layout();
    for (const auto& t : roundtrip::localTables(*f.db)) {
      auto def = f.db->tableDef(t.tdefPage);
      for (size_t i = 0; i < def->realIndexes.size(); ++i) {
        for (uint32_t n : treePages(*f.db, def->realIndexes[i].rootPage)) {
          SCOPED_TRACE(roundtrip::where(f, t) + " index " + std::to_string(i) + " page " + std::to_string(n));
          auto ref = f.db->pager().read(n);
          ByteSpan stored = *ref;
          IndexPage p = jet::format::decodeIndexPage(stored, L);
          ASSERT_TRUE(p.type == jet::format::kPageIndexLeaf || p.type == jet::format::kPageIndexNode);
          EXPECT_TRUE(jet::format::fitsIndexPage(p, L));
          auto encoded = jet::format::encodeIndexPage(p, L);
          ASSERT_EQ(encoded.size(), stored.size());
          size_t end = L.pageSize - jet::format::le16(stored, 2);
          ASSERT_LE(end, stored.size());
          EXPECT_EQ(roundtrip::firstDifference(stored.first(end), ByteSpan(encoded).first(end)), "");
          for (size_t k = end; k < encoded.size(); ++k) ASSERT_EQ(encoded[k], 0) << k;
          ++pages;
          if (L.jet3) ++jet3;  // one-byte prefix length, entries from 0xF8
          if (p.type == jet::format::kPageIndexNode) ++nodes;
          if (p.level > 1) ++multiLevel;
          if (jet::format::indexSharedPrefix(p, L) > 0) ++compressed;
        }
      }
    }
  }
  EXPECT_GT(pages, 100u);
  EXPECT_GT(nodes, 0u);
  EXPECT_GT(jet3, 50u);
  EXPECT_GE(compressed, 3u);  // the nearly full leaves of testIndexCodesV1997.mdb
  std::printf("index pages %zu, nodes %zu, with a shared prefix %zu, above level 1 %zu\n", pages, nodes, compressed,
              multiLevel);
}

TEST(IndexPageRoundTrip, AnEmptyLeafHasTheWholeEntryAreaFree) {
  for (auto v : {jet::format::FileVersion::Jet4, jet::format::FileVersion::Jet3}) {
    const auto& L = jet::format::layoutFor(v);
    IndexPage p;
    p.owner = 2;
    auto page = jet::format::encodeIndexPage(p, L);
    // Jet4 page 4096, entries from 0x1E0: 3616 free, the figure Access writes.
    uint16_t expect = v == jet::format::FileVersion::Jet4 ? 3616 : static_cast<uint16_t>(2048 - 0xF8);
    EXPECT_EQ(jet::format::le16(page, 2), expect);
    EXPECT_EQ(page[0], 0x04);
    EXPECT_EQ(page[1], 0x01);
    EXPECT_EQ(jet::format::le32(page, 4), 2u);
    EXPECT_TRUE(jet::format::decodeIndexPage(page, L).entries.empty());
  }
}

TEST(IndexPageRoundTrip, ALeafThatOverflowsWholeSharesItsPrefix) {
  const auto& L = jet::format::layoutFor(jet::format::FileVersion::Jet4);
  IndexPage p;
  // 200 entries of 24 bytes (4800 > 3616 bytes) that share 20 bytes: 24 + 199 * 4 fit.
  for (int i = 0; i < 200; ++i) {
    std::vector<uint8_t> e(24, 0x7F);
    e[20] = 0x00;
    e[21] = 0x00;
    e[22] = static_cast<uint8_t>(i / 100 + 1);
    e[23] = static_cast<uint8_t>(i % 100);
    p.entries.push_back(e);
  }
  ASSERT_TRUE(jet::format::fitsIndexPage(p, L));
  EXPECT_EQ(jet::format::indexSharedPrefix(p, L), 22u);
  auto page = jet::format::encodeIndexPage(p, L);
  EXPECT_EQ(jet::format::le16(page, 0x18), 22u);
  EXPECT_EQ(jet::format::decodeIndexPage(page, L).entries, p.entries);
  // Nodes are never compressed, so the same entries do not fit a node.
  p.type = jet::format::kPageIndexNode;
  EXPECT_FALSE(jet::format::fitsIndexPage(p, L));
  EXPECT_THROW(jet::format::encodeIndexPage(p, L), std::invalid_argument);
}

}  // namespace
