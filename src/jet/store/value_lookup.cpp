#include "jet/store/value_lookup.h"

#include <cstring>

#include "jet/store/database.h"

namespace jet {

std::string ValueLookup::keyOf(const Value& v) {
  std::string k(1, static_cast<char>('a' + v.index()));
  auto raw = [&](const void* p, size_t n) { k.append(static_cast<const char*>(p), n); };
  if (auto x = std::get_if<uint8_t>(&v)) raw(x, sizeof *x);
  else if (auto i16 = std::get_if<int16_t>(&v)) raw(i16, sizeof *i16);
  else if (auto i32 = std::get_if<int32_t>(&v)) raw(i32, sizeof *i32);
  else if (auto i64 = std::get_if<int64_t>(&v)) raw(i64, sizeof *i64);
  else if (auto s = std::get_if<std::u16string>(&v)) raw(s->data(), s->size() * 2);
  else if (auto c = std::get_if<Currency>(&v)) raw(&c->tenThousandths, sizeof c->tenThousandths);
  else return "";
  return k;
}

std::optional<std::vector<RowLocation>> ValueLookup::find(Database& db, uint32_t tdefPage, size_t columnIndex, const Value& value) {
  std::string key = keyOf(value);
  if (key.empty()) return std::nullopt;
  auto slot = std::make_pair(tdefPage, columnIndex);
  auto it = maps_.find(slot);
  if (it == maps_.end()) {
    std::unordered_map<std::string, std::vector<RowLocation>> m;
    RowCursor cursor(db, tdefPage);
    const auto& column = cursor.def().columns.at(columnIndex);
    while (cursor.next()) {
      std::string k = keyOf(cursor.value(column));
      if (!k.empty()) m[k].push_back(cursor.location());
    }
    it = maps_.emplace(slot, std::move(m)).first;
  }
  auto found = it->second.find(key);
  if (found == it->second.end()) return std::vector<RowLocation>{};
  return found->second;
}

void ValueLookup::removed(uint32_t tdefPage, size_t columnIndex, const Value& value) {
  auto it = maps_.find({tdefPage, columnIndex});
  if (it != maps_.end()) it->second.erase(keyOf(value));
}

void ValueLookup::forget(uint32_t tdefPage) {
  for (auto it = maps_.begin(); it != maps_.end();) it = it->first.first == tdefPage ? maps_.erase(it) : std::next(it);
}

}  // namespace jet
