// Canonical rendering of cell values; see canon_values.h. The reference rules live in
// shared/tools/canon.mjs (numbers, dates, text cuts) and dump-mdbreader.mjs (per-type
// choices); the dates follow Jackcess, the reader that made shared/fixtures/expected.
#include "cli/canon_values.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace canon {
namespace {

// ------------------------------------------------------------------ JSON strings

constexpr char kHexDigits[] = "0123456789abcdef";

void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void appendUnicodeEscape(std::string& out, uint32_t unit) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHexDigits[(unit >> shift) & 0xF];
}

// The escapes JSON.stringify uses for the characters below 0x80 that it does not copy.
// Returns false when `c` is copied as it is.
bool appendAsciiEscape(std::string& out, uint32_t c) {
  switch (c) {
    case '"': out += "\\\""; return true;
    case '\\': out += "\\\\"; return true;
    case '\b': out += "\\b"; return true;
    case '\f': out += "\\f"; return true;
    case '\n': out += "\\n"; return true;
    case '\r': out += "\\r"; return true;
    case '\t': out += "\\t"; return true;
    default: break;
  }
  if (c < 0x20) {
    appendUnicodeEscape(out, c);
    return true;
  }
  return false;
}

bool isHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool isSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDFFF; }

// UTF-16 to UTF-8; the caller has already replaced every lone surrogate.
std::string toUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (isHighSurrogate(u) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      const uint32_t cp = 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) +
                          (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
      appendUtf8(out, cp);
      ++i;
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

// ------------------------------------------------------------------ decimal layout

// A finite decimal number: value = digits * 10^exponent, digits without a sign.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// ECMAScript Number#toString layout (canon.mjs `layout`): plain notation while the decimal
// point lies within 21 places left of the end or 6 places right of the start, else
// d.ddde+N.
std::string layout(DecimalDigits d) {
  while (!d.digits.empty() && d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exponent;
  }
  const size_t firstNonZero = d.digits.find_first_not_of('0');
  const std::string sign = d.negative ? "-" : "";
  if (firstNonZero == std::string::npos) return sign + "0";
  d.digits.erase(0, firstNonZero);

  const int count = static_cast<int>(d.digits.size());
  const int pointAt = count + d.exponent;  // value = 0.digits * 10^pointAt
  std::string body;
  if (count <= pointAt && pointAt <= 21) {
    body = d.digits + std::string(static_cast<size_t>(pointAt - count), '0');
  } else if (0 < pointAt && pointAt <= 21) {
    const auto split = static_cast<size_t>(pointAt);
    body = d.digits.substr(0, split) + "." + d.digits.substr(split);
  } else if (-6 < pointAt && pointAt <= 0) {
    body = "0." + std::string(static_cast<size_t>(-pointAt), '0') + d.digits;
  } else {
    const int e = pointAt - 1;
    body = d.digits.substr(0, 1);
    if (count > 1) body += "." + d.digits.substr(1);
    body += e >= 0 ? "e+" : "e-";
    body += std::to_string(std::abs(e));
  }
  return sign + body;
}

// Reads what std::to_chars writes in scientific form ("-1.2345e+02", "5e-324").
DecimalDigits parseScientific(std::string_view text) {
  DecimalDigits d;
  size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    d.negative = true;
    ++i;
  }
  for (; i < text.size() && text[i] != 'e'; ++i) {
    if (text[i] != '.') d.digits += text[i];
  }
  int e = 0;
  if (i < text.size()) {
    ++i;  // 'e'
    if (i < text.size() && text[i] == '+') ++i;
    std::from_chars(text.data() + i, text.data() + text.size(), e);
  }
  d.exponent = e - (static_cast<int>(d.digits.size()) - 1);
  return d;
}

// The exact value of x rounded half-even to `digits` significant digits. std::to_chars with
// a precision is exact and breaks ties to even, as glibc's printf and canon.mjs roundSig do.
DecimalDigits roundedToSignificant(double x, int digits) {
  std::array<char, 1024> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x,
                                    std::chars_format::scientific, digits - 1);
  return parseScientific(std::string_view(buffer.data(), static_cast<size_t>(result.ptr - buffer.data())));
}

const char* specialName(double x) {
  if (std::isnan(x)) return "NaN";
  if (std::isinf(x)) return x > 0 ? "Infinity" : "-Infinity";
  return nullptr;
}

size_t digitCount(uint64_t n) { return std::to_string(n).size(); }

// Math.fround(Number("<n>e<q>")) === target: the decimal goes to float64 first and only
// then to float32, so a double rounding can happen that a direct parse would not do.
bool readsBackAsFloat(uint64_t n, int q, float target) {
  const std::string text = std::to_string(n) + "e" + std::to_string(q);
  double parsed = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (result.ec != std::errc()) return false;  // out of float64 range: not a finite float
  constexpr double kFloatMax = static_cast<double>(std::numeric_limits<float>::max());
  if (parsed > kFloatMax) {
    // fround gives the largest float below the midpoint to the next (absent) step, 2^128.
    const double overflowAt = std::ldexp(1.0, 128) - std::ldexp(1.0, 103);
    return parsed < overflowAt && target == std::numeric_limits<float>::max();
  }
  return static_cast<float>(parsed) == target;
}

// ------------------------------------------------------------------ calendar

struct CivilDate {
  int64_t year;
  int month;
  int day;
};

int64_t floorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Proleptic Gregorian date of a day count from 1970-01-01. Works in 400-year cycles
// (146097 days) counted from 0000-03-01, so that the leap day ends each cycle year.
CivilDate civilFromDays(int64_t daysSince1970) {
  const int64_t fromMarch0000 = daysSince1970 + 719468;
  const int64_t cycle = floorDiv(fromMarch0000, 146097);
  const int64_t dayOfCycle = fromMarch0000 - cycle * 146097;  // [0, 146096]
  const int64_t yearOfCycle =
      (dayOfCycle - dayOfCycle / 1460 + dayOfCycle / 36524 - dayOfCycle / 146096) / 365;
  const int64_t dayOfYear = dayOfCycle - (365 * yearOfCycle + yearOfCycle / 4 - yearOfCycle / 100);
  const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;  // 0 = March ... 11 = February
  const int day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  const int month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  const int64_t year = yearOfCycle + cycle * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

// String(n).padStart(width, "0") as canon.mjs pads: the sign counts as a character and the
// zeros go before it.
std::string padded(int64_t n, size_t width) {
  std::string s = std::to_string(n);
  if (s.size() < width) s.insert(0, width - s.size(), '0');
  return s;
}

std::string dateAndTime(int64_t daysSince1970, int64_t secondOfDay) {
  const CivilDate date = civilFromDays(daysSince1970);
  return padded(date.year, 4) + "-" + padded(date.month, 2) + "-" + padded(date.day, 2) + "T" +
         padded(secondOfDay / 3600, 2) + ":" + padded(secondOfDay / 60 % 60, 2) + ":" +
         padded(secondOfDay % 60, 2);
}

constexpr int64_t kMsPerDay = 86'400'000;
// 1899-12-30, day 0 of an OLE date, lies this many days before 1970-01-01.
constexpr int64_t kOleEpochDaysBefore1970 = 25'569;
// A JavaScript Date holds at most 10^8 days either side of 1970-01-01.
constexpr int64_t kJsDateLimitMs = 8'640'000'000'000'000;
// 0001-01-01, day 0 of a Date/Time Extended value, lies this many days before 1970-01-01.
constexpr int64_t kExtEpochDaysBefore1970 = 719'162;
// 9999-12-31, the last day Access accepts, counted from 0001-01-01.
constexpr int64_t kExtLastDay = 3'652'058;

// Java's Math.round for a non-negative value: halves go up.
int64_t roundHalfUp(double x) {
  const double down = std::floor(x);
  return static_cast<int64_t>(x - down >= 0.5 ? down + 1 : down);
}

bool allDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int64_t parseDigits(std::string_view s) {
  int64_t v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// ------------------------------------------------------------------ plain decimals

using Magnitude = decltype(jet::Decimal::magnitude);

std::string decimalDigitsOf(Magnitude n) {
  if (n == 0) return "0";
  std::string s;
  while (n != 0) {
    s += static_cast<char>('0' + static_cast<int>(n % 10));
    n /= 10;
  }
  return std::string(s.rbegin(), s.rend());
}

// canon.mjs plainDecimal of magnitude / 10^scale: no exponent, trailing fraction zeros
// dropped, and a zero never signed.
std::string plainDecimal(bool negative, Magnitude magnitude, size_t scale) {
  std::string digits = decimalDigitsOf(magnitude);
  if (digits.size() <= scale) digits.insert(0, scale + 1 - digits.size(), '0');
  std::string whole = digits.substr(0, digits.size() - scale);
  std::string fraction = digits.substr(digits.size() - scale);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  std::string out = (negative && magnitude != 0) ? "-" : "";
  out += whole;
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

// ------------------------------------------------------------------ cells

// What mdbtools can hold of a text: each UTF-16 surrogate and U+FFFD becomes "?", and the
// UTF-8 form is cut to its bind buffer, on a character boundary (canon.mjs utf8Cut).
std::string compatTextUtf8(std::u16string text) {
  constexpr size_t kMaxBytes = 199'999;
  for (char16_t& u : text)
    if (isSurrogate(u) || u == 0xFFFD) u = u'?';
  std::string utf8 = toUtf8(text);
  if (utf8.size() <= kMaxBytes) return utf8;
  size_t end = kMaxBytes;
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
  utf8.resize(end);
  return utf8;
}

std::string renderBytes(jet::ColumnType type, const jet::Bytes& bytes, bool compat) {
  if (!compat) return jsonString(hex(bytes));
  jet::Bytes kept = bytes;
  if (type == jet::ColumnType::Binary) {
    // mdbtools copies binary data with strlen
    for (size_t i = 0; i < kept.size(); ++i) {
      if (kept[i] == 0) {
        kept.resize(i);
        break;
      }
    }
  }
  if (kept.empty()) return "null";
  return jsonString(hex(kept));
}

template <class T>
const T* as(const jet::Value& value) {
  return std::get_if<T>(&value);
}

const std::string kUnsupported = "\"<unsupported>\"";

template <class Integer>
std::string renderInteger(const jet::Value& value) {
  const Integer* v = as<Integer>(value);
  return v ? jsonString(std::to_string(*v)) : kUnsupported;
}

}  // namespace

std::string jsonString(std::u16string_view text) {
  std::string out = "\"";
  out.reserve(text.size() + 2);
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (isHighSurrogate(u) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      appendUtf8(out, 0x10000 + ((static_cast<uint32_t>(u) - 0xD800) << 10) +
                          (static_cast<uint32_t>(text[i + 1]) - 0xDC00));
      ++i;
    } else if (isSurrogate(u)) {
      appendUnicodeEscape(out, u);  // JSON.stringify keeps lone surrogates as escapes
    } else if (!appendAsciiEscape(out, u)) {
      appendUtf8(out, u);
    }
  }
  out += '"';
  return out;
}

std::string jsonString(std::string_view utf8) {
  std::string out = "\"";
  out.reserve(utf8.size() + 2);
  for (char c : utf8) {
    if (!appendAsciiEscape(out, static_cast<unsigned char>(c))) out += c;
  }
  out += '"';
  return out;
}

std::string formatDouble(double x) {
  if (const char* name = specialName(x)) return name;
  // std::to_chars picks the shortest digits that read back, the nearest of those and, on a
  // tie, the even one: the same choice as canon.mjs `shortest` makes for float64.
  std::array<char, 64> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::scientific);
  return layout(parseScientific(std::string_view(buffer.data(), static_cast<size_t>(result.ptr - buffer.data()))));
}

std::string formatFloat(float x) {
  const auto wide = static_cast<double>(x);
  if (const char* name = specialName(wide)) return name;
  if (x == 0) return std::signbit(x) ? "-0" : "0";
  // The search of canon.mjs `shortest`, kept step for step because its read-back goes through
  // float64 (see readsBackAsFloat), which std::to_chars for float does not model: for each
  // length, the nearest decimal, then its two neighbours of the same length.
  const float target = std::fabs(x);
  const bool negative = std::signbit(x);
  for (int length = 1; length <= 9; ++length) {
    const DecimalDigits nearest = roundedToSignificant(static_cast<double>(target), length);
    const uint64_t n = std::stoull(nearest.digits);
    const int q = nearest.exponent;
    if (readsBackAsFloat(n, q, target)) return layout({negative, std::to_string(n), q});
    for (const uint64_t candidate : {n - 1, n + 1}) {
      if (candidate > 0 && digitCount(candidate) == digitCount(n) && readsBackAsFloat(candidate, q, target))
        return layout({negative, std::to_string(candidate), q});
    }
  }
  // Nine digits always read back; this is only reached for a broken float conversion.
  return formatSignificant(wide, 9);
}

std::string formatSignificant(double x, int digits) {
  if (const char* name = specialName(x)) return name;
  // A float64's exact value has at most 767 significant digits; more only pad zeros.
  const int clamped = digits < 1 ? 1 : (digits > 800 ? 800 : digits);
  return layout(roundedToSignificant(x, clamped));
}

std::string formatDateTime(double oleDays, bool compat) {
  const std::string bad = "<bad-date>";
  // 1e9 days is far beyond the range of a JavaScript Date; the bound keeps the sums in range.
  if (!std::isfinite(oleDays) || std::fabs(oleDays) >= 1e9) return bad;
  // As Jackcess reads it: the whole days toward zero, and the fraction (whatever the sign)
  // as the time of that day, rounded to milliseconds.
  const auto wholeDays = static_cast<int64_t>(std::trunc(oleDays));
  const int64_t timeMs = roundHalfUp(std::fmod(std::fabs(oleDays), 1.0) * static_cast<double>(kMsPerDay));
  int64_t ms = (wholeDays - kOleEpochDaysBefore1970) * kMsPerDay + timeMs;
  if (compat) ms = floorDiv(ms + 500, 1000) * 1000;  // mdbtools rounds to whole seconds
  if (ms > kJsDateLimitMs || ms < -kJsDateLimitMs) return bad;

  const int64_t days = floorDiv(ms, kMsPerDay);
  const int64_t msOfDay = ms - days * kMsPerDay;
  std::string out = dateAndTime(days, msOfDay / 1000);
  if (msOfDay % 1000 != 0) out += "." + padded(msOfDay % 1000, 3);
  return out;
}

std::string formatDateTimeExt(const jet::DateTimeExt& value) {
  // Stored as "<19 digits days>:<12 digits seconds><7 digits 100-ns ticks>:7\0"; what follows
  // the ticks is not needed, so it is not checked (neither Jackcess nor mdb-reader does).
  const std::string_view raw = value.raw;
  const std::string bad = "<bad-datetimeext:" + value.raw + ">";
  if (raw.size() < 39 || raw[19] != ':') return bad;
  const std::string_view dayText = raw.substr(0, 19);
  const std::string_view secondText = raw.substr(20, 12);
  const std::string_view tickText = raw.substr(32, 7);
  if (!allDigits(dayText) || !allDigits(secondText) || !allDigits(tickText)) return bad;
  const int64_t seconds = parseDigits(secondText);
  // Seconds past one day carry into the days, as Jackcess's plusSeconds does.
  const int64_t days = parseDigits(dayText) + seconds / 86'400;
  if (days > kExtLastDay) return bad;  // past 9999-12-31: no canonical form to give
  return dateAndTime(days - kExtEpochDaysBefore1970, seconds % 86'400) + "." + std::string(tickText);
}

std::string formatCurrency(jet::Currency value) {
  const int64_t v = value.tenThousandths;
  // The magnitude in unsigned arithmetic, so that the most negative count has one too.
  const uint64_t magnitude = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  return plainDecimal(v < 0, magnitude, 4);
}

std::string formatDecimal(const jet::Decimal& value) {
  return plainDecimal(value.negative, value.magnitude, value.scale);
}

std::string formatGuid(const jet::Guid& value) {
  constexpr char kUpperHex[] = "0123456789ABCDEF";
  // Stored byte order of the five groups: the first three are little-endian numbers.
  constexpr std::array<int, 16> kPrintOrder = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  std::string out = "{";
  for (size_t i = 0; i < kPrintOrder.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    const uint8_t b = value.bytes[static_cast<size_t>(kPrintOrder[i])];
    out += kUpperHex[b >> 4];
    out += kUpperHex[b & 0xF];
  }
  out += '}';
  return out;
}

std::string hex(const jet::Bytes& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0xF];
  }
  return out;
}

std::string renderScalar(jet::ColumnType type, const jet::Value& value, bool compat) {
  using jet::ColumnType;
  if (jet::isNull(value)) return "null";
  switch (type) {
    case ColumnType::Boolean: {
      const bool* v = as<bool>(value);
      return v ? (*v ? "true" : "false") : kUnsupported;
    }
    case ColumnType::Byte: return renderInteger<uint8_t>(value);
    case ColumnType::Integer: return renderInteger<int16_t>(value);
    case ColumnType::Long: return renderInteger<int32_t>(value);
    case ColumnType::BigInt: return compat ? "null" : renderInteger<int64_t>(value);
    case ColumnType::Currency: {
      const jet::Currency* v = as<jet::Currency>(value);
      return v ? jsonString(formatCurrency(*v)) : kUnsupported;
    }
    case ColumnType::Numeric: {
      const jet::Decimal* v = as<jet::Decimal>(value);
      return v ? jsonString(formatDecimal(*v)) : kUnsupported;
    }
    case ColumnType::Single: {
      const float* v = as<float>(value);
      if (!v) return kUnsupported;
      // mdbtools prints singles with %.8g
      return jsonString(compat ? formatSignificant(static_cast<double>(*v), 8) : formatFloat(*v));
    }
    case ColumnType::Double: {
      const double* v = as<double>(value);
      if (!v) return kUnsupported;
      return jsonString(compat ? formatSignificant(*v, 16) : formatDouble(*v));  // %.16g
    }
    case ColumnType::DateTime: {
      const jet::DateTime* v = as<jet::DateTime>(value);
      return v ? jsonString(formatDateTime(v->oleDays, compat)) : kUnsupported;
    }
    case ColumnType::DateTimeExt: {
      if (compat) return "null";  // mdbtools has no reader for it
      const jet::DateTimeExt* v = as<jet::DateTimeExt>(value);
      return v ? jsonString(formatDateTimeExt(*v)) : kUnsupported;
    }
    case ColumnType::Text:
    case ColumnType::Memo: {
      const std::u16string* v = as<std::u16string>(value);
      if (!v) return kUnsupported;
      if (!compat) return jsonString(*v);
      // mdbtools binds by strlen, so an empty text cannot be told from a null one
      if (v->empty()) return "null";
      return jsonString(compatTextUtf8(*v));
    }
    case ColumnType::Binary:
    case ColumnType::Ole: {
      const jet::Bytes* v = as<jet::Bytes>(value);
      return v ? renderBytes(type, *v, compat) : kUnsupported;
    }
    case ColumnType::Guid: {
      const jet::Guid* v = as<jet::Guid>(value);
      return v ? jsonString(formatGuid(*v)) : kUnsupported;
    }
    case ColumnType::Complex:
      // mdbtools shows only the foreign key; the full items are the caller's to render
      return compat ? "\"<complex>\"" : kUnsupported;
  }
  // A type byte we do not know: mdbtools prints nothing for such a column.
  return compat ? "null" : kUnsupported;
}

std::string typeName(jet::ColumnType type, uint8_t precision, uint8_t scale, bool compat) {
  using jet::ColumnType;
  switch (type) {
    case ColumnType::Boolean: return "boolean";
    case ColumnType::Byte: return "byte";
    case ColumnType::Integer: return "integer";
    case ColumnType::Long: return "long";
    case ColumnType::Currency: return "currency";
    case ColumnType::Single: return "float";
    case ColumnType::Double: return "double";
    case ColumnType::DateTime: return "datetime";
    case ColumnType::Binary: return "binary";
    case ColumnType::Text: return "text";
    case ColumnType::Ole: return "ole";
    case ColumnType::Memo: return "memo";
    case ColumnType::Guid: return "guid";
    case ColumnType::Numeric:
      // mdbtools does not report precision and scale
      if (compat) return "numeric";
      return "numeric(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
    case ColumnType::Complex: return "complex";
    case ColumnType::BigInt: return "bigint";
    case ColumnType::DateTimeExt: return "datetimeext";
  }
  return "unknown(" + std::to_string(static_cast<unsigned>(type)) + ")";
}

}  // namespace canon
