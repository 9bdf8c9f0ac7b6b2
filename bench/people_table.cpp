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

const char* const kFirst[] = {"Anna", "Bruno", "Carla", "Dmitri", "Eve", "Farid", "Grete", "Hiro", "Ines", "Jonas",
                              "Katja", "Luis", "Mara", "Nils", "Olga", "Pavel", "Quinn", "Rosa", "Sven", "Tala"};
const char* const kLast[] = {"Berg", "Costa", "Dahl", "Eriksen", "Fischer", "Garcia", "Holm", "Ivanova",
                             "Jensen", "Kowalski", "Lind", "Moreau", "Novak", "Olsen", "Petrov", "Rossi"};
const char* const kCity[] = {"Oslo", "Rome", "Lisbon", "Tallinn", "Kyoto", "Lima", "Quito", "Porto", "Graz",
                             "Turku", "Bergen", "Cork", "Split", "Malmo", "Ghent", "Basel"};

jet::NewColumn column(const char16_t* name, jet::ColumnType type, uint16_t chars = 0, bool autoNumber = false) {
  jet::NewColumn c;
  c.name = name;
  c.type = type;
  c.length = static_cast<uint16_t>(chars * 2);
  c.autoNumber = autoNumber;
  return c;
}

std::u16string changeCase(std::u16string s) {
  for (auto& ch : s) {
    if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - 32);
    else if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
  }
  return s;
}

}  // namespace

void makePeopleTable(const std::filesystem::path& file, const PeopleOptions& o) {
  jet::Database::Options open;
  open.writable = true;
  auto db = jet::Database::open(file, open);
  uint32_t tdef = 0;
  db->writeStatement(true, [&] {
    tdef = jet::createTable(*db, u"People",
                            {column(u"ID", jet::ColumnType::Long, 0, true), column(u"Name", jet::ColumnType::Text, 50),
                             column(u"City", jet::ColumnType::Text, 50), column(u"Amount", jet::ColumnType::Double),
                             column(u"Qty", jet::ColumnType::Long), column(u"When", jet::ColumnType::DateTime),
                             column(u"Note", jet::ColumnType::Memo), column(u"Flag", jet::ColumnType::Boolean)});
  });
  std::mt19937_64 rng(o.seed);
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  std::vector<std::pair<std::u16string, jet::Value>> keys;  // (Name, City) of earlier rows
  keys.reserve(o.rows);
  db->writeStatement(false, [&] {
    jet::RowInserter in(*db, tdef);
    for (size_t i = 0; i < o.rows; ++i) {
      std::u16string name;
      jet::Value city;
      size_t roll = pick(100);
      if (!keys.empty() && roll < 30) {
        const auto& k = keys[pick(keys.size())];
        name = k.first;
        city = k.second;
        if (roll < 2) name = changeCase(name);  // looks like a repeat, differs in case
        else if (roll < 4) name += u' ';        // differs by a trailing blank
      } else {
        name = jet::format::fromUtf8(std::string(kFirst[pick(20)]) + " " + kLast[pick(16)] + " " +
                                     std::to_string(pick(o.rows / 4 + 10)));
        size_t c = pick(50);
        if (c == 0) city = std::monostate{};
        else if (c == 1) city = std::u16string();
        else city = jet::format::fromUtf8(kCity[c % 16]);
      }
      keys.emplace_back(name, city);
      std::u16string note;
      size_t n = pick(1000);
      if (n < 2) note.assign(5000 + pick(3000), u'x');      // a chain of long-value pages
      else if (n < 20) note.assign(100 + pick(1500), u'n');  // one long-value row
      else note = jet::format::fromUtf8("note " + std::to_string(pick(100000)));
      std::vector<jet::Value> row{std::monostate{},
                                  std::move(name),
                                  city,
                                  static_cast<double>(pick(1000000)) / 100.0,
                                  static_cast<int32_t>(pick(1000)),
                                  jet::DateTime{40000.0 + static_cast<double>(pick(5000)) + 0.25},
                                  std::move(note),
                                  pick(2) == 0};
      in.insert(std::move(row));
    }
    in.finish();
  });
  db->checkpoint();
}

}  // namespace bench
