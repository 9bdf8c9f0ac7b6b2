// Pieces every text collation shares: which part of a value counts, and the flag byte and
// descending inversion around the encoded text.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace jet::format {

// Access indexes at most 255 characters (code units, or bytes for Jet3) and ignores
// trailing spaces.
template <typename Char>
std::basic_string_view<Char> significantText(std::basic_string_view<Char> value) {
  constexpr size_t kIndexedChars = 255;
  value = value.substr(0, kIndexedChars);
  while (!value.empty() && value.back() == Char(' ')) value.remove_suffix(1);
  return value;
}

// Flag byte, then the encoded text (with its terminator); descending inverts the text. Jet4+
// follows an inverted text with a plain 00; Jet3 does not. Enforces kMaxTextKeyBytes.
std::vector<uint8_t> frameTextKey(std::span<const uint8_t> text, bool descending,
                                  bool plainTerminatorWhenDescending);

}  // namespace jet::format
