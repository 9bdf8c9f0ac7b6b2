// Text index keys against bytes Access wrote into real files and the worked cases of
// ../shared/data/text-index-codes/README.md (sections 4 and 5), plus the properties a unique
// index relies on: equal keys for names Access treats as equal, and Access's leaf order.
#include "jet/format/text_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using jet::format::encodeTextKey;
using jet::format::encodeTextKey97;
using jet::format::SortOrder;
using Bytes = std::vector<uint8_t>;

// The loops below use this to check properties that must hold in every collation, Jet3 included.
constexpr SortOrder kAllOrders[] = {SortOrder::General97, SortOrder::GeneralLegacy, SortOrder::General};

// Splits on whitespace and reads each token as hex. std::stoul throws on a token that is not hex,
// such as the ellipsis, so keyMatches splits around the gap before calling this.
Bytes hex(std::string_view text) {
  Bytes out;
  std::istringstream in{std::string(text)};
  std::string token;
  while (in >> token) out.push_back(static_cast<uint8_t>(std::stoul(token, nullptr, 16)));
  return out;
}

// Prints upper-case hex pairs separated by single spaces, the same form as the expected strings,
// so failure output lines up with the README text.
std::string show(const Bytes& bytes) {
  std::string out;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// Concatenates the bytes of one unit the given number of times; for example, repeat("0E 21", 64)
// gives 128 bytes.
Bytes repeat(std::string_view unit, size_t times) {
  Bytes one = hex(unit), out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), one.begin(), one.end());
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The README leaves bytes out with "…": then only the bytes before and after it are known.
::testing::AssertionResult keyMatches(const Bytes& key, std::string_view expected) {
  static constexpr std::string_view kGap = "…";
  // With no gap, head is the whole expected string and tail stays empty. A gap at the very start,
  // as in "… 0E 70 …", leaves head empty, so only the tail is checked.
  size_t gap = expected.find(kGap);
  Bytes head = hex(expected.substr(0, gap));
  Bytes tail = gap == std::string_view::npos ? Bytes{} : hex(expected.substr(gap + kGap.size()));
  // Without a gap the key must equal head exactly. With a gap, head is matched from the front and
  // tail from the back through reverse iterators, and the length check keeps the two from
  // overlapping. The gap may stand for zero bytes.
  bool ok = gap == std::string_view::npos ? key == head
                                          : key.size() >= head.size() + tail.size() &&
                                                std::equal(head.begin(), head.end(), key.begin()) &&
                                                std::equal(tail.rbegin(), tail.rend(), key.rbegin());
  if (ok) return ::testing::AssertionSuccess();
  // The failure message puts the bytes actually produced above the expected text, so the first
  // differing pair can be spotted by eye.
  return ::testing::AssertionFailure() << "got      " << show(key) << "\nexpected " << expected;
}

// Ascending is the default, so most calls name only the value and the collation.
Bytes key(std::u16string_view value, SortOrder order, bool descending = false) {
  return encodeTextKey(value, order, descending);
}

// One worked case: a label for failure output, the value, the collation, the direction, and the
// expected bytes in keyMatches form (which may contain a gap).
struct Case {
  const char* what;
  std::u16string_view value;
  SortOrder order;
  bool descending;
  std::string_view expected;
};

// README section 5, one row per value and collation. [HX] rows were also seen in real files.
const Case kReadmeCases[] = {
    {"Table1", u"Table1", SortOrder::GeneralLegacy, false, "7F 6D 4A 4C 5E 51 38 01 00"},
    {"Table1", u"Table1", SortOrder::General, false, "7F 0E 99 0E 02 0E 09 0E 48 0E 21 0D 19 01 00"},
    {"Table1", u"Table1", SortOrder::General97, false, "7F 77 60 61 6D 66 57 00"},
    {"2024", u"2024", SortOrder::GeneralLegacy, false, "7F 3A 36 3A 3E 01 00"},
    {"2024", u"2024", SortOrder::General, false, "7F 0D 1A 0D 17 0D 1A 0D 1C 01 00"},
    {"2024", u"2024", SortOrder::General97, false, "7F 58 56 58 5A 00"},
    {"space", u"My Table", SortOrder::GeneralLegacy, false, "7F 60 76 07 6D 4A 4C 5E 51 01 00"},
    {"space", u"My Table", SortOrder::General, false, "7F 0E 51 0E A7 07 02 0E 99 … 0E 21 01 00"},
    {"space", u"My Table", SortOrder::General97, false, "7F 6F 7D 11 77 60 61 6D 66 00"},
    {"underscore", u"My_Table", SortOrder::GeneralLegacy, false, "7F 60 76 2B 03 6D 4A 4C 5E 51 01 00"},
    {"underscore", u"My_Table", SortOrder::General, false, "7F 0E 51 0E A7 07 44 0E 99 … 0E 21 01 00"},
    {"underscore", u"My_Table", SortOrder::General97, false, "7F 6F 7D 2C 77 60 61 6D 66 00"},
    {"hyphen", u"Tab-le", SortOrder::GeneralLegacy, false, "7F 6D 4A 4C 5E 51 01 01 01 01 80 13 06 82 00"},
    {"hyphen", u"Tab-le", SortOrder::General, false,
     "7F 0E 99 0E 02 0E 09 0E 48 0E 21 01 01 01 01 80 13 06 82 00"},
    {"hyphen", u"Tab-le", SortOrder::General97, false, "7F 77 60 61 1E 6D 66 00"},
    {"apostrophe", u"O'Brien", SortOrder::GeneralLegacy, false,
     "7F 64 4C 69 59 51 62 01 01 01 01 80 0B 06 80 00"},
    {"apostrophe", u"O'Brien", SortOrder::General, false, "… 0E 70 01 01 01 01 80 0B 06 80 00"},
    {"apostrophe", u"O'Brien", SortOrder::General97, false, "7F 72 18 61 75 6A 66 70 00"},
    {"acute", u"Café", SortOrder::GeneralLegacy, false, "7F 4D 4A 53 51 01 02 02 02 0E 00"},
    {"acute", u"Café", SortOrder::General, false, "7F 0E 0A 0E 02 0E 23 0E 21 01 02 02 02 0E 00"},
    {"acute", u"Café", SortOrder::General97, false, "7F 62 60 67 66 02 24 00"},
    {"combining acute", u"Cafe\u0301", SortOrder::GeneralLegacy, false, "7F 4D 4A 53 51 01 02 02 02 0E 00"},
    {"combining acute", u"Cafe\u0301", SortOrder::General, false,
     "7F 0E 0A 0E 02 0E 23 0E 21 01 02 02 02 0E 00"},
    {"umlaut, sharp s", u"Größe", SortOrder::GeneralLegacy, false, "7F 55 69 64 6B 6B 51 01 02 02 13 00"},
    {"umlaut, sharp s", u"Größe", SortOrder::General, false,
     "7F 0E 25 0E 8A 0E 7C 0E 91 0E 91 0E 21 01 02 02 13 00"},
    {"umlaut, sharp s", u"Größe", SortOrder::General97, false, "7F 68 75 72 76 76 66 06 00"},
    {"accent then hyphen", u"é-", SortOrder::GeneralLegacy, false, "7F 51 01 0E 01 01 01 80 0B 06 82 00"},
    {"accent then hyphen", u"é-", SortOrder::General, false, "7F 0E 21 01 0E 01 01 01 80 0B 06 82 00"},
    {"accent then hyphen", u"é-", SortOrder::General97, false, "7F 66 1E 04 00"},
    {"two-byte accent", u"Ǆ-", SortOrder::GeneralLegacy, false, "7F 4F 78 01 02 14 01 01 01 80 0F 06 82 00"},
    {"two-byte accent", u"Ǆ-", SortOrder::General, false, "7F 0E 1A 0E A9 01 02 14 01 01 01 80 0F 06 82 00"},
    {"kana", u"ぁ", SortOrder::GeneralLegacy, false, "7F 7F 02 01 01 01 A0 FF 02 80 FF 80 00"},
    {"kana", u"ぁ", SortOrder::General, false, "7F 7F 02 01 01 01 A0 FF 02 80 FF 80 00"},
    {"katakana", u"カナ", SortOrder::GeneralLegacy, false, "7F 7F 0A 7F 22 01 01 01 FF 02 80 FF 80 00"},
    {"katakana", u"カナ", SortOrder::General, false, "7F 7F 0A 7F 22 01 01 01 FF 02 80 FF 80 00"},
    {"hiragana", u"かな", SortOrder::GeneralLegacy, false, "7F 7F 0A 7F 22 01 01 01 FF 02 80 FF 80 00"},
    {"hiragana", u"かな", SortOrder::General, false, "7F 7F 0A 7F 22 01 01 01 FF 02 80 FF 80 00"},
    {"surrogate pair", u"😀", SortOrder::GeneralLegacy, false, "7F B0 3F B6 FC 01 3F 3F 00"},
    {"surrogate pair", u"😀", SortOrder::General, false, "7F B0 3F B6 FC 01 3F 3F 00"},
    {"descending", u"Table1", SortOrder::GeneralLegacy, true, "80 92 B5 B3 A1 AE C7 FE FF 00"},
    {"descending", u"Table1", SortOrder::General, true, "80 F1 66 F1 FD F1 F6 F1 B7 F1 DE F2 E6 FE FF 00"},
    {"descending", u"Table1", SortOrder::General97, true, "80 88 9F 9E 92 99 A8 FF"},
    // README section 3 and the format notes, section 7.
    {"surrogate between letters", u"a😀a", SortOrder::General, false,
     "7F 0E 02 B0 3F B6 FC 0E 02 01 02 3F 3F 00"},
    {"97 accent between letters", u"aéa", SortOrder::General97, false, "7F 60 66 60 02 40"},
    {"97 accent between letters", u"aéa", SortOrder::General97, true, "80 9F 99 9F FD BF"},
    {"97 accent after two letters", u"AAéAA", SortOrder::General97, false, "7F 60 60 66 60 60 02 24 00"},
    {"legacy diaeresis", u"ümlaut", SortOrder::GeneralLegacy, false, "7F 6F 60 5E 4A 6F 6D 01 13 00"},
    {"legacy descending letter", u"A", SortOrder::GeneralLegacy, true, "80 B5 FE FF 00"},
    {"empty", u"", SortOrder::GeneralLegacy, false, "7F 01 00"},
    {"empty", u"", SortOrder::General, false, "7F 01 00"},
};

// The order is printed as its integer value, because gtest has no printer for SortOrder.
TEST(TextKey, ReadmeWorkedCases) {
  for (const Case& c : kReadmeCases)
    EXPECT_TRUE(keyMatches(key(c.value, c.order, c.descending), c.expected))
        << c.what << ", order " << static_cast<int>(c.order);
}

// In Legacy and General, each letter contributes one primary unit and one accent byte, so the key
// grows linearly. In General97 the accent part is not one byte per letter: it is 04, then 31
// copies of 44, then 40.
TEST(TextKey, SixtyFourAccentedLetters) {
  std::u16string name(64, u'é');
  EXPECT_EQ(key(name, SortOrder::GeneralLegacy),
            concat({hex("7F"), repeat("51", 64), hex("01"), repeat("0E", 64), hex("00")}));
  EXPECT_EQ(key(name, SortOrder::General),
            concat({hex("7F"), repeat("0E 21", 64), hex("01"), repeat("0E", 64), hex("00")}));
  EXPECT_EQ(key(name, SortOrder::General97),
            concat({hex("7F"), repeat("66", 64), hex("04"), repeat("44", 31), hex("40")}));
}

// Text segments of MSysObjects "ParentIdName" entries Access wrote (README section 4); the
// ParentId part before them is not text and is left out.
TEST(TextKey, MatchesCatalogKeysAccessWrote) {
  // These are Legacy keys of catalog names. Each ends in 01 00 because no character carries an
  // accent or a special mark.
  EXPECT_TRUE(keyMatches(key(u"Tables", SortOrder::GeneralLegacy), "7F 6D 4A 4C 5E 51 6B 01 00"));
  EXPECT_TRUE(
      keyMatches(key(u"MSysObjects", SortOrder::GeneralLegacy), "7F 60 6B 76 6B 64 4C 5B 51 4D 6D 6B 01 00"));
  EXPECT_TRUE(keyMatches(key(u"~TMPCLP236321", SortOrder::GeneralLegacy),
                         "7F 2B 0F 6D 60 66 4D 5E 66 3A 3C 42 3C 3A 38 01 00"));
  EXPECT_TRUE(keyMatches(key(u"f_8FA5D0E7C135_Data", SortOrder::GeneralLegacy),
                         "7F 53 2B 03 46 53 … 40 2B 03 4F 4A 6D 4A 01 00"));
  EXPECT_TRUE(keyMatches(key(u"MSysObjects", SortOrder::General),
                         "7F 0E 51 0E 91 0E A7 0E 91 0E 7C 0E 09 0E 35 0E 21 0E 0A 0E 99 0E 91 01 00"));
  EXPECT_TRUE(
      keyMatches(key(u"MSysObjects", SortOrder::General97), "7F 6F 76 7D 76 72 61 6B 66 62 77 76 00"));

  // Complex-column tables: f_<32 hex digits>_attach-data puts the hyphen after 41 characters.
  std::u16string guid = u"3B07" + std::u16string(24, u'A') + u"3B70";
  // Only the tail is known. It holds the letters after the last underscore and then the bytes that
  // record the hyphen.
  EXPECT_TRUE(keyMatches(key(u"f_" + guid + u"_attach-data", SortOrder::General),
                         "… 07 44 0E 02 0E 99 0E 99 0E 02 0E 0A 0E 2C 0E 1A 0E 02 0E 99 0E 02 "
                         "01 01 01 01 80 AB 06 82 00"));
  // The pieces are 6 + 28 + 30 characters. The ASSERT guards that the total is 64, because the
  // expected tail depends on where the two hyphens fall.
  std::u16string history = u"f_0BFE" + std::u16string(28, u'0') + u"_VersionHistory_F5F8918F-0A3F-";
  ASSERT_EQ(history.size(), 64u);
  EXPECT_TRUE(keyMatches(key(history, SortOrder::General), "… 01 01 01 01 80 EF 06 82 80 FF 06 82 00"));

  // A control character before any letter, in both Jet4+ versions.
  EXPECT_TRUE(keyMatches(key(u"\x03"
                             u"DirData",
                             SortOrder::GeneralLegacy),
                         "… 01 01 01 01 80 07 06 05 00"));
  // The tail is the same in both Jet4+ collations, although their primary bytes for the letters
  // differ.
  EXPECT_TRUE(keyMatches(key(u"\x03"
                             u"DirData",
                             SortOrder::General),
                         "… 01 01 01 01 80 07 06 05 00"));

  // One accented letter after 15 others: 15 plain accent slots, then the ring's accent.
  Bytes krangel = key(u"~sq_cTeknikerKrångel~sq_ccboKst", SortOrder::GeneralLegacy);
  EXPECT_TRUE(keyMatches(krangel, "… 01 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 1A 00"));
  // Besides the accent tail, the four primaries around the ring letter must appear as one
  // consecutive run somewhere in the key.
  Bytes ring = hex("69 4A 62 55");
  EXPECT_NE(std::search(krangel.begin(), krangel.end(), ring.begin(), ring.end()), krangel.end())
      << show(krangel);
}

// Jet3 keys come from the stored code-page bytes; the UTF-16 form must agree after
// conversion to Windows-1252.
TEST(TextKey, General97UsesStoredBytes) {
  // encodeTextKey97 takes the stored single-byte text and a descending flag.
  EXPECT_TRUE(keyMatches(encodeTextKey97("Table1", false), "7F 77 60 61 6D 66 57 00"));
  // The literal is split after \xDF because a hex escape would otherwise absorb the following "e"
  // as another hex digit.
  EXPECT_TRUE(keyMatches(encodeTextKey97("Gr\xF6\xDF"
                                         "e",
                                         false),
                         "7F 68 75 72 76 76 66 06 00"));
  // This is the descending form of the ascending "aéa" worked case in the README table.
  EXPECT_TRUE(keyMatches(encodeTextKey97("a\xE9"
                                         "a",
                                         true),
                         "80 9F 99 9F FD BF"));
  // Bytes 1252 leaves undefined still have a code: primary 10, like other controls.
  for (char undefined : {'\x81', '\x8D', '\x8F', '\x90', '\x9D'})
    EXPECT_TRUE(keyMatches(encodeTextKey97(std::string(1, undefined), false), "7F 10 00"));
  // "€" is byte 80 in 1252; U+20AC must give the same key as that byte.
  EXPECT_EQ(key(u"\u20AC1", SortOrder::General97), encodeTextKey97("\x80"
                                                                   "1",
                                                                   false));
  // The UTF-16 path converts to 1252 first, so it must match the key built from the stored bytes
  // exactly.
  EXPECT_EQ(key(u"Größe", SortOrder::General97), encodeTextKey97("Gr\xF6\xDF"
                                                                 "e",
                                                                 false));
}

// Names Access treats as the same must collide in a unique index; accented ones must not.
TEST(TextKey, EqualKeysForCaseWidthAndTrailingSpaces) {
  // Case and trailing spaces are ignored in every collation, so names differing only in these
  // collide in a unique index.
  for (SortOrder order : kAllOrders) {
    Bytes table1 = key(u"Table1", order);
    EXPECT_EQ(key(u"TABLE1", order), table1);
    EXPECT_EQ(key(u"table1", order), table1);
    EXPECT_EQ(key(u"Table1 ", order), table1);
    EXPECT_EQ(key(u"Table1   ", order), table1);
    EXPECT_NE(key(u" Table1", order), table1) << "only trailing spaces are dropped";
    // Accents are compared, both against an unaccented letter and between different accents on the
    // same letter.
    EXPECT_NE(key(u"Café", order), key(u"Cafe", order));
    EXPECT_NE(key(u"Cafè", order), key(u"Café", order));
    // Case and trailing spaces are ignored in descending keys as well.
    EXPECT_EQ(key(u"Tables", order, true), key(u"TABLES   ", order, true));
  }
  // Full-width letters are checked only in the two Jet4+ collations.
  for (SortOrder order : {SortOrder::GeneralLegacy, SortOrder::General})
    EXPECT_EQ(key(u"\uFF34\uFF41\uFF42\uFF4C\uFF45\uFF11", order), key(u"Table1", order)) << "full-width";
}

// Only the first 255 characters are indexed, and spaces trailing them are then dropped.
TEST(TextKey, OnlyTheFirst255CharactersCount) {
  // base is 254 characters long, so the appended "c" is the 255th and counts while "dddd" is cut
  // off. Likewise, base plus a space is 255 characters with the space trailing and dropped, and
  // "zz" lies beyond the cut. General is left out because 255 of its letters exceed the key size
  // limit tested next.
  std::u16string base(200, u'a');
  base += std::u16string(54, u'b');
  for (SortOrder order : {SortOrder::General97, SortOrder::GeneralLegacy}) {
    EXPECT_EQ(key(base + u"c" + u"dddd", order), key(base + u"c", order));
    EXPECT_EQ(key(base + u" " + u"zz", order), key(base, order));
    EXPECT_NE(key(base + u"c", order), key(base, order));
  }
}

// Legacy spends one byte per letter, so 255 letters still fit. In General the limit therefore lies
// between the key sizes of 200 and 255 letters.
TEST(TextKey, RefusesKeysLongerThanAccessWrites) {
  // General spends two bytes on a letter: 255 letters are past the limit, 200 are not.
  EXPECT_THROW(key(std::u16string(255, u'a'), SortOrder::General), std::invalid_argument);
  EXPECT_NO_THROW(key(std::u16string(200, u'a'), SortOrder::General));
  EXPECT_NO_THROW(key(std::u16string(255, u'a'), SortOrder::GeneralLegacy));
  // Ideographs take four bytes each in General.
  EXPECT_THROW(key(std::u16string(130, u'\u4E00'), SortOrder::General), std::invalid_argument);
  // Every README case must fit within kMaxTextKeyBytes, so the limit never rejects a key Access
  // was shown to write.
  for (const Case& c : kReadmeCases)
    EXPECT_LE(key(c.value, c.order, c.descending).size(), jet::format::kMaxTextKeyBytes);
}

// Leaf order of MSysObjects: byte order of the keys is name order, reversed when descending.
TEST(TextKey, ByteOrderIsAccessNameOrder) {
  // Comparing std::vector<uint8_t> with < is lexicographic on bytes, and a shorter prefix sorts
  // first. The list puts digits before letters, a name before its extensions, and "table10"
  // between "Table1" and "Table2", so case is ignored and digits compare one character at a time
  // rather than as numbers.
  const std::u16string_view ascending[] = {u"0",       u"9",      u"Table",  u"Table1",
                                           u"table10", u"Table2", u"TableA", u"Tables"};
  for (SortOrder order : kAllOrders) {
    SCOPED_TRACE(std::string("order ") + std::to_string(static_cast<int>(order)));
    for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
      EXPECT_LT(key(ascending[i], order), key(ascending[i + 1], order)) << "pair " << i;
      // Descending keys must reverse every pair, including prefix pairs such as "Table" and
      // "Table1", where the shorter key may not come first.
      EXPECT_GT(key(ascending[i], order, true), key(ascending[i + 1], order, true)) << "pair " << i;
    }
    // Names beginning with an underscore or a tilde must sort before both digits and letters.
    for (std::u16string_view early : {u"_x", u"~x"}) {
      EXPECT_LT(key(early, order), key(u"0", order));
      EXPECT_LT(key(early, order), key(u"A", order));
    }
  }
}

// The same name gives three different keys, so keys built under one collation cannot be compared
// with keys built under another.
TEST(TextKey, CollationsDifferForTheSameName) {
  Bytes legacy = key(u"Table1", SortOrder::GeneralLegacy);
  Bytes general = key(u"Table1", SortOrder::General);
  Bytes jet3 = key(u"Table1", SortOrder::General97);
  EXPECT_NE(legacy, general);
  EXPECT_NE(legacy, jet3);
  EXPECT_NE(general, jet3);
}

TEST(TextKey, SortOrderFromColumnCollation) {
  using jet::format::sortOrderFor;
  // For this locale, a true first argument gives General97 whatever the third argument is. With
  // false, 0 selects Legacy, 1 selects General, and 2 selects nothing.
  EXPECT_EQ(sortOrderFor(true, 0x0409, 0), SortOrder::General97);
  EXPECT_EQ(sortOrderFor(false, 0x0409, 0), SortOrder::GeneralLegacy);
  EXPECT_EQ(sortOrderFor(false, 0x0409, 1), SortOrder::General);
  EXPECT_EQ(sortOrderFor(false, 0x0409, 2), std::nullopt);
  EXPECT_EQ(sortOrderFor(false, 0x0407, 0), std::nullopt) << "German phone book: no codes";
  EXPECT_EQ(sortOrderFor(false, 0x0000, 1), std::nullopt) << "unset: caller falls back to the header";
  // With the first argument true, a locale other than the one that maps gives no sort order.
  EXPECT_EQ(sortOrderFor(true, 0x0419, 0), std::nullopt);
}

}  // namespace
