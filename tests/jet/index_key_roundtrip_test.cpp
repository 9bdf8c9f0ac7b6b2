// Index keys: every entry of every fixture index holds the key of the row it points to.
// The key is rebuilt from the row's decoded values, so both the segment encoders and the
// way a row's columns are put together are compared with what Access stored.
#include <gtest/gtest.h>

#include <map>

#include "jet/error.h"
#include "jet/format/index_key.h"
#include "jet/format/index_page.h"
#include "jet/store/table_reader.h"
#include "roundtrip_support.h"

namespace {

using jet::format::IndexPage;

// Every entry of an index in leaf order: down the left edge, then along the leaf chain.
std::vector<std::vector<uint8_t>> leafEntries(jet::Database& db, uint32_t root) {
  std::vector<std::vector<uint8_t>> out;
  auto load = [&](uint32_t n) { return jet::format::decodeIndexPage(*db.pager().read(n), db.layout()); };
  IndexPage p = load(root);
  while (p.type == jet::format::kPageIndexNode)
    p = load(p.entries.empty() ? p.tail : jet::format::be32(p.entries.front(), p.entries.front().size() - 4));
  for (size_t guard = 0;; ++guard) {
    out.insert(out.end(), p.entries.begin(), p.entries.end());
    if (p.next == 0 || guard > db.pager().pageCount()) break;
    p = load(p.next);
  }
  return out;
}

std::string typesOf(const jet::format::TableDef& def, const jet::format::RealIndexDef& index) {
  std::string s;
  for (const auto& ic : index.columns)
    for (const auto& c : def.columns)
      if (c.id == ic.columnId) s += std::to_string(c.rawType) + (ic.ascending ? "a " : "d ");
  return s;
}

bool hasUndefinedCodePageByte(jet::Database& db, const jet::format::TableDef& def,
                              const jet::format::RealIndexDef& index, const jet::format::RowView& row) {
  for (const auto& ic : index.columns)
    for (const auto& c : def.columns)
      if (c.id == ic.columnId && c.type() == jet::ColumnType::Text) {
        auto v = jet::readColumn(db, row, c);
        if (auto* s = std::get_if<std::u16string>(&v); s && s->find(u'\uFFFD') != std::u16string::npos) return true;
      }
  return false;
}

TEST(IndexKeyRoundTrip, EveryStoredKeyIsTheKeyOfItsRow) {
  REQUIRE_FIXTURES();
  std::map<int, size_t> matchedByType;  // column type -> entries matched holding it
  size_t matched = 0, skipped = 0, lossy = 0, jet3 = 0;
  for (auto& f : roundtrip::openAllFixtures()) {
    auto& db = *f.db;
    for (const auto& t : roundtrip::localTables(db)) {
      auto def = db.tableDef(t.tdefPage);
      for (size_t i = 0; i < def->realIndexes.size(); ++i) {
        const auto& index = def->realIndexes[i];
        SCOPED_TRACE(roundtrip::where(f, t) + " index " + std::to_string(i) + " types " + typesOf(*def, index));
        for (const auto& e : leafEntries(db, index.rootPage)) {
          ASSERT_GT(e.size(), 4u);
          jet::format::RowPointer at{jet::format::be24(e, e.size() - 4), e.back()};
          jet::page::PageRef keep;
          auto row = jet::rowAt(db, *def, jet::RowLocation{at.page, at.row}, keep);
          ASSERT_TRUE(row.has_value());
          // Jet3 text reaches us decoded; the five bytes Windows-1252 leaves undefined decode to
          // U+FFFD, which cannot give back the byte the key was made from.
          if (db.layout().jet3 && hasUndefinedCodePageByte(db, *def, index, *row)) {
            ++lossy;
            continue;
          }
          std::vector<uint8_t> key;
          try {
            key = jet::format::indexKeyOf(
                *def, index, [&](const jet::format::ColumnDef& c) { return jet::readColumn(db, *row, c); },
                db.layout(), db.codePage());
          } catch (const jet::Error& err) {
            ASSERT_EQ(err.kind(), jet::ErrorKind::Unsupported) << err.what();
            ++skipped;
            continue;
          } catch (const std::invalid_argument&) {
            ++skipped;  // a text key longer than we dare to write
            continue;
          }
          std::vector<uint8_t> storedKey(e.begin(), e.end() - 4);
          EXPECT_EQ(roundtrip::firstDifference(storedKey, key), "") << "entry of row " << int(at.row) << " on page "
                                                                    << at.page;
          EXPECT_EQ(jet::format::indexEntry(key, at), e);
          ++matched;
          if (db.layout().jet3) ++jet3;  // General 97 text keys among them
          for (const auto& ic : index.columns)
            for (const auto& c : def->columns)
              if (c.id == ic.columnId) ++matchedByType[c.rawType];
        }
      }
    }
  }
  std::string summary;
  for (auto [type, n] : matchedByType) summary += " type " + std::to_string(type) + ": " + std::to_string(n);
  std::printf("entries compared %zu, skipped %zu, lossy Jet3 text %zu;%s\n", matched, skipped, lossy, summary.c_str());
  EXPECT_GT(matched, 1000u);
  EXPECT_GT(jet3, 500u);
}

TEST(IndexKey, NumbersOrderAsUnsignedBytes) {
  using jet::format::longKey;
  // The documented MSysObjects ParentId form: top bit flipped, big-endian.
  EXPECT_EQ(longKey(2, false), (std::vector<uint8_t>{0x7F, 0x80, 0x00, 0x00, 0x02}));
  EXPECT_EQ(longKey(0x0F000001, false), (std::vector<uint8_t>{0x7F, 0x8F, 0x00, 0x00, 0x01}));
  EXPECT_LT(longKey(-5, false), longKey(3, false));
  EXPECT_GT(longKey(-5, true), longKey(3, true));
  EXPECT_LT(jet::format::doubleKey(-2.5, false), jet::format::doubleKey(-1.0, false));
  EXPECT_LT(jet::format::doubleKey(-1.0, false), jet::format::doubleKey(0.0, false));
  EXPECT_LT(jet::format::doubleKey(0.5, false), jet::format::doubleKey(7.0, false));
  EXPECT_LT(jet::format::singleKey(-3.0f, false), jet::format::singleKey(2.0f, false));
  EXPECT_LT(jet::format::nullKey(false), longKey(INT32_MIN, false));
  EXPECT_GT(jet::format::nullKey(true), longKey(INT32_MAX, true));
}

}  // namespace
