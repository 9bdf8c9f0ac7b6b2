// Text as stored: Jet4/ACE UTF-16LE, optionally in the "compressed" form that starts FF FE;
// Jet3 single-byte text in the header's code page. Plus UTF-8 conversion for callers.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jet/format/bytes.h"
#include "jet/format/layout.h"

namespace jet::format {

std::u16string decodeUtf16Text(ByteSpan stored);                  // either Jet4/ACE form
void appendUtf16Text(ByteSpan stored, std::u16string& out);        // the same, appended to out
std::u16string decodeCodePageText(ByteSpan stored, uint16_t codePage);
std::u16string decodeText(ByteSpan stored, const Layout& layout, uint16_t codePage);

// Encoders for the write path. compress: use the FF FE form when it is legal and shorter.
std::vector<uint8_t> encodeUtf16Text(std::u16string_view text, bool compress);
// Jet3: code-page bytes; characters the code page lacks become '?'. For index keys and
// comparisons of values already stored (whose characters the code page holds), and of
// texts that only need some key.
std::vector<uint8_t> encodeCodePageText(std::u16string_view text, uint16_t codePage);
// Jet3 text to be stored: the code-page bytes, or nothing when a character has no byte in
// the code page (`unheld` then names the first such character).
std::optional<std::vector<uint8_t>> encodeCodePageTextExactly(std::u16string_view text, uint16_t codePage,
                                                              char16_t* unheld = nullptr);
// The same, throwing std::invalid_argument that names the character and the code page.
std::vector<uint8_t> encodeCodePageTextOrThrow(std::u16string_view text, uint16_t codePage);

// Access compares object and property names without regard to case.
bool namesEqual(std::u16string_view a, std::u16string_view b);

std::string toUtf8(std::u16string_view text);   // lone surrogates become U+FFFD
std::u16string fromUtf8(std::string_view text);  // invalid sequences become U+FFFD

}  // namespace jet::format
