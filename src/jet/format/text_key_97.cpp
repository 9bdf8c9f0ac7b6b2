// General 97 (Jet3) text keys: primaries per stored byte, accents as a nibble tail.
#include <string>

#include "jet/format/text_index_tables.h"
#include "jet/format/text_key.h"
#include "jet/format/text_key_frame.h"

namespace jet::format {
namespace {

// Accent nibbles, packed two to a byte, high nibble first.
class NibbleTail {
 public:
  void push(uint8_t nibble) { nibbles_.push_back(nibble); }
  bool empty() const { return nibbles_.empty(); }

  void appendPacked(std::vector<uint8_t>& out) const {
    for (size_t i = 0; i < nibbles_.size(); i += 2) {
      unsigned low = i + 1 < nibbles_.size() ? nibbles_[i + 1] : 0;
      out.push_back(static_cast<uint8_t>((static_cast<unsigned>(nibbles_[i]) << 4) | low));
    }
  }

 private:
  std::vector<uint8_t> nibbles_;
};

constexpr uint8_t kNibblePlain = 2;  // an accentable letter left without accent

}  // namespace

std::vector<uint8_t> encodeTextKey97(std::string_view codePageBytes, bool descending) {
  std::string_view value = significantText(codePageBytes);
  std::vector<uint8_t> text;
  NibbleTail accents;
  size_t plainAccentable = 0;  // accentable letters since the last accented one
  for (char c : value) {
    TextIndexCode code = textIndexCode(SortOrder::General97, static_cast<uint8_t>(c));
    if (code.type == 'X') continue;
    auto primary = code.primary();
    text.insert(text.end(), primary.begin(), primary.end());
    if (code.type == 'G') ++plainAccentable;
    if (code.type != 'I') continue;
    if (accents.empty()) accents.push(0);
    for (; plainAccentable > 0; --plainAccentable) accents.push(kNibblePlain);
    accents.push(code.accent[0]);
  }
  if (accents.empty()) {
    text.push_back(0x00);
  } else {
    accents.push(0);
    accents.appendPacked(text);
  }
  return frameTextKey(text, descending, /*plainTerminatorWhenDescending=*/false);
}

}  // namespace jet::format
