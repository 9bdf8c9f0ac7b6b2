/*
 * Defines the sort order used by ORDER BY. NULLs come first. Any two numeric-like values, dates
 * included, compare as doubles, except that two int64 values compare exactly. Text compares
 * case-folded first and then exactly, and values of unrelated types fall back to the order of
 * their variant alternatives.
 */
#include "jet/sql/compare.h"

#include <cmath>

namespace jet::sql {

namespace {

std::optional<double> numeric(const Value& v) {
  // A true bool counts as -1 and a false one as 0, so true sorts before false in ascending order.
  if (auto x = std::get_if<bool>(&v)) return *x ? -1.0 : 0.0;
  if (auto x = std::get_if<uint8_t>(&v)) return *x;
  if (auto x = std::get_if<int16_t>(&v)) return *x;
  if (auto x = std::get_if<int32_t>(&v)) return *x;
  if (auto x = std::get_if<int64_t>(&v)) return static_cast<double>(*x);
  if (auto x = std::get_if<float>(&v)) return static_cast<double>(*x);
  if (auto x = std::get_if<double>(&v)) return *x;
  // Currency holds ten-thousandths, so a stored 12345 compares as 1.2345.
  if (auto x = std::get_if<Currency>(&v)) return static_cast<double>(x->tenThousandths) / 10000.0;
  if (auto x = std::get_if<DateTime>(&v)) return x->oleDays;
  return std::nullopt;
}

// Only the ASCII letters a to z are folded to upper case; every other code unit compares as it is.
char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

}  // namespace

int compareValues(const Value& a, const Value& b) {
  bool na = isNull(a), nb = isNull(b);
  if (na || nb) return na == nb ? 0 : (na ? -1 : 1);
  // Whole numbers compare exactly (a double would lose 64-bit values).
  if (auto x = std::get_if<int64_t>(&a))
    if (auto y = std::get_if<int64_t>(&b)) return *x < *y ? -1 : (*x > *y ? 1 : 0);
  auto x = numeric(a), y = numeric(b);
  if (x && y) return *x < *y ? -1 : (*x > *y ? 1 : 0);
  auto s = std::get_if<std::u16string>(&a), t = std::get_if<std::u16string>(&b);
  if (s && t) {
    size_t n = std::min(s->size(), t->size());
    for (size_t i = 0; i < n; ++i)
      if (fold((*s)[i]) != fold((*t)[i])) return fold((*s)[i]) < fold((*t)[i]) ? -1 : 1;
    if (s->size() != t->size()) return s->size() < t->size() ? -1 : 1;
    // This is reached only when the two texts are equal after folding, so the exact comparison
    // breaks the tie: "ABC" sorts before "abc" because 'A' (65) is less than 'a' (97).
    return s->compare(*t) < 0 ? -1 : (s->compare(*t) > 0 ? 1 : 0);
  }
  // Values that are neither both numeric nor both text, such as text against a number, order by
  // their variant index, so all values of one type group together.
  return a.index() < b.index() ? -1 : (a.index() > b.index() ? 1 : 0);
}

}  // namespace jet::sql
