// Column types as stored in a table definition, and the decoded value of one cell.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace jet {

// The type byte of a column descriptor.
enum class ColumnType : uint8_t {
  Boolean = 0x01,
  Byte = 0x02,
  Integer = 0x03,
  Long = 0x04,
  Currency = 0x05,
  Single = 0x06,
  Double = 0x07,
  DateTime = 0x08,
  Binary = 0x09,
  Text = 0x0A,
  Ole = 0x0B,
  Memo = 0x0C,
  Guid = 0x0F,
  Numeric = 0x10,
  Complex = 0x12,
  BigInt = 0x13,
  DateTimeExt = 0x14,
};

// Currency: a signed count of ten-thousandths.
struct Currency {
  int64_t tenThousandths = 0;
  bool operator==(const Currency&) const = default;
};

// Date/Time: an OLE automation date, days since 1899-12-30. For negative values the
// integer part is the day and the fraction is still the (positive) time of that day.
struct DateTime {
  double oleDays = 0;
  bool operator==(const DateTime&) const = default;
};

// 128-bit unsigned arithmetic for Decimal magnitudes (a GCC/Clang extension).
__extension__ typedef unsigned __int128 Uint128;

// Decimal (Numeric): sign and 96-bit magnitude, value = magnitude / 10^scale.
struct Decimal {
  bool negative = false;
  uint8_t precision = 18;
  uint8_t scale = 0;
  Uint128 magnitude = 0;
  bool operator==(const Decimal&) const = default;
};

// A GUID as its 16 stored bytes (first three groups little-endian).
struct Guid {
  std::array<uint8_t, 16> bytes{};
  bool operator==(const Guid&) const = default;
};

// Date/Time Extended: the stored ASCII text (42 bytes, "ddddddddddddddddddd:fffffff..." form).
struct DateTimeExt {
  std::string raw;
  bool operator==(const DateTimeExt&) const = default;
};

// A complex column's cell: the id that links the row to its items in the flat table.
struct ComplexId {
  int32_t id = 0;
  bool operator==(const ComplexId&) const = default;
};

using Bytes = std::vector<uint8_t>;

// One cell. monostate is the database null.
using Value = std::variant<std::monostate, bool, uint8_t, int16_t, int32_t, int64_t, Currency, float,
                           double, DateTime, std::u16string, Bytes, Guid, Decimal, DateTimeExt, ComplexId>;

inline bool isNull(const Value& v) { return std::holds_alternative<std::monostate>(v); }

}  // namespace jet
