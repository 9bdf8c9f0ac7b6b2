// Text index keys for General Legacy and General, the framing shared by all collations, and
// the choice of collation. General 97 has its own file (text_key_97.cpp).
#include "jet/format/text_key.h"

#include <stdexcept>

#include "jet/format/text_index_tables.h"
#include "jet/format/text_key_frame.h"

namespace jet::format {
namespace {

constexpr uint8_t kAccentPlain = 0x02;  // accent slot of a character without an accent
constexpr uint8_t kKanaDefault = 3;     // kana code that is dropped when trailing

// The sections of a key, filled while walking the value.
class KeyBuilder {
 public:
  void add(const TextIndexCode& code) {
    switch (code.type) {
      case 'S':
        appendPrimary(code);
        break;
      case 'I':
      case 'Z':
        appendPrimary(code);
        if (!code.accent.empty()) {
          padAccents();
          accents_.insert(accents_.end(), code.accent.begin(), code.accent.end());
          ++accentSlots_;
        }
        ++primaryChars_;
        if (code.type == 'Z') kana_.push_back(code.extra);
        return;
      case 'P':
        addMark(code.extra);
        return;
      case 'U':
        addPositionRecord(code.extra);
        return;
      default:  // X, ignored
        return;
    }
    ++primaryChars_;
  }

  std::vector<uint8_t> finish() {
    std::vector<uint8_t> out = primaries_;
    out.push_back(0x01);
    while (!accents_.empty() && accents_.back() <= kAccentPlain) accents_.pop_back();
    if (accents_.empty() && positions_.empty() && kana_.empty()) return out;
    out.insert(out.end(), accents_.begin(), accents_.end());
    if (!positions_.empty() || !kana_.empty()) out.insert(out.end(), {0x01, 0x01});
    if (!kana_.empty()) {
      appendKana(out);
      out.insert(out.end(), {0xFF, 0x02, 0x80, 0xFF, 0x80});
      if (!positions_.empty()) out.push_back(0xFF);
    }
    if (!positions_.empty()) {
      out.push_back(0x01);
      out.insert(out.end(), positions_.begin(), positions_.end());
    }
    return out;
  }

 private:
  void appendPrimary(const TextIndexCode& code) {
    auto primary = code.primary();
    primaries_.insert(primaries_.end(), primary.begin(), primary.end());
  }

  // Characters before an accented one get plain accent slots, so each accent stays aligned
  // with its character.
  void padAccents() {
    for (; accentSlots_ < primaryChars_; ++accentSlots_) accents_.push_back(kAccentPlain);
  }

  // A combining mark changes the accent of the character before it.
  void addMark(uint8_t value) {
    padAccents();
    if (accents_.empty()) {
      accents_.push_back(value);
      leadingMark_ = 1;
    } else {
      accents_.back() = static_cast<uint8_t>(accents_.back() + value);
    }
  }

  // Characters without a primary (controls, apostrophe, hyphen) are kept apart with the
  // position at which they occurred.
  void addPositionRecord(uint8_t code) {
    size_t position = accents_.size() + (primaryChars_ - accentSlots_) - leadingMark_;
    auto record = static_cast<uint16_t>(0x8000u | (7u + 4u * position));
    positions_.insert(positions_.end(),
                      {static_cast<uint8_t>(record >> 8), static_cast<uint8_t>(record), 0x06, code});
  }

  // Kana codes, trailing defaults dropped, three to a byte.
  void appendKana(std::vector<uint8_t>& out) const {
    size_t used = kana_.size();
    while (used > 0 && kana_[used - 1] == kKanaDefault) --used;
    for (size_t i = 0; i < used; i += 3) {
      unsigned packed = 0x80;
      for (size_t j = 0; j < 3; ++j) {
        unsigned kana = i + j < used ? kana_[i + j] : 0;
        packed += kana << (4 - 2 * j);
      }
      out.push_back(static_cast<uint8_t>(packed));
    }
  }

  std::vector<uint8_t> primaries_;
  std::vector<uint8_t> accents_;
  std::vector<uint8_t> positions_;
  std::vector<uint8_t> kana_;
  size_t primaryChars_ = 0;  // characters that produced primary bytes
  size_t accentSlots_ = 0;   // characters whose accent slot is filled
  size_t leadingMark_ = 0;   // 1 when a combining mark opened the value
};

std::vector<uint8_t> encodeUnicode(std::u16string_view value, SortOrder order, bool descending) {
  value = significantText(value);
  KeyBuilder builder;
  for (char16_t unit : value) builder.add(textIndexCode(order, unit));
  std::vector<uint8_t> text = builder.finish();
  text.push_back(0x00);
  return frameTextKey(text, descending, /*plainTerminatorWhenDescending=*/true);
}

}  // namespace

std::vector<uint8_t> encodeTextKey(std::u16string_view value, SortOrder order, bool descending) {
  if (order != SortOrder::General97) return encodeUnicode(value, order, descending);
  std::string bytes;
  for (char16_t unit : value)
    if (auto byte = windows1252Byte(unit)) bytes.push_back(static_cast<char>(*byte));
  return encodeTextKey97(bytes, descending);
}

std::optional<SortOrder> sortOrderFor(bool jet3, uint16_t langId, uint8_t version) {
  constexpr uint16_t kEnglishUs = 0x0409;  // "General" in every Access version
  if (langId != kEnglishUs) return std::nullopt;
  if (jet3) return SortOrder::General97;
  if (version == 0) return SortOrder::GeneralLegacy;
  if (version == 1) return SortOrder::General;
  return std::nullopt;
}

}  // namespace jet::format
