// Index-key bytes of a text value, as Access writes them into an index entry. The writer
// needs these to keep text indexes (MSysObjects "ParentIdName" among them) in the order
// Access expects; the reader can re-encode stored values and compare with the stored keys.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace jet::format {

// The three collations whose key codes we carry. Each is a different byte encoding of the
// same text, so a key is only meaningful together with the collation of its column.
enum class SortOrder {
  General97,      // Jet3, LANGID 0x0409
  GeneralLegacy,  // Jet4/ACE, LANGID 0x0409, collation version 0
  General,        // Jet4/ACE, LANGID 0x0409, collation version 1 (Access 2010 default)
};

// The collation a Text/Memo column descriptor (or the header default) names, or nothing when
// we have no codes for it and must refuse to write such an index. `version` is ignored for
// Jet3, which has no version byte.
std::optional<SortOrder> sortOrderFor(bool jet3, uint16_t langId, uint8_t version);

// Access 2010 seems to cut index entries at 508 bytes, and how it cuts is unknown, so we
// refuse to produce a text segment longer than this rather than write a key Access would not.
inline constexpr size_t kMaxTextKeyBytes = 500;

// The key segment of one non-NULL text value: the flag byte (7F ascending, 80 descending),
// the encoded text and its terminator. Only the first 255 code units count and trailing
// spaces are dropped, as Access does; case is folded by the code tables themselves.
// For General97 the UTF-16 value is first turned into the Windows-1252 bytes Jet3 stores
// (units with no 1252 byte are left out); prefer encodeTextKey97 with the stored bytes.
// Throws std::invalid_argument when the segment would exceed kMaxTextKeyBytes.
// A NULL value is not text: its segment is the single byte 00 (ascending) or FF (descending).
std::vector<uint8_t> encodeTextKey(std::u16string_view value, SortOrder order, bool descending);

// The General 97 key segment of a Jet3 text value given as its stored code-page bytes.
// Throws std::invalid_argument as encodeTextKey does.
std::vector<uint8_t> encodeTextKey97(std::string_view codePageBytes, bool descending);

}  // namespace jet::format
