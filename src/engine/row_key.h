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
  // The same for a text that `write(out)` appends to `out` (true) or does not have (false:
  // the key is left as it was): the text goes into the key without a copy in between.
  template <class Write>
  bool appendTextWith(Write&& write) {
    const size_t head = packed_.size();
    packed_.append(2, u'\0');  // the length, filled in below
    if (!write(packed_)) {
      packed_.resize(head);
      return false;
    }
    auto n = static_cast<uint32_t>(packed_.size() - head - 2);
    packed_[head] = static_cast<char16_t>(n >> 16);
    packed_[head + 1] = static_cast<char16_t>(n & 0xFFFF);
    return true;
  }
  const std::u16string& packed() const { return packed_; }

 private:

  std::u16string packed_;
};

}  // namespace engine
