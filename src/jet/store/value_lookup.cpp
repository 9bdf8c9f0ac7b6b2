/*
 * Keeps an index of one column's values per table definition page and column index, built by a
 * single scan on the first find. Whole-number columns keep (number, location) pairs sorted by
 * number, answered by binary search, or by direct offset when the numbers are dense. Other columns
 * keep a hash map keyed by keyOf. removed() updates a map in place instead of rebuilding, so a map
 * stays right only while the table's rows go through it. forget and clear drop maps so the next
 * find scans again.
 */
#include "jet/store/value_lookup.h"

#include <algorithm>
#include <cstring>

#include "jet/store/database.h"

namespace jet {

namespace {

// The column types kept as sorted numbers rather than hashed keys.
bool wholeType(ColumnType t) {
  return t == ColumnType::Byte || t == ColumnType::Integer || t == ColumnType::Long || t == ColumnType::BigInt;
}

// Compares numbers only, so stable_sort keeps rows of equal numbers in scan order and equal_range
// groups them.
bool byNumber(const std::pair<int64_t, RowLocation>& a, const std::pair<int64_t, RowLocation>& b) { return a.first < b.first; }

// Whether sorted numbers run without gaps or repeats (a column numbered 1, 2, 3, ... by an
// IDENTITY): a number's row is then found at its distance from the first.
bool dense(const std::vector<std::pair<int64_t, RowLocation>>& numbers) {
  if (numbers.empty()) return false;
  // Unsigned subtraction keeps the span defined across the whole int64 range. Example: 5, 6, 7
  // give span 2 = size - 1.
  auto span = static_cast<uint64_t>(numbers.back().first) - static_cast<uint64_t>(numbers.front().first);
  if (span != numbers.size() - 1) return false;
  // The span check alone passes 1, 1, 3 (span 2, three entries), so each step must also be exactly
  // one.
  for (size_t i = 1; i < numbers.size(); ++i)
    if (numbers[i].first != numbers[i - 1].first + 1) return false;
  return true;
}

}  // namespace

std::pair<ValueLookup::NumberIt, ValueLookup::NumberIt> ValueLookup::rowsNumbered(ColumnMap& m, int64_t number) {
  auto& n = m.numbers;
  if (m.dense) {
    // In a dense map, number minus the first is the index: with first 10, number 13 is entry 3. A
    // dense map has no repeats, so the range is one entry.
    if (number < n.front().first || number > n.back().first) return {n.end(), n.end()};
    auto at = n.begin() + static_cast<ptrdiff_t>(static_cast<uint64_t>(number) - static_cast<uint64_t>(n.front().first));
    return {at, at + 1};
  }
  // Otherwise a binary search. The probe's RowLocation is ignored by byNumber.
  return std::equal_range(n.begin(), n.end(), std::make_pair(number, RowLocation{}), byNumber);
}

std::string ValueLookup::keyOf(const Value& v) {
  // The variant's index becomes a leading tag byte, so equal bytes of different types differ: a
  // uint8_t 1 and an int16_t 1 give different keys.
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

bool ValueLookup::find(Database& db, uint32_t tdefPage, size_t columnIndex, const Value& value, std::vector<RowLocation>& out) {
  out.clear();
  std::string key;
  // Whole numbers are looked up by number and everything else by key. A value with neither returns
  // false before any scan.
  auto number = wholeNumberOf(value);
  if (!number) {
    key = keyOf(value);
    if (key.empty()) return false;
  }
  auto slot = std::make_pair(tdefPage, columnIndex);
  auto it = maps_.find(slot);
  // The first lookup on this column scans the whole table once to build the map.
  if (it == maps_.end()) {
    ColumnMap m;
    RowCursor cursor(db, tdefPage);
    const auto& column = cursor.def().columns.at(columnIndex);
    m.whole = wholeType(column.type());
    bool sorted = true;
    while (cursor.next()) {
      Value v = cursor.value(column);
      if (m.whole) {
        if (auto n = wholeNumberOf(v)) {
          // Rows read in number order stay sorted, and the sort below is skipped.
          if (!m.numbers.empty() && *n < m.numbers.back().first) sorted = false;
          m.numbers.emplace_back(*n, cursor.location());
        }
      } else if (std::string k = keyOf(v); !k.empty()) {
        m.byKey[k].push_back(cursor.location());
      }
    }
    if (!sorted) std::stable_sort(m.numbers.begin(), m.numbers.end(), byNumber);
    m.dense = m.whole && dense(m.numbers);
    it = maps_.emplace(slot, std::move(m)).first;
  }
  auto& m = it->second;
  if (m.whole != number.has_value()) return false;  // a value of another kind: scan
  if (m.whole) {
    auto [lo, hi] = rowsNumbered(m, *number);
    for (auto p = lo; p != hi; ++p)
      if (p->second.page != 0) out.push_back(p->second);
    return true;
  }
  auto found = m.byKey.find(key);
  // The caller's buffer gets a copy of the list. A value never seen leaves `out` empty, with true.
  if (found != m.byKey.end()) out = found->second;
  return true;
}

std::optional<int64_t> ValueLookup::wholeNumberOf(const Value& v) {
  if (auto x = std::get_if<uint8_t>(&v)) return *x;
  if (auto x = std::get_if<int16_t>(&v)) return *x;
  if (auto x = std::get_if<int32_t>(&v)) return *x;
  if (auto x = std::get_if<int64_t>(&v)) return *x;
  return std::nullopt;
}

bool ValueLookup::seedable(ColumnType type) { return wholeType(type); }

void ValueLookup::seed(uint32_t tdefPage, size_t columnIndex, std::vector<std::pair<int64_t, RowLocation>> numbers) {
  // Input already in order, as from a walk in number order, skips the sort.
  if (!std::is_sorted(numbers.begin(), numbers.end(), byNumber)) std::stable_sort(numbers.begin(), numbers.end(), byNumber);
  ColumnMap m;
  m.whole = true;
  m.numbers = std::move(numbers);
  m.dense = dense(m.numbers);
  // Replaces any map already built for this column.
  maps_.insert_or_assign(std::make_pair(tdefPage, columnIndex), std::move(m));
}

void ValueLookup::removed(uint32_t tdefPage, size_t columnIndex, const Value& value) {
  auto it = maps_.find({tdefPage, columnIndex});
  if (it == maps_.end()) return;
  auto& m = it->second;
  if (m.whole) {
    auto number = wholeNumberOf(value);
    // A non-number cannot be in a whole-number map, so there is nothing to mark.
    if (!number) return;
    auto [lo, hi] = rowsNumbered(m, *number);
    // Entries stay in the array with page 0, so positions and the dense offset stay valid.
    for (auto p = lo; p != hi; ++p) p->second.page = 0;
    return;
  }
  // The whole list for the value goes, as every row holding it was deleted.
  m.byKey.erase(keyOf(value));
}

void ValueLookup::forget(uint32_t tdefPage) {
  // Drops every column map of this table, so the next find on any of its columns scans again.
  for (auto it = maps_.begin(); it != maps_.end();) it = it->first.first == tdefPage ? maps_.erase(it) : std::next(it);
}

}  // namespace jet
