/*
 * Converts text between its stored bytes and UTF-16, and between UTF-16 and UTF-8. Jet4/ACE text
 * is UTF-16LE, or the compressed form after an FF FE mark. Jet3 text is single-byte: code page
 * 1252, and 0 treated as 1252, use the built-in table for 80-9F, while other code pages go through
 * iconv under the name "CP" plus the number. Decoders put U+FFFD for what they cannot read.
 * Encoders either put '?' or, in the Exactly variant, return nothing and report the first unit
 * that has no byte, which the OrThrow variant turns into an exception.
 */
#include "jet/format/text.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace jet::format {

namespace {

// Windows-1252 bytes 0x80-0x9F; 0xFFFD where the code page defines nothing.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

std::u16string viaIconv(ByteSpan stored, uint16_t codePage) {
  std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::u16string out;  // unknown code page: keep ASCII, mark the rest
    for (uint8_t b : stored) out.push_back(b < 0x80 ? static_cast<char16_t>(b) : u'\uFFFD');
    return out;
  }
  std::u16string out;
  std::vector<char> in(stored.begin(), stored.end());
  // The buffer is reused from its start on every pass, and what each call produced is moved into
  // out before the next call.
  std::vector<char> buf(stored.size() * 4 + 8);
  char* inPtr = in.data();
  size_t inLeft = in.size();
  while (inLeft > 0) {
    char* outPtr = buf.data();
    size_t outLeft = buf.size();
    size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    size_t produced = buf.size() - outLeft;
    // Produced bytes are paired little-endian into units; an odd byte left at the end of a pass is
    // not read.
    for (size_t i = 0; i + 1 < produced; i += 2)
      out.push_back(static_cast<char16_t>(static_cast<uint8_t>(buf[i]) | (static_cast<uint8_t>(buf[i + 1]) << 8)));
    // An illegal or cut-off sequence costs one U+FFFD and one input byte, so the next pass resumes
    // just after the bad byte.
    if (r == static_cast<size_t>(-1) && (errno == EILSEQ || errno == EINVAL)) {
      out.push_back(u'\uFFFD');
      ++inPtr;
      --inLeft;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::u16string decodeUtf16Text(ByteSpan s) {
  std::u16string out;
  appendUtf16Text(s, out);
  return out;
}

void appendUtf16Text(ByteSpan s, std::u16string& out) {
  // Characters are written through a pointer into a string sized for the most there can
  // be, then cut to what was decoded: every text cell of a scan passes through here.
  const size_t at = out.size();
  if (s.size() >= 2 && s[0] == 0xFF && s[1] == 0xFE) {
    // Compressed: one byte per character until a 00 byte switches to two-byte characters,
    // and the next 00 switches back. There are at most as many characters as bytes.
    out.resize(at + s.size() - 2);
    char16_t* to = out.data() + at;
    bool oneByte = true;
    size_t i = 2;
    while (i < s.size()) {
      if (s[i] == 0x00) {
        oneByte = !oneByte;
        ++i;
      } else if (oneByte) {
        *to++ = static_cast<char16_t>(s[i]);
        ++i;
      } else if (i + 1 < s.size()) {
        *to++ = static_cast<char16_t>(s[i] | (s[i + 1] << 8));
        i += 2;
      } else {
        // A lone last byte in two-byte mode cannot make a unit and is dropped.
        break;
      }
    }
    // The cut counts from the string's start, so text already in out before `at` is kept.
    out.resize(static_cast<size_t>(to - out.data()));
    return;
  }
  // Uncompressed text is plain UTF-16LE; an odd trailing byte is ignored.
  out.resize(at + s.size() / 2);
  for (size_t k = 0; k < s.size() / 2; ++k) out[at + k] = static_cast<char16_t>(s[2 * k] | (s[2 * k + 1] << 8));
}

std::u16string decodeCodePageText(ByteSpan s, uint16_t codePage) {
  // Code page 0 is decoded the same way as 1252.
  if (codePage != 1252 && codePage != 0) return viaIconv(s, codePage);
  std::u16string out;
  out.reserve(s.size());
  // Outside 80-9F the 1252 byte equals its Unicode unit, so only that range needs the table.
  for (uint8_t b : s) out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : static_cast<char16_t>(b));
  return out;
}

std::u16string decodeText(ByteSpan stored, const Layout& layout, uint16_t codePage) {
  return layout.jet3 ? decodeCodePageText(stored, codePage) : decodeUtf16Text(stored);
}

std::vector<uint8_t> encodeUtf16Text(std::u16string_view text, bool compress) {
  // Texts of fewer than three units are always written uncompressed.
  bool canCompress = compress && text.size() >= 3;
  if (canCompress) {
    // A two-byte character whose low byte is 00 would read as a mode switch.
    for (char16_t c : text)
      if (c > 0xFF && (c & 0xFF) == 0) canCompress = false;
  }
  if (canCompress) {
    std::vector<uint8_t> out{0xFF, 0xFE};
    bool oneByte = true;
    for (char16_t c : text) {
      bool small = c != 0 && c <= 0xFF;
      if (small != oneByte) {
        out.push_back(0x00);
        oneByte = small;
      }
      if (oneByte) {
        out.push_back(static_cast<uint8_t>(c));
      } else {
        out.push_back(static_cast<uint8_t>(c));
        out.push_back(static_cast<uint8_t>(c >> 8));
      }
    }
    // The compressed form is kept only when strictly shorter. For "abc" it is FF FE 61 62 63, 5
    // bytes against 6, so it is used.
    if (out.size() < text.size() * 2) return out;
  }
  std::vector<uint8_t> out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  return out;
}

namespace {

// The Windows-1252 byte of a UTF-16 unit, if it has one.
std::optional<uint8_t> cp1252Byte(char16_t c) {
  // These units are their own 1252 byte; 80-9F must be found through the table instead.
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<uint8_t>(c);
  // U+FFFD marks the table's empty slots, so it is refused before the search could match one of
  // them.
  if (c == 0xFFFD) return std::nullopt;
  for (size_t i = 0; i < kCp1252High.size(); ++i)
    if (kCp1252High[i] == c) return static_cast<uint8_t>(0x80 + i);
  return std::nullopt;
}

// Other code pages through iconv, one unit at a time so that the unit with no byte is known.
// Surrogates (which no single-byte code page holds) and unknown code pages fail.
std::optional<std::vector<uint8_t>> viaIconvExactly(std::u16string_view text, uint16_t codePage, char16_t* unheld) {
  std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open(name.c_str(), "UTF-16LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // With no converter for the code page, the first unit is reported, or '?' when the text is
    // empty.
    if (unheld) *unheld = text.empty() ? u'?' : text.front();
    return std::nullopt;
  }
  std::vector<uint8_t> out;
  out.reserve(text.size());
  for (char16_t c : text) {
    // Each unit is fed to iconv on its own as two little-endian bytes.
    char in[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    char buf[8];
    char* inPtr = in;
    char* outPtr = buf;
    size_t inLeft = 2, outLeft = sizeof buf;
    bool ok = c < 0xD800 || c > 0xDFFF;
    // Success needs exactly one output byte, so a character that a code page writes with more
    // bytes also fails.
    ok = ok && iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && outLeft == sizeof buf - 1;
    if (!ok) {
      iconv_close(cd);
      if (unheld) *unheld = c;
      return std::nullopt;
    }
    out.push_back(static_cast<uint8_t>(buf[0]));
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::vector<uint8_t> encodeCodePageText(std::u16string_view text, uint16_t codePage) {
  std::vector<uint8_t> out;
  out.reserve(text.size());
  if (codePage != 1252 && codePage != 0) {
    // The whole text is tried first. On failure each unit is converted alone, opening a converter
    // per unit, and any unit that fails becomes '?'.
    if (auto whole = viaIconvExactly(text, codePage, nullptr)) return std::move(*whole);
    for (char16_t c : text) {
      auto one = viaIconvExactly(std::u16string_view(&c, 1), codePage, nullptr);
      out.push_back(one ? one->front() : static_cast<uint8_t>('?'));
    }
    return out;
  }
  for (char16_t c : text) out.push_back(cp1252Byte(c).value_or('?'));
  return out;
}

std::optional<std::vector<uint8_t>> encodeCodePageTextExactly(std::u16string_view text, uint16_t codePage,
                                                              char16_t* unheld) {
  // Code pages other than 1252 and 0 report their unheld unit through viaIconvExactly.
  if (codePage != 1252 && codePage != 0) return viaIconvExactly(text, codePage, unheld);
  std::vector<uint8_t> out;
  out.reserve(text.size());
  for (char16_t c : text) {
    auto b = cp1252Byte(c);
    if (!b) {
      if (unheld) *unheld = c;
      return std::nullopt;
    }
    out.push_back(*b);
  }
  return out;
}

std::vector<uint8_t> encodeCodePageTextOrThrow(std::u16string_view text, uint16_t codePage) {
  char16_t unheld = 0;
  auto bytes = encodeCodePageTextExactly(text, codePage, &unheld);
  if (bytes) return std::move(*bytes);
  char hex[8];
  // The unit is printed as at least four hex digits, for example U+20AC as "20AC".
  std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(unheld));
  throw std::invalid_argument("the character '" + toUtf8(std::u16string(1, unheld)) + "' (U+" + hex +
                              ") has no byte in the database's code page " +
                              std::to_string(codePage == 0 ? 1252 : codePage) +
                              ", which Access 97 files store text in");
}

std::string toUtf8(std::u16string_view s) {
  std::string out;
  // The reserve is only a lower bound: each unit takes one to three bytes, and a surrogate pair
  // takes four.
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    // A high surrogate followed by a low one is one code point. Example: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00u);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

std::u16string fromUtf8(std::string_view s) {
  std::u16string out;
  // Mostly ASCII (SQL texts, names): those characters are widened in one pass.
  size_t ascii = 0;
  while (ascii < s.size() && static_cast<uint8_t>(s[ascii]) < 0x80) ++ascii;
  out.resize(ascii);
  for (size_t k = 0; k < ascii; ++k) out[k] = static_cast<char16_t>(s[k]);
  if (ascii == s.size()) return out;
  out.reserve(s.size());
  size_t i = ascii;
  // True when byte i+k exists and has the continuation form 10xxxxxx.
  auto cont = [&](size_t k) { return i + k < s.size() && (static_cast<uint8_t>(s[i + k]) & 0xC0) == 0x80; };
  while (i < s.size()) {
    auto b = static_cast<uint8_t>(s[i]);
    // A bad lead byte, or a sequence cut short, yields one U+FFFD and consumes only that one byte.
    uint32_t cp = 0xFFFD;
    size_t len = 1;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0 && cont(1)) {
      cp = ((b & 0x1Fu) << 6) | (static_cast<uint8_t>(s[i + 1]) & 0x3Fu);
      len = 2;
      // Overlong two-byte forms of ASCII are refused.
      if (cp < 0x80) cp = 0xFFFD;
    } else if ((b & 0xF0) == 0xE0 && cont(1) && cont(2)) {
      cp = ((b & 0x0Fu) << 12) | ((static_cast<uint8_t>(s[i + 1]) & 0x3Fu) << 6) | (static_cast<uint8_t>(s[i + 2]) & 0x3Fu);
      len = 3;
      // Overlong three-byte forms and encoded surrogates (D800-DFFF) become U+FFFD.
      if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    } else if ((b & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
      cp = ((b & 0x07u) << 18) | ((static_cast<uint8_t>(s[i + 1]) & 0x3Fu) << 12) |
           ((static_cast<uint8_t>(s[i + 2]) & 0x3Fu) << 6) | (static_cast<uint8_t>(s[i + 3]) & 0x3Fu);
      len = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    i += len;
    // Code points above FFFF are split into a surrogate pair. Example: 0x1F600 gives D83D DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

namespace {

// Maps these lowercase ranges to uppercase: ASCII, Latin-1 E0-FE except F7, Greek without final
// sigma, and Cyrillic 430-45F. Any unit outside these ranges compares exactly as it is.
char16_t foldCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  // In 0100-017F an odd unit steps down by one, for example 0x101 to 0x100; 131, 138 and 149 are
  // excluded.
  if (c >= 0x100 && c <= 0x17F && (c & 1) && c != 0x131 && c != 0x138 && c != 0x149) return static_cast<char16_t>(c - 1);
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  return c;
}

}  // namespace

// Units are compared one by one after folding, with no normalization, so texts of different unit
// counts are never equal.
bool namesEqual(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (foldCase(a[i]) != foldCase(b[i])) return false;
  return true;
}

}  // namespace jet::format
