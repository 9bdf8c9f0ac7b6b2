// Looks up index codes in the generated run tables and computes the codes of surrogates.
#include "jet/format/text_index_tables.h"

#include <algorithm>
#include <stdexcept>

namespace jet::format {
namespace {

// A stretch of consecutive code units sharing one code shape (see the .inc header).
struct CodeRun {
  uint16_t first;
  char type;  // 0: surrogate block, code computed
  uint8_t primaryLength;
  uint32_t primaryAt;
  uint8_t accentLength;
  uint32_t accentAt;
  uint8_t extra;
  uint32_t step;
};

struct Cp1252Byte {
  uint16_t unit;
  uint8_t byte;
};

#include "jet/format/text_index_tables.inc"

std::span<const CodeRun> runsOf(SortOrder order) {
  switch (order) {
    case SortOrder::General97:
      return kGeneral97Runs;
    case SortOrder::GeneralLegacy:
      return kGeneralLegacyRuns;
    case SortOrder::General:
      break;
  }
  return kGeneralRuns;
}

// Adds `amount` to a primary whose bytes are base-254 digits offset by 2 (Access skips 00
// and 01 when it counts primaries upwards).
void addBase254(std::span<uint8_t> bytes, uint32_t amount) {
  uint32_t carry = amount;
  for (size_t i = bytes.size(); i-- > 0 && carry != 0;) {
    uint32_t digit = bytes[i] - 2u + carry;
    bytes[i] = static_cast<uint8_t>(digit % 254 + 2);
    carry = digit / 254;
  }
}

void setPrimary(TextIndexCode& code, uint16_t value) {
  code.primaryBytes[0] = static_cast<uint8_t>(value >> 8);
  code.primaryBytes[1] = static_cast<uint8_t>(value);
  code.primaryLength = 2;
}

// Surrogate units have no line in the code files. Each half is an accented character with a
// two-byte primary derived from the unit and the accent 3F.
TextIndexCode surrogateCode(char16_t unit) {
  static constexpr uint8_t kSurrogateAccent[] = {0x3F};
  TextIndexCode code;
  code.type = 'I';
  code.accent = kSurrogateAccent;
  if (unit < 0xDC00) {
    setPrimary(code, static_cast<uint16_t>(unit - 10238));
  } else {
    unsigned past = unit - 0xDC00u;
    unsigned shift = past < 8 ? 9992 : past < 262 ? 9990 : past < 516 ? 9988 : past < 770 ? 9986 : 9984;
    setPrimary(code, static_cast<uint16_t>(unit - shift));
  }
  return code;
}

}  // namespace

TextIndexCode textIndexCode(SortOrder order, char16_t unit) {
  if (order == SortOrder::General97 && unit > 0xFF)
    throw std::invalid_argument("General 97 codes exist only for single bytes");
  std::span<const CodeRun> runs = runsOf(order);
  auto after = std::upper_bound(runs.begin(), runs.end(), unit,
                                [](char16_t u, const CodeRun& run) { return u < run.first; });
  const CodeRun& run = *(after - 1);  // the first run starts at unit 0
  if (run.type == 0) return surrogateCode(unit);

  TextIndexCode code;
  code.type = run.type;
  code.extra = run.extra;
  code.primaryLength = run.primaryLength;
  std::copy_n(kCodeBytePool + run.primaryAt, run.primaryLength, code.primaryBytes.begin());
  addBase254({code.primaryBytes.data(), code.primaryLength},
             run.step * static_cast<uint32_t>(unit - run.first));
  code.accent = {kCodeBytePool + run.accentAt, run.accentLength};
  return code;
}

std::optional<uint8_t> windows1252Byte(char16_t unit) {
  static constexpr uint8_t kUndefinedIn1252[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};
  if (unit <= 0xFF) {
    if (unit < 0x80 || unit > 0x9F) return static_cast<uint8_t>(unit);
    auto byte = static_cast<uint8_t>(unit);
    if (std::find(std::begin(kUndefinedIn1252), std::end(kUndefinedIn1252), byte) !=
        std::end(kUndefinedIn1252))
      return byte;
    return std::nullopt;
  }
  for (const Cp1252Byte& mapping : kCp1252HighBytes)
    if (mapping.unit == unit) return mapping.byte;
  return std::nullopt;
}

}  // namespace jet::format
