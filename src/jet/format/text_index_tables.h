// The per-code-unit index codes of each collation (from the generated text_index_tables.inc).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "jet/format/text_key.h"

namespace jet::format {

// What one code unit contributes to a text key. `type` is the letter of the code files:
// S simple, I with accent, U position record, P combining mark, Z kana, G (97) accentable
// letter, X ignored. Surrogate units, which have no line, come back as computed I codes.
struct TextIndexCode {
  char type = 'X';
  std::array<uint8_t, 16> primaryBytes{};
  uint8_t primaryLength = 0;
  std::span<const uint8_t> accent;  // General 97: one byte holding the accent nibble
  uint8_t extra = 0;                // U: position code; P: accent increment; Z: kana code

  std::span<const uint8_t> primary() const { return {primaryBytes.data(), primaryLength}; }
};

// The code of `unit` under `order`. For General97 the unit is a stored code-page byte and
// must be at most 0xFF.
TextIndexCode textIndexCode(SortOrder order, char16_t unit);

// The Windows-1252 byte Jet3 stores for a UTF-16 unit, or nothing when 1252 has none. Units
// up to 0xFF are themselves, except the C1 controls 80–9F, whose bytes 1252 gives to other
// characters (the 27 it places there map instead); only the five bytes 1252 leaves undefined
// (81 8D 8F 90 9D) keep their unit, as Windows converts them.
std::optional<uint8_t> windows1252Byte(char16_t unit);

}  // namespace jet::format
