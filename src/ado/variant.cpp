#include "ado/variant.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "jet/format/text.h"

namespace ado {

namespace {

std::u16string ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string scaled(jet::Uint128 magnitude, bool negative, int scale) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude > 0);
  while (static_cast<int>(digits.size()) <= scale) digits.insert(digits.begin(), '0');
  std::string out = digits.substr(0, digits.size() - static_cast<size_t>(scale));
  std::string frac = digits.substr(digits.size() - static_cast<size_t>(scale));
  while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) out += "." + frac;
  if (negative && out != "0") out.insert(out.begin(), '-');
  return out;
}

std::string dateText(double ole) {
  if (!std::isfinite(ole) || std::fabs(ole) > 3e6) return "";
  // The integer part is the day; the fraction is the time of day even for negative dates.
  // The time is written to the nearest second, half a second rounding up (to the next
  // day from 23:59:59.5 on), as the runtime's conversion of a date to text writes it.
  double dayPart = std::trunc(ole);
  auto ms = static_cast<long long>(std::llround(std::fabs(ole - dayPart) * 86400000.0));
  long long seconds = (ms + 500) / 1000;
  long long days = static_cast<long long>(dayPart) + seconds / 86400;
  seconds %= 86400;
  // Days since 1899-12-30 to a civil date.
  long long z = days + 693899;  // 1899-12-30 is day 693899 counted from 0000-03-01
  long long era = (z >= 0 ? z : z - 146096) / 146097;
  long long doe = z - era * 146097;
  long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  long long y = yoe + era * 400;
  long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  long long mp = (5 * doy + 2) / 153;
  long long d = doy - (153 * mp + 2) / 5 + 1;
  long long m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
  char buf[160];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld", y, m, d, seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return buf;
}

// A Single to 7 significant digits, a Double to 15, as the runtime writes them: the
// exponent form with a capital E, and a negative zero as "0".
std::u16string realText(double value, int digits) {
  if (value == 0) return u"0";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*G", digits, value);
  return ascii(buf);
}

}  // namespace

std::u16string toText(const Variant& v) {
  struct Visitor {
    std::u16string operator()(std::monostate) const { return {}; }
    std::u16string operator()(bool b) const { return b ? u"True" : u"False"; }
    std::u16string operator()(uint8_t x) const { return ascii(std::to_string(x)); }
    std::u16string operator()(int16_t x) const { return ascii(std::to_string(x)); }
    std::u16string operator()(int32_t x) const { return ascii(std::to_string(x)); }
    std::u16string operator()(int64_t x) const { return ascii(std::to_string(x)); }
    std::u16string operator()(jet::Currency c) const {
      bool neg = c.tenThousandths < 0;
      jet::Uint128 mag = neg ? static_cast<jet::Uint128>(-(c.tenThousandths + 1)) + 1
                                  : static_cast<jet::Uint128>(c.tenThousandths);
      return ascii(scaled(mag, neg, 4));
    }
    std::u16string operator()(float f) const { return realText(f, 7); }
    std::u16string operator()(double d) const { return realText(d, 15); }
    std::u16string operator()(jet::DateTime d) const { return ascii(dateText(d.oleDays)); }
    std::u16string operator()(const std::u16string& s) const { return s; }
    std::u16string operator()(const jet::Bytes& b) const {
      static const char* hexDigits = "0123456789abcdef";
      std::u16string out;
      for (uint8_t x : b) {
        out.push_back(static_cast<char16_t>(hexDigits[x >> 4]));
        out.push_back(static_cast<char16_t>(hexDigits[x & 15]));
      }
      return out;
    }
    std::u16string operator()(const jet::Guid& g) const {
      char buf[96];
      const auto& b = g.bytes;
      std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3], b[2],
                    b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
      return ascii(buf);
    }
    std::u16string operator()(const jet::Decimal& d) const { return ascii(scaled(d.magnitude, d.negative, d.scale)); }
    std::u16string operator()(const jet::DateTimeExt& d) const { return ascii(d.raw); }
    std::u16string operator()(jet::ComplexId c) const { return ascii(std::to_string(c.id)); }
  };
  return std::visit(Visitor{}, v);
}

}  // namespace ado
