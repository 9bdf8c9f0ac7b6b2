// The key by which two rows are duplicates: the texts of their comparison fields, in order,
// compared exactly (case and blanks count). Null counts as the empty text. Each text is
// stored with its length, so ("a, b", "c") and ("a", "b, c") are different keys.
#pragma once
#include <string>
#include <string_view>

#include "ado/variant.h"

namespace engine {

class RowKey {
 public:
  void clear() { packed_.clear(); }
  void append(const ado::Variant& value);
  // The same for a text value, given as its characters.
  void appendText(std::u16string_view text);
  const std::u16string& packed() const { return packed_; }

 private:

  std::u16string packed_;
};

}  // namespace engine
