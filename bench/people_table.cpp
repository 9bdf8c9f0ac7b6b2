#include "people_table.h"

#include <random>
#include <string>
#include <vector>

#include "jet/format/text.h"
#include "jet/store/database.h"
#include "jet/store/row_inserter.h"
#include "jet/store/table_create.h"

namespace bench {

namespace {

// Some names (about one in ten) and cities (about four in ten) outside ASCII: Latin
// letters with marks, Cyrillic and Japanese, which the compressed form of a text stores one
// byte a character only in part or not at all.
const char* const kFirst[] = {"Anna", "Bruno", "Carla", "Dmitri", "Eve",  "Farid", "Grete", "Hiro", "Ines", "Jonas",
                              "Katja", "Luis", "Mara",  "Nils",   "Olga", "Pavel", "Quinn", "Rosa", "Sven", "Иван"};
const char* const kLast[] = {"Berg",   "Costa",    "Dahl", "Eriksen", "Fischer", "Garcia", "Holm",   "Müller",
                             "Jensen", "Kowalski", "Lind", "Moreau",  "Novak",   "Olsen",  "Petrov", "Rossi"};
const char* const kCity[] = {"Oslo",  "Rome",   "Lisbon", "Tallinn", "Kyoto",  "Lima",      "Quito",  "Porto", "Graz",
                             "Basel", "Zürich", "Москва", "東京",    "Malmö", "Kraków", "São Paulo", "Genève", "Łódź"};
constexpr int kFirstCount = sizeof(kFirst) / sizeof(kFirst[0]);
constexpr int kLastCount = sizeof(kLast) / sizeof(kLast[0]);
constexpr int kCityCount = sizeof(kCity) / sizeof(kCity[0]);
const char* const kWords[] = {"the",  "order", "arrived", "late,", "please", "call",  "back", "\"urgent\"",
                              "box",  "of",    "12",      "items", "paid",   "in",    "cash", "see",
                              "note:", "it's", "fine",    "and",   "sent",   "café", "to",   "naïve"};
constexpr int kWordCount = sizeof(kWords) / sizeof(kWords[0]);

// A key as the few choices that make it, so that millions of them stay small: the texts
// are put together when a row is written. A near-duplicate is an earlier key with its name
// upper-cased or given a trailing blank (or both, when it copies a near-duplicate).
struct Key {
  uint8_t first, last;
  uint8_t form;  // kUpper | kTrailingBlank
  int8_t city;   // an index into kCity, or kNullCity / kEmptyCity
  uint32_t number;
};
constexpr uint8_t kUpper = 1, kTrailingBlank = 2;
constexpr int8_t kNullCity = -1, kEmptyCity = -2;

// Upper case for the letters the pools use (ASCII, Latin-1, basic Cyrillic); others stay.
char16_t upper(char16_t c) {
  if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x430 && c <= 0x44F))
    return static_cast<char16_t>(c - 0x20);
  return c;
}

std::u16string nameOf(const Key& k) {
  std::u16string name = jet::format::fromUtf8(std::string(kFirst[k.first]) + " " + kLast[k.last] + " " +
                                              std::to_string(k.number));
  if (k.form & kUpper)
    for (auto& c : name) c = upper(c);
  if (k.form & kTrailingBlank) name += u' ';
  return name;
}

jet::Value cityOf(int8_t city) {
  if (city == kNullCity) return std::monostate{};
  if (city == kEmptyCity) return std::u16string();
  return jet::format::fromUtf8(kCity[city]);
}

jet::NewColumn column(const char16_t* name, jet::ColumnType type, uint16_t chars = 0, bool autoNumber = false) {
  jet::NewColumn c;
  c.name = name;
  c.type = type;
  c.length = static_cast<uint16_t>(chars * 2);
  c.autoNumber = autoNumber;
  c.compressedUnicode = true;  // as Access makes Text and Memo fields
  return c;
}

}  // namespace

void makePeopleTable(const std::filesystem::path& file, const PeopleOptions& o) {
  jet::Database::Options open;
  open.writable = true;
  auto db = jet::Database::open(file, open);
  uint32_t tdef = 0;
  db->writeStatement(true, [&] {
    jet::NewColumn id = column(u"ID", jet::ColumnType::Long, 0, true);
    id.primaryKey = true;
    tdef = jet::createTable(*db, u"People",
                            {id, column(u"Name", jet::ColumnType::Text, 50),
                             column(u"City", jet::ColumnType::Text, 50), column(u"Amount", jet::ColumnType::Double),
                             column(u"Qty", jet::ColumnType::Long), column(u"When", jet::ColumnType::DateTime),
                             column(u"Note", jet::ColumnType::Memo), column(u"Flag", jet::ColumnType::Boolean)});
  });
  std::mt19937_64 rng(o.seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  auto words = [&](size_t count) {
    std::string text;
    for (size_t w = 0; w < count; ++w) {
      if (w > 0) {
        size_t gap = pick(40);
        text += gap == 0 ? "\r\n" : gap == 1 ? "\t" : " ";
      }
      text += kWords[pick(kWordCount)];
    }
    return jet::format::fromUtf8(text);
  };
  std::vector<Key> keys;          // every distinct key, in the order it first appears
  std::vector<uint32_t> rowKeys;  // each earlier row's key (an index into keys)
  rowKeys.reserve(o.rows);
  db->writeStatement(false, [&] {
    jet::RowInserter in(*db, tdef);
    for (size_t i = 0; i < o.rows; ++i) {
      // 30 % of the rows repeat the key of a uniformly chosen earlier row; a repeat of a key
      // without a city may swap Null and the empty text (equal as keys). Of the new keys, 2 %
      // are near-duplicates of an earlier key and 3 % have no city.
      int8_t city = 0;
      if (!rowKeys.empty() && pick(100) < 30) {
        rowKeys.push_back(rowKeys[pick(rowKeys.size())]);
        city = keys[rowKeys.back()].city;
        if (city < 0 && pick(2) == 0) city = city == kNullCity ? kEmptyCity : kNullCity;
      } else {
        size_t roll = pick(100);
        Key k{};
        if (roll < 2 && !keys.empty()) {
          // Another form than the earlier key's, so that it never repeats that key exactly.
          k = keys[pick(keys.size())];
          if (k.form == 0) k.form = pick(2) == 0 ? kUpper : kTrailingBlank;
          else k.form = k.form == (kUpper | kTrailingBlank) ? kTrailingBlank : (kUpper | kTrailingBlank);
        } else {
          k = {static_cast<uint8_t>(pick(kFirstCount)), static_cast<uint8_t>(pick(kLastCount)), 0,
               static_cast<int8_t>(pick(kCityCount)), static_cast<uint32_t>(pick(o.rows / 4 + 10))};
          if (roll < 5) k.city = pick(2) == 0 ? kNullCity : kEmptyCity;
        }
        rowKeys.push_back(static_cast<uint32_t>(keys.size()));
        keys.push_back(k);
        city = k.city;
      }
      // Notes: 20 % Null, 5 % empty, 0.1 % of 1,000 to 3,000 words (a chain of long-value
      // pages), 1.8 % of up to 250 words (one long-value page, or in the row), the rest 3 to
      // 25 words; words hold quotes, commas and marked letters, and some gaps are tabs or
      // line breaks.
      jet::Value note;
      size_t n = pick(1000);
      if (n < 200) note = std::monostate{};
      else if (n < 250) note = std::u16string();
      else if (n == 250) note = words(1000 + pick(2001));
      else if (n < 269) note = words(20 + pick(231));
      else note = words(3 + pick(23));
      auto someNull = [&](size_t percent, jet::Value v) { return pick(100) < percent ? jet::Value{} : v; };
      std::vector<jet::Value> row{std::monostate{},
                                  nameOf(keys[rowKeys.back()]),
                                  cityOf(city),
                                  someNull(15, static_cast<double>(pick(20000000)) / 100.0 - 50000.0),
                                  someNull(5, static_cast<int32_t>(pick(1000))),
                                  someNull(5, jet::DateTime{36526.0 + static_cast<double>(pick(9000)) +
                                                            static_cast<double>(pick(86400)) / 86400.0}),
                                  std::move(note),
                                  pick(2) == 0};
      in.insert(std::move(row));
    }
    in.finish();
  });
  db->checkpoint();
}

}  // namespace bench
