// --match access: two texts are one key exactly when the index writer gives them the same
// key in their column's sort order; texts past the part an index key holds stay apart.
#include <gtest/gtest.h>

#include "engine/access_match.h"

namespace {

using jet::format::SortOrder;

ado::Variant text(const std::u16string& s) { return ado::Variant{s}; }

bool same(const ado::Variant& a, const ado::Variant& b) { return a == b; }

TEST(AccessMatch, TextsAreOneKeyExactlyWhenTheirIndexKeysAre) {
  const std::vector<std::u16string> texts = {u"Smith", u"SMITH", u"smith", u"Smyth", u"Ann", u"Ann ", u"ann  ",
                                             u"café", u"CAFÉ", u"cafe", u"O'Neil", u"ONeil", u"co-op", u"coop",
                                             u"", u"Ärger", u"ärger", u"Arger"};
  for (SortOrder order : {SortOrder::General, SortOrder::GeneralLegacy, SortOrder::General97}) {
    engine::FieldMatch m{order, 1252};
    for (const auto& a : texts) {
      for (const auto& b : texts) {
        bool sameKey = jet::format::encodeTextKey(a, order, false) == jet::format::encodeTextKey(b, order, false);
        EXPECT_EQ(engine::accessMatchValue(text(a), m) == engine::accessMatchValue(text(b), m), sameKey)
            << static_cast<int>(order) << ": " << std::string(a.begin(), a.end()) << " / " << std::string(b.begin(), b.end());
      }
    }
    // Letter case alone never separates two texts; Null is the empty text.
    EXPECT_TRUE(same(engine::accessMatchValue(text(u"Smith"), m), engine::accessMatchValue(text(u"SMITH"), m)));
    EXPECT_TRUE(same(engine::accessMatchValue(ado::Variant{}, m), engine::accessMatchValue(text(u""), m)));
  }
}

TEST(AccessMatch, LongTextsAreComparedWhole) {
  engine::FieldMatch m{SortOrder::General, 1252};
  std::u16string a(300, u'a'), b = a, c = a;
  b[280] = u'A';  // case only, past the 255 units an index key holds
  c[280] = u'b';
  EXPECT_TRUE(same(engine::accessMatchValue(text(a), m), engine::accessMatchValue(text(b), m)));
  EXPECT_FALSE(same(engine::accessMatchValue(text(a), m), engine::accessMatchValue(text(c), m)));
  // A text whose key would pass what one index key may hold is still keyed, whole.
  std::u16string accents(255, u'\u00E9');
  EXPECT_FALSE(same(engine::accessMatchValue(text(accents), m), engine::accessMatchValue(text(accents + u"x"), m)));
}

TEST(AccessMatch, OtherValuesAndFieldsAreComparedAsTheyAre) {
  engine::FieldMatch text97{SortOrder::General97, 1252}, notText{};
  EXPECT_TRUE(same(engine::accessMatchValue(ado::Variant{int32_t{7}}, text97), ado::Variant{int32_t{7}}));
  EXPECT_TRUE(same(engine::accessMatchValue(text(u"Smith"), notText), text(u"Smith")));
  EXPECT_FALSE(same(engine::accessMatchValue(text(u"Smith"), notText), engine::accessMatchValue(text(u"SMITH"), notText)));
}

}  // namespace
