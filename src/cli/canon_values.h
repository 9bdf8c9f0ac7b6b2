// Rendering of single cell values in the canonical dump form ("oracle-canon-1") that the
// independent readers in shared/tools print, so that our dump can be compared with theirs
// byte for byte. Every function here reproduces one rule of shared/tools/canon.mjs or of
// dump-mdbreader.mjs; where those two scripts and the README differ, canon.mjs wins.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "jet/format/value.h"

namespace canon {

// A JSON string literal exactly as JavaScript's JSON.stringify writes it: escapes for ", \,
// \b \f \n \r \t, other controls below 0x20 as \u00xx, lone surrogates as \udxxx (lower-case
// hex), everything else as raw UTF-8.
std::string jsonString(std::u16string_view text);
// The same for UTF-8 text (assumed valid; bytes of 0x80 and above are copied unchanged).
std::string jsonString(std::string_view utf8);

// Shortest decimal that reads back to the same float64, in ECMAScript Number#toString layout
// ("0.1", "1e+21", "1.5e-7", "-0", "NaN", "Infinity", "-Infinity").
std::string formatDouble(double x);
// Shortest decimal that reads back (through float64, as Math.fround does) to the same
// float32, in the same layout.
std::string formatFloat(float x);
// The exact value of x rounded half-even to `digits` significant digits (what %.{digits}g
// prints), in the same layout; -0 stays "-0". digits below 1 count as 1.
std::string formatSignificant(double x, int digits);

// An OLE automation date (days since 1899-12-30; for negative values the fraction is still
// the positive time of that day) as "YYYY-MM-DDTHH:MM:SS", plus ".mmm" when the milliseconds
// are not 0. compat rounds to whole seconds first. Values outside what a JavaScript Date can
// hold (and NaN, infinities) give "<bad-date>".
std::string formatDateTime(double oleDays, bool compat);
// A Date/Time Extended value from its stored 42-byte ASCII text
// ("<19 digits: days since 0001-01-01>:<12 digits: seconds of the day><7 digits: 100 ns>:7\0")
// as "YYYY-MM-DDTHH:MM:SS.fffffff"; text of any other shape gives "<bad-datetimeext:RAW>".
std::string formatDateTimeExt(const jet::DateTimeExt& value);

// Plain decimal (never an exponent), no trailing fraction zeros, no "-0".
std::string formatCurrency(jet::Currency value);
std::string formatDecimal(const jet::Decimal& value);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case; the first three groups are stored
// little-endian.
std::string formatGuid(const jet::Guid& value);
// Lower-case hex, two digits a byte.
std::string hex(const jet::Bytes& bytes);

// The JSON text of one scalar cell: "null", "true", "false" or a JSON string literal, by the
// per-type rules of dump-mdbreader.mjs (canonValue), with the lossy compat rules when
// `compat` is set. `type` is the column's type. A value whose kind does not fit the column
// type gives "<unsupported>"; so does a complex column outside compat (its items are
// rendered by the caller); in compat a complex column gives "<complex>" and a column of a
// type we do not know gives null.
std::string renderScalar(jet::ColumnType type, const jet::Value& value, bool compat);

// The canonical name of a column type: "boolean", "byte", ..., "numeric(p,s)" (plain
// "numeric" in compat), "complex", "bigint", "datetimeext", or "unknown(N)" with N the type
// byte in decimal.
std::string typeName(jet::ColumnType type, uint8_t precision, uint8_t scale, bool compat);

}  // namespace canon
