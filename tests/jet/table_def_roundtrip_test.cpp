// Table definitions: every table of every fixture decodes and re-encodes to the bytes
// Access stored, and laying those bytes over the table's own page chain gives back the
// stored pages (header fields exact, contents up to tdef_len).
#include <gtest/gtest.h>

#include "jet/format/table_def.h"
#include "jet/format/table_def_encode.h"
#include "roundtrip_support.h"

namespace {

using jet::format::ByteSpan;

std::vector<uint32_t> chainOf(jet::Database& db, uint32_t first) {
  std::vector<uint32_t> out;
  for (uint32_t n = first; n != 0; n = jet::format::le32(*db.pager().read(n), 4)) out.push_back(n);
  return out;
}

TEST(TableDefRoundTrip, EveryTableReEncodesToItsStoredDefinition) {
  REQUIRE_FIXTURES();
  size_t tables = 0, withIndexes = 0, withLongValues = 0, chained = 0, jet3 = 0, jet3Indexed = 0;
  for (auto& f : roundtrip::openAllFixtures()) {
    for (const auto& t : roundtrip::localTables(*f.db)) {
      SCOPED_TRACE(roundtrip::where(f, t));
      std::vector<uint8_t> stored = f.db->tableDefBytes(t.tdefPage);
      auto def = jet::format::decodeTableDef(stored, f.db->layout(), f.db->codePage());
      auto encoded = jet::format::encodeTableDef(def, f.db->layout(), f.db->codePage());
      ASSERT_LE(def.length, stored.size());
      // The first page's free space and next pointer belong to the page, not the definition
      // (encodeTableDef leaves them zero); they are checked with the page layout below.
      ByteSpan want = ByteSpan(stored).subspan(8, def.length - 8);
      ASSERT_GE(encoded.size(), 8u);
      ByteSpan got = ByteSpan(encoded).subspan(8);
      EXPECT_EQ(roundtrip::firstDifference(want, got), "");
      EXPECT_EQ(encoded[0], stored[0]);
      EXPECT_EQ(encoded[1], stored[1]);
      ++tables;
      if (f.db->layout().jet3) {
        ++jet3;
        if (!def.realIndexes.empty()) ++jet3Indexed;
      }
      if (!def.realIndexes.empty()) ++withIndexes;
      if (!def.longValueMaps.empty()) ++withLongValues;
      if (chainOf(*f.db, t.tdefPage).size() > 1) ++chained;
    }
  }
  // Make sure the fixtures exercised what the encoder writes, not just the simplest case.
  EXPECT_GT(tables, 100u);
  EXPECT_GT(withIndexes, 20u);
  EXPECT_GT(withLongValues, 5u);
  EXPECT_GT(chained, 0u);
  // Access 97 definitions (18-byte descriptors, 39- and 20-byte index blocks) too.
  EXPECT_GT(jet3, 30u);
  EXPECT_GT(jet3Indexed, 20u);
}

TEST(TableDefRoundTrip, LayingTheDefinitionOverItsChainGivesTheStoredPages) {
  REQUIRE_FIXTURES();
  for (auto& f : roundtrip::openAllFixtures()) {
    const auto& L = f.db->layout();
    for (const auto& t : roundtrip::localTables(*f.db)) {
      SCOPED_TRACE(roundtrip::where(f, t));
      auto def = jet::format::decodeTableDef(f.db->tableDefBytes(t.tdefPage), L, f.db->codePage());
      auto encoded = jet::format::encodeTableDef(def, L, f.db->codePage());
      auto chain = chainOf(*f.db, t.tdefPage);
      ASSERT_EQ(jet::format::tableDefPageCount(encoded.size(), L), chain.size());
      auto pages = jet::format::layOutTableDef(encoded, L, chain);
      ASSERT_EQ(pages.size(), chain.size());
      size_t remaining = encoded.size();
      for (size_t i = 0; i < chain.size(); ++i) {
        auto stored = f.db->pager().read(chain[i]);
        // Header: type, free space (Jet3: its signature bytes), next page.
        EXPECT_EQ(roundtrip::firstDifference(ByteSpan(*stored).subspan(0, 8), ByteSpan(pages[i]).subspan(0, 8)), "")
            << "page " << chain[i];
        // Contents up to the end of the definition; what follows is unused space.
        size_t start = i == 0 ? 0 : 8;
        size_t used = std::min(remaining, stored->size() - start);
        EXPECT_EQ(roundtrip::firstDifference(ByteSpan(*stored).subspan(8, start + used - 8),
                                             ByteSpan(pages[i]).subspan(8, start + used - 8)),
                  "")
            << "page " << chain[i];
        remaining -= used;
      }
    }
  }
}

}  // namespace
