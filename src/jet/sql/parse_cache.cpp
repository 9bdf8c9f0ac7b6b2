#include "jet/sql/parse_cache.h"

#include "jet/format/text.h"

namespace jet::sql {

namespace {

// Where the digits that end the text begin (the text's size when it does not end in one).
size_t trailingDigits(std::string_view text) {
  size_t at = text.size();
  while (at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9') --at;
  return at;
}

}  // namespace

const Statement& ParseCache::parse(std::string_view utf8) {
  size_t digits = trailingDigits(utf8);
  std::string_view prefix = utf8.substr(0, digits);
  std::string_view number = utf8.substr(digits);
  if (kept_ && !number.empty() && prefix == prefix_) {
    if (!lastIsKept_) {
      last_ = *kept_;
      lastIsKept_ = true;
    }
    std::get<Delete>(last_).where->value.text.assign(number.begin(), number.end());
    return last_;
  }
  lastIsKept_ = false;
  last_ = sql::parse(format::fromUtf8(utf8));
  kept_.reset();
  // Kept only when the parse shows the trailing digits are the condition's whole value: then
  // any other digits in their place are that value too, and nothing else changes.
  if (auto* d = std::get_if<Delete>(&last_); d && !number.empty() && d->where &&
                                              d->where->value.kind == Literal::Kind::Number &&
                                              d->where->value.text == format::fromUtf8(number)) {
    prefix_.assign(prefix);
    kept_ = *d;
    lastIsKept_ = true;
  }
  return last_;
}

}  // namespace jet::sql
