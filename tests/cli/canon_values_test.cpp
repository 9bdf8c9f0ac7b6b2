// The canonical value rendering against outputs of the reference scripts (node running
// ../shared/tools/canon.mjs on the same inputs; the pairs are written down here so the test
// runs without node) and against values of ../shared/fixtures/expected, whose raw inputs were
// taken from the fixture files' bytes or computed by hand from the calendar.
#include "cli/canon_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using jet::ColumnType;
using jet::Value;

// One double case: the input literal and the exact text formatDouble must return.
struct DoubleCase {
  double input;
  const char* expected;
};

// The same for floats and formatFloat.
struct FloatCase {
  float input;
  const char* expected;
};

// ------------------------------------------------------------------ JSON strings

TEST(CanonJsonString, EscapesWhatJsonStringifyEscapes) {
  // JSON.stringify("a\"b\\c\b\f\n\r\t\x01\x1f\x7f\0")
  const std::u16string text = u"a\"b\\c\b\f\n\r\t\x01\x1f\x7f\0"s;
  EXPECT_EQ(canon::jsonString(text), R"("a\"b\\c\b\f\n\r\t\u0001\u001f)"s + "\x7f" + R"(\u0000")");
  // An empty view gives just the two quotes.
  EXPECT_EQ(canon::jsonString(std::u16string_view()), "\"\"");
}

TEST(CanonJsonString, WritesPairsAsUtf8AndLoneSurrogatesAsEscapes) {
  // JSON.stringify("\ud800x\udfff\ud83d\ude00\u2028\u00e9\ufffd"), bytes from node's Buffer
  const std::u16string text = u"\xD800x\xDFFF\xD83D\xDE00\x2028\x00E9\xFFFD";
  EXPECT_EQ(canon::jsonString(text),
            "\"\\ud800x\\udfff\xF0\x9F\x98\x80\xE2\x80\xA8\xC3\xA9\xEF\xBF\xBD\"");
  // a high surrogate at the very end, and a low one before a high one
  EXPECT_EQ(canon::jsonString(std::u16string(u"a\xD83D")), R"("a\ud83d")");
  // Order decides pairing: a low surrogate before a high one pairs with nothing, so both are
  // escaped, as is a high surrogate with nothing after it.
  EXPECT_EQ(canon::jsonString(std::u16string(u"\xDE00\xD83D")), R"("\ude00\ud83d")");
}

TEST(CanonJsonString, Utf8InputMatchesTheUtf16Form) {
  // UTF-8 input gets the same escapes for ASCII controls, quote and backslash, and every byte from
  // 0x80 up passes through unchanged.
  EXPECT_EQ(canon::jsonString(std::string_view("tab\there \"q\" \\ \x01")), R"("tab\there \"q\" \\ \u0001")");
  // JSON.stringify("\u00e9\u20ac\ud83d\ude00\u007f") from node: every byte copied
  EXPECT_EQ(canon::jsonString(std::string_view("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F")),
            "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\"");
  // The UTF-16 and UTF-8 spellings of the same text must render identically.
  EXPECT_EQ(canon::jsonString(std::u16string(u"\x00E9\x20AC\xD83D\xDE00\x7F")),
            canon::jsonString(std::string_view("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F")));
}

// ------------------------------------------------------------------ numbers

TEST(CanonNumbers, DoublesAreShortestInEcmaScriptLayout) {
  // Each expected string is node's C.fmtDouble of the same literal.
  const DoubleCase cases[] = {
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {123456789012345680000.0, "123456789012345680000"},
      {1e-6, "0.000001"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {5e-7, "5e-7"},
      {0.000001234, "0.000001234"},
      {5e-324, "5e-324"},
      {1.5e-323, "1.5e-323"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {2.2250738585072014e-308, "2.2250738585072014e-308"},
      {1.5e300, "1.5e+300"},
      {1e23, "1e+23"},
      {9007199254740993.0, "9007199254740992"},
      {-9007199254740992.0, "-9007199254740992"},
      {1152921504606846976.0, "1152921504606847000"},  // 2^60
      {1.0 / 3.0, "0.3333333333333333"},
      {4.35, "4.35"},
      {12345678.9, "12345678.9"},
      {100.0, "100"},
      // doubles of ../shared/fixtures/expected (V1997/testIndexCodesV1997, V2000/test)
      {444.555, "444.555"},
      {-0.00035134, "-0.00035134"},
      {0.000345134, "0.000345134"},
      {804983.34, "804983.34"},
      {-834573.75, "-834573.75"},
      {7567345.45, "7567345.45"},
      {-8540982423.45, "-8540982423.45"},
      {-94.43, "-94.43"},
      {-1.1, "-1.1"},
      {0.0, "0"},
  };
  // formatDouble gives the shortest digits that read back as the same double, laid out as
  // ECMAScript's number-to-string does: plain from 1e-6 up to below 1e21, exponent form marked e+
  // or e- outside that range. So 1e20 prints 21 digits, 1e21 prints 1e+21, and 2^60 prints its 16
  // shortest digits padded with zeros. The literal 9007199254740993.0 is itself rounded to 2^53,
  // hence its ending 992. The expected text is streamed so that a failing case names itself.
  for (const auto& c : cases) EXPECT_EQ(canon::formatDouble(c.input), c.expected) << c.expected;
}

TEST(CanonNumbers, DoubleSpecialValues) {
  // Negative zero keeps its sign, and NaN and the infinities take their JavaScript spellings.
  EXPECT_EQ(canon::formatDouble(-0.0), "-0");
  EXPECT_EQ(canon::formatDouble(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(canon::formatDouble(std::numeric_limits<double>::infinity()), "Infinity");
  EXPECT_EQ(canon::formatDouble(-std::numeric_limits<double>::infinity()), "-Infinity");
}

TEST(CanonNumbers, FloatsAreShortestThatReadBackAsFloat32) {
  // node's C.fmtFloat(Math.fround(x)); the first group are the floats whose bytes lie in
  // ../shared/fixtures/V1997/testIndexCodesV1997.mdb (Table5), with the strings that
  // expected/V1997/testIndexCodesV1997.mdb.json shows for them.
  const FloatCase cases[] = {
      {-834573.8125f, "-834573.8"},
      {-8540981760.0f, "-8540982000"},
      {7567346.0f, "7567346"},
      {-4905346.0f, "-4905346"},
      {804983.375f, "804983.4"},
      {-349809312.0f, "-349809300"},
      {309840992.0f, "309841000"},
      {0.000345134f, "0.000345134"},
      {-0.00035134f, "-0.00035134"},
      {43.32f, "43.32"},
      {-94.43f, "-94.43"},
      {1.1f, "1.1"},
      {3245.0f, "3245"},
      // edges
      {0.1f, "0.1"},
      {3.4028234663852886e38f, "3.4028235e+38"},
      {1.401298464324817e-45f, "1e-45"},
      {1.1754943508222875e-38f, "1.1754944e-38"},
      {16777216.0f, "16777216"},
      {1e10f, "10000000000"},
      {123456.7890625f, "123456.79"},
      {1e-10f, "1e-10"},
      {3.14159265f, "3.1415927"},
      {-8540982272.0f, "-8540982300"},
      {-834573.75f, "-834573.75"},
      {7567345.5f, "7567345.5"},
      // powers of two, where the decimal below lies outside the narrower lower half-gap
      {0x1p-96f, "1.2621775e-29"},
      {0x1p27f, "134217730"},
      {0x1p33f, "8589935000"},
      {0x1p90f, "1.2379401e+27"},
  };
  // formatFloat seeks the shortest decimal that reads back as the same float32, not the same
  // double: floats near -834573.8125 lie 0.0625 apart, and -834573.8 is nearer to it than to
  // either neighbour, so seven digits suffice. Likewise 1e-45 rounds to the smallest subnormal,
  // about 1.4e-45, so it prints as 1e-45.
  for (const auto& c : cases) EXPECT_EQ(canon::formatFloat(c.input), c.expected) << c.expected;
  EXPECT_EQ(canon::formatFloat(-0.0f), "-0");
  EXPECT_EQ(canon::formatFloat(std::numeric_limits<float>::quiet_NaN()), "NaN");
  EXPECT_EQ(canon::formatFloat(-std::numeric_limits<float>::infinity()), "-Infinity");
}

TEST(CanonNumbers, SignificantDigitsRoundTheExactValueHalfEven) {
  // One case: the double, the number of significant digits, and the text expected.
  struct SigCase {
    double input;
    int digits;
    const char* expected;
  };
  // node's C.fmtSig(x, k)
  const SigCase cases[] = {
      {0.1, 16, "0.1"},
      {0.1, 17, "0.10000000000000001"},
      {1.0 / 3.0, 16, "0.3333333333333333"},
      {1.0 / 3.0, 8, "0.33333333"},
      {0.1 + 0.2, 16, "0.3"},
      {2.5, 1, "2"},  // exact ties go to the even digit
      {3.5, 1, "4"},
      {9.5, 1, "10"},
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {1e21, 16, "1e+21"},
      {-0.0, 16, "-0"},
      {123456789012345680.0, 16, "123456789012345700"},
      {444.555, 16, "444.555"},
      {444.555, 17, "444.55500000000001"},
      {5e-324, 16, "4.940656458412465e-324"},
      {1.7976931348623157e308, 16, "1.797693134862316e+308"},
      {1e-6, 16, "0.000001"},
      {1e-7, 16, "1e-7"},
      {-94.43, 16, "-94.43000000000001"},
      {804983.34, 16, "804983.34"},
      {-8540982423.45, 16, "-8540982423.45"},
      {1180591620717411303424.0, 16, "1.180591620717411e+21"},  // 2^70
      // compat singles: the float's exact value to 8 digits
      {static_cast<double>(804983.375f), 8, "804983.38"},
      {static_cast<double>(-834573.8125f), 8, "-834573.81"},
      {static_cast<double>(-349809312.0f), 8, "-349809310"},
      {static_cast<double>(-0.00035134f), 8, "-0.00035133999"},
      {static_cast<double>(1.401298464324817e-45f), 8, "1.4012985e-45"},
      {static_cast<double>(0.1f), 8, "0.1"},
  };
  // formatSignificant rounds the double's exact binary value, not its shortest form, to the given
  // digits with ties to even, then drops trailing zeros. 0.1 is exactly 0.1000000000000000055...,
  // so 16 digits give 0.1 and 17 give 0.10000000000000001; 0.1 + 0.2 is exactly
  // 0.3000000000000000444..., so 16 digits give 0.3000000000000000, trimmed to 0.3. 0.125 and
  // 0.375 are exact ties and go to 0.12 and 0.38, and 5e-324 at 16 digits shows its exact value
  // 4.940656458412465e-324.
  for (const auto& c : cases)
    EXPECT_EQ(canon::formatSignificant(c.input, c.digits), c.expected) << c.expected << " / " << c.digits;
  // NaN and infinity ignore the digit count.
  EXPECT_EQ(canon::formatSignificant(std::numeric_limits<double>::quiet_NaN(), 16), "NaN");
  EXPECT_EQ(canon::formatSignificant(std::numeric_limits<double>::infinity(), 8), "Infinity");
}

// ------------------------------------------------------------------ dates

// An OLE date from a calendar day (days from 1899-12-30, counted with Python's datetime)
// and a time of day.
double ole(int days, int h, int m, double s) { return days + (h * 3600 + m * 60 + s) / 86400.0; }

TEST(CanonDateTime, DatesOfTheFixtures) {
  // values of expected/V2000/test.mdb.json and expected/V1997/testIndexCodesV1997.mdb.json
  EXPECT_EQ(canon::formatDateTime(27293, false), "1974-09-21T00:00:00");
  // Whole-number inputs fall on midnight, and milliseconds are printed only when the value carries
  // some, as in the complex-item case below.
  EXPECT_EQ(canon::formatDateTime(29932, false), "1981-12-12T00:00:00");
  EXPECT_EQ(canon::formatDateTime(0, false), "1899-12-30T00:00:00");
  EXPECT_EQ(canon::formatDateTime(3245, false), "1908-11-18T00:00:00");
  EXPECT_EQ(canon::formatDateTime(-34534, false), "1805-06-12T00:00:00");
  EXPECT_EQ(canon::formatDateTime(-84533, false), "1668-07-20T00:00:00");
  EXPECT_EQ(canon::formatDateTime(903809, false), "4374-07-17T00:00:00");
  EXPECT_EQ(canon::formatDateTime(ole(804983, 8, 18, 3), false), "4103-12-19T08:18:03");
  EXPECT_EQ(canon::formatDateTime(ole(43, 7, 47, 18), false), "1900-02-11T07:47:18");
  EXPECT_EQ(canon::formatDateTime(ole(39144, 15, 13, 0), false), "2007-03-03T15:13:00");
  EXPECT_EQ(canon::formatDateTime(ole(0, 0, 0, 30), false), "1899-12-30T00:00:30");
  EXPECT_EQ(canon::formatDateTime(ole(0, 5, 15, 7), false), "1899-12-30T05:15:07");
  // 1.1 is one day after the start plus 0.1 × 86400 = 8640 seconds, which is 02:24:00.
  EXPECT_EQ(canon::formatDateTime(1.1, false), "1899-12-31T02:24:00");
  // complex items of expected/V2010/complexDataTestV2010.accdb.json carry milliseconds
  EXPECT_EQ(canon::formatDateTime(ole(40798, 21, 21, 2.334), false), "2011-09-12T21:21:02.334");
}

// Below zero the whole part still counts days backwards, but the fraction is read as time forward
// from that day's midnight: -1.1 is day -1, 1899-12-29, at 0.1 of a day, 02:24:00, and -1.25 is
// the same day at 06:00. In the first case 37155 seconds are 10:19:15 on day -94, 1899-09-27.
TEST(CanonDateTime, NegativeDatesKeepAPositiveTimeOfDay) {
  // 94 days before 1899-12-30 at 10:19:15 (expected/V1997/testIndexCodesV1997.mdb.json)
  EXPECT_EQ(canon::formatDateTime(-(94 + 37155 / 86400.0), false), "1899-09-27T10:19:15");
  EXPECT_EQ(canon::formatDateTime(-1.1, false), "1899-12-29T02:24:00");
  EXPECT_EQ(canon::formatDateTime(-1.25, false), "1899-12-29T06:00:00");
  // between -1 and 0 the day is still 1899-12-30
  EXPECT_EQ(canon::formatDateTime(-0.5, false), "1899-12-30T12:00:00");
  // 0.9999999999 of a day is 86399.99999136 seconds, which rounds to 86400000 ms, a whole day, so
  // the time carries over to midnight of 1899-12-31.
  EXPECT_EQ(canon::formatDateTime(-0.9999999999, false), "1899-12-31T00:00:00");
}

// Full mode shows milliseconds; compat rounds to whole seconds with ties going up, so half a
// second gives 00:00:01 rather than the even 00:00:00, and 0.499 s gives 00:00:00.
TEST(CanonDateTime, MillisecondsAndCompatRounding) {
  const double halfSecond = 0.5 / 86400;
  EXPECT_EQ(canon::formatDateTime(halfSecond, false), "1899-12-30T00:00:00.500");
  EXPECT_EQ(canon::formatDateTime(halfSecond, true), "1899-12-30T00:00:01");
  EXPECT_EQ(canon::formatDateTime(1.5 / 86400, false), "1899-12-30T00:00:01.500");
  EXPECT_EQ(canon::formatDateTime(1.5 / 86400, true), "1899-12-30T00:00:02");
  EXPECT_EQ(canon::formatDateTime(0.499 / 86400, false), "1899-12-30T00:00:00.499");
  EXPECT_EQ(canon::formatDateTime(0.499 / 86400, true), "1899-12-30T00:00:00");
  // 0.99999 of a day is 86399.136 seconds: full mode shows .136, and compat drops it to 23:59:59.
  EXPECT_EQ(canon::formatDateTime(2958465.99999, false), "9999-12-31T23:59:59.136");
  EXPECT_EQ(canon::formatDateTime(2958465.99999, true), "9999-12-31T23:59:59");
  EXPECT_EQ(canon::formatDateTime(ole(40798, 21, 21, 2.334), true), "2011-09-12T21:21:02");
  // a time of exactly k + 0.5 milliseconds rounds up, as Java's Math.round does
  EXPECT_EQ(canon::formatDateTime(1.5 / 86400000, false), "1899-12-30T00:00:00.002");
  // 4.5 ms becomes 5 rather than the even 4, so milliseconds also round ties upward.
  EXPECT_EQ(canon::formatDateTime(4.5 / 86400000, false), "1899-12-30T00:00:00.005");
}

TEST(CanonDateTime, FarYearsAndBadValues) {
  // node: C.fmtDateMs of the same instants
  EXPECT_EQ(canon::formatDateTime(-657434, false), "0100-01-01T00:00:00");
  // Years are counted with a year 0, so day -693594 prints as 0000-12-31.
  EXPECT_EQ(canon::formatDateTime(-693594, false), "0000-12-31T00:00:00");
  EXPECT_EQ(canon::formatDateTime(-700000, false), "0-17-06-18T00:00:00");  // padStart of "-17"
  EXPECT_EQ(canon::formatDateTime(2958465, false), "9999-12-31T00:00:00");
  // The calendar runs on past year 9999: 1e8 days land in year 275690.
  EXPECT_EQ(canon::formatDateTime(1e8, false), "275690-09-11T00:00:00");
  // the last and first days a JavaScript Date holds, and one past each
  EXPECT_EQ(canon::formatDateTime(100025569, false), "275760-09-13T00:00:00");
  // The accepted range is that of a JavaScript Date, 8.64e15 ms or 100000000 days either side of
  // 1970-01-01, which is day 25569 here: 25569 + 100000000 = 100025569 is the last day, 25569 -
  // 100000000 = -99974431 is the first, and one day beyond either gives <bad-date>.
  EXPECT_EQ(canon::formatDateTime(100025570, false), "<bad-date>");
  EXPECT_EQ(canon::formatDateTime(-99974431, false), "-271821-04-20T00:00:00");
  EXPECT_EQ(canon::formatDateTime(-99974432, true), "<bad-date>");
  EXPECT_EQ(canon::formatDateTime(2e9, false), "<bad-date>");
  EXPECT_EQ(canon::formatDateTime(-1e300, true), "<bad-date>");
  // NaN and infinity give <bad-date> too, in either mode.
  EXPECT_EQ(canon::formatDateTime(std::numeric_limits<double>::quiet_NaN(), false), "<bad-date>");
  EXPECT_EQ(canon::formatDateTime(std::numeric_limits<double>::infinity(), true), "<bad-date>");
}

TEST(CanonDateTimeExt, StoredTextToIsoWithTicks) {
  // the stored texts and dates of mdb-reader's own test of this type, in the layout
  // dump-mdbreader.mjs makes of them
  const std::string tail = ":7"s + '\0';
  // The text holds 19 digits of days counted from 0001-01-01, a colon, and 19 digits of
  // 100-nanosecond ticks into the day, then ":7" and a NUL; the all-zero text is 0001-01-01 at
  // midnight.
  EXPECT_EQ(canon::formatDateTimeExt({"0000000000000000000:0000000000000000000" + tail}),
            "0001-01-01T00:00:00.0000000");
  // 452967891234 ticks are 45296.7891234 seconds, that is 12:34:56.7891234, printed with all seven
  // fraction digits.
  EXPECT_EQ(canon::formatDateTimeExt({"0000000000000365240:0000000452967891234" + tail}),
            "1000-12-30T12:34:56.7891234");
  EXPECT_EQ(canon::formatDateTimeExt({"0000000000000738153:0000000452967891234" + tail}),
            "2021-12-30T12:34:56.7891234");
  EXPECT_EQ(canon::formatDateTimeExt({"0000000000003287180:0000000452967891234" + tail}),
            "9000-12-30T12:34:56.7891234");
  // 9999-12-31T23:59:59.9999999, the last value Access accepts
  EXPECT_EQ(canon::formatDateTimeExt({"0000000000003652058:0000000863999999999" + tail}),
            "9999-12-31T23:59:59.9999999");
}

// Text that does not fit the pattern comes back unchanged inside <bad-datetimeext:...>: a letter
// among the day digits, a semicolon in place of the colon, or day 3652059, one past 9999-12-31,
// which is day 3652058.
TEST(CanonDateTimeExt, MalformedTextIsReportedNotGuessed) {
  EXPECT_EQ(canon::formatDateTimeExt({"garbage"}), "<bad-datetimeext:garbage>");
  EXPECT_EQ(canon::formatDateTimeExt({"00000000000000000x0:0000000000000000000:7"}),
            "<bad-datetimeext:00000000000000000x0:0000000000000000000:7>");
  EXPECT_EQ(canon::formatDateTimeExt({"0000000000000000000;0000000000000000000:7"}),
            "<bad-datetimeext:0000000000000000000;0000000000000000000:7>");
  // one day past 9999-12-31
  EXPECT_EQ(canon::formatDateTimeExt({"0000000000003652059:0000000000000000000:7"}),
            "<bad-datetimeext:0000000000003652059:0000000000000000000:7>");
}

// ------------------------------------------------------------------ fixed-point, GUID, bytes

TEST(CanonPlainDecimals, CurrencyInTenThousandths) {
  // node's C.plainDecimal of the four-decimal form; the first values appear in
  // expected/V2000/test.mdb.json and expected/V1997/testIndexCodesV1997.mdb.json
  EXPECT_EQ(canon::formatCurrency({35000}), "3.5");
  // Currency counts ten-thousandths in an int64: 8049833500 / 10000 = 804983.35; trailing zeros of
  // the four decimals are dropped, and a whole value such as 42 prints without a point.
  EXPECT_EQ(canon::formatCurrency({8049833500}), "804983.35");
  EXPECT_EQ(canon::formatCurrency({-85409824234500}), "-8540982423.45");
  EXPECT_EQ(canon::formatCurrency({420000}), "42");
  EXPECT_EQ(canon::formatCurrency({0}), "0");
  // -1 keeps its sign and the leading zeros: -0.0001.
  EXPECT_EQ(canon::formatCurrency({-1}), "-0.0001");
  EXPECT_EQ(canon::formatCurrency({1234}), "0.1234");
  EXPECT_EQ(canon::formatCurrency({5000}), "0.5");
  EXPECT_EQ(canon::formatCurrency({-8540982423450}), "-854098242.345");
  // Both int64 extremes print exactly, the most negative one included.
  EXPECT_EQ(canon::formatCurrency({std::numeric_limits<int64_t>::min()}), "-922337203685477.5808");
  EXPECT_EQ(canon::formatCurrency({std::numeric_limits<int64_t>::max()}), "922337203685477.5807");
}

TEST(CanonPlainDecimals, DecimalMagnitudeAndScale) {
  // Builds a Decimal whose value is its magnitude divided by 10 to the power of its scale, with
  // the sign kept apart.
  auto decimal = [](bool negative, uint8_t scale, auto magnitude) {
    jet::Decimal d;
    d.negative = negative;
    d.scale = scale;
    d.magnitude = magnitude;
    return d;
  };
  // expected/V2000/numeric.mdb.json: numeric(18,0) values 1, 0, 4, -1
  EXPECT_EQ(canon::formatDecimal(decimal(false, 0, 1u)), "1");
  EXPECT_EQ(canon::formatDecimal(decimal(false, 0, 0u)), "0");
  EXPECT_EQ(canon::formatDecimal(decimal(true, 0, 1u)), "-1");
  EXPECT_EQ(canon::formatDecimal(decimal(true, 3, 0u)), "0");  // "-0.000" -> "0"
  // 123400 at scale 4 is 12.3400; the fraction's trailing zeros are dropped.
  EXPECT_EQ(canon::formatDecimal(decimal(true, 4, 123400u)), "-12.34");
  EXPECT_EQ(canon::formatDecimal(decimal(false, 4, 1234u)), "0.1234");
  // Scale 28 places the single digit at the 28th decimal.
  EXPECT_EQ(canon::formatDecimal(decimal(false, 28, 1u)), "0.0000000000000000000000000001");
  // 2^96 - 1, the largest stored magnitude
  const auto max96 = (decltype(jet::Decimal::magnitude){1} << 96) - 1;
  EXPECT_EQ(canon::formatDecimal(decimal(false, 0, max96)), "79228162514264337593543950335");
  // Scale 10 puts the point ten digits from the right of the 29-digit magnitude.
  EXPECT_EQ(canon::formatDecimal(decimal(false, 10, max96)), "7922816251426433759.3543950335");
}

TEST(CanonGuid, StoredBytesOfAFixture) {
  // bytes at offset 212968 of ../shared/fixtures/V1997/testIndexCodesV1997.mdb, shown as
  // {8E39276A-BCA8-4AC4-891E-49911D8438DD} in its expected dump
  const jet::Guid guid{{0x6a, 0x27, 0x39, 0x8e, 0xa8, 0xbc, 0xc4, 0x4a, 0x89, 0x1e, 0x49, 0x91, 0x1d,
                        0x84, 0x38, 0xdd}};
  // Rendered in upper case inside braces, in groups of 8-4-4-4-12 hex digits.
  EXPECT_EQ(canon::formatGuid(guid), "{8E39276A-BCA8-4AC4-891E-49911D8438DD}");
  EXPECT_EQ(canon::formatGuid(jet::Guid{}), "{00000000-0000-0000-0000-000000000000}");
}

TEST(CanonBytes, LowerCaseHex) {
  EXPECT_EQ(canon::hex({}), "");
  // Two lower-case digits per byte with the leading zero kept: 0x00 gives 00 and 0x0f gives 0f.
  EXPECT_EQ(canon::hex({0x00, 0x0f, 0xa0, 0xff, 0x7e}), "000fa0ff7e");
  // "Attachment 1" as the attachment data of expected/V2016/attachments.accdb.json shows it
  const std::string text = "Attachment 1";
  EXPECT_EQ(canon::hex(jet::Bytes(text.begin(), text.end())), "4174746163686d656e742031");
}

// ------------------------------------------------------------------ whole cells

TEST(CanonRenderScalar, EveryTypeInFullMode) {
  // Booleans render as bare JSON true and false, while every number, whatever its width, renders
  // as a quoted string, so the int64 extremes keep all their digits.
  EXPECT_EQ(canon::renderScalar(ColumnType::Boolean, Value{true}, false), "true");
  EXPECT_EQ(canon::renderScalar(ColumnType::Boolean, Value{false}, false), "false");
  EXPECT_EQ(canon::renderScalar(ColumnType::Byte, Value{uint8_t{255}}, false), R"("255")");
  EXPECT_EQ(canon::renderScalar(ColumnType::Integer, Value{int16_t{-32400}}, false), R"("-32400")");
  EXPECT_EQ(canon::renderScalar(ColumnType::Long, Value{int32_t{333333333}}, false), R"("333333333")");
  EXPECT_EQ(canon::renderScalar(ColumnType::BigInt, Value{int64_t{42}}, false), R"("42")");
  EXPECT_EQ(canon::renderScalar(ColumnType::BigInt, Value{std::numeric_limits<int64_t>::min()}, false),
            R"("-9223372036854775808")");
  // Currency, doubles and singles go through the formatters tested above; a single in full mode
  // takes the float32 shortest form, -834573.8.
  EXPECT_EQ(canon::renderScalar(ColumnType::Currency, Value{jet::Currency{35000}}, false), R"("3.5")");
  EXPECT_EQ(canon::renderScalar(ColumnType::Double, Value{444.555}, false), R"("444.555")");
  EXPECT_EQ(canon::renderScalar(ColumnType::Single, Value{-834573.8125f}, false), R"("-834573.8")");
  EXPECT_EQ(canon::renderScalar(ColumnType::DateTime, Value{jet::DateTime{27293}}, false),
            R"("1974-09-21T00:00:00")");
  EXPECT_EQ(canon::renderScalar(ColumnType::Text, Value{std::u16string(u"abcdefg")}, false), R"("abcdefg")");
  // Empty text stays an empty quoted string in full mode; compat turns it into null.
  EXPECT_EQ(canon::renderScalar(ColumnType::Memo, Value{std::u16string()}, false), R"("")");
  EXPECT_EQ(canon::renderScalar(ColumnType::Binary, Value{jet::Bytes{0x01, 0x00, 0xab}}, false), R"("0100ab")");
  EXPECT_EQ(canon::renderScalar(ColumnType::Binary, Value{jet::Bytes{}}, false), R"("")");
  EXPECT_EQ(canon::renderScalar(ColumnType::Ole, Value{jet::Bytes{0x00}}, false), R"("00")");
  EXPECT_EQ(canon::renderScalar(ColumnType::Guid, Value{jet::Guid{}}, false),
            R"("{00000000-0000-0000-0000-000000000000}")");
  jet::Decimal four;
  four.magnitude = 4;
  EXPECT_EQ(canon::renderScalar(ColumnType::Numeric, Value{four}, false), R"("4")");
  const std::string tail = ":7"s + '\0';
  EXPECT_EQ(canon::renderScalar(ColumnType::DateTimeExt,
                                Value{jet::DateTimeExt{"0000000000000738153:0000000452967891234" + tail}}, false),
            R"("2021-12-30T12:34:56.7891234")");
  // Text inside a cell is escaped as jsonString escapes it, the lone surrogate included.
  EXPECT_EQ(canon::renderScalar(ColumnType::Text, Value{std::u16string(u"a\"\n\xD800")}, false), R"("a\"\n\ud800")");
}

TEST(CanonRenderScalar, NullIsNullForEveryType) {
  for (ColumnType type : {ColumnType::Boolean, ColumnType::Long, ColumnType::Text, ColumnType::Binary,
                          ColumnType::DateTime, ColumnType::Complex, ColumnType::BigInt, ColumnType{0x11}}) {
    // An empty Value renders as bare null in both modes for each type listed, the unknown type
    // byte 0x11 included.
    EXPECT_EQ(canon::renderScalar(type, Value{}, false), "null");
    EXPECT_EQ(canon::renderScalar(type, Value{}, true), "null");
  }
}

TEST(CanonRenderScalar, CompatRulesForNumbersAndDates) {
  // Compat writes doubles at 16 significant digits of their exact value, so 0.1 + 0.2 becomes 0.3
  // while -94.43 shows its binary error.
  EXPECT_EQ(canon::renderScalar(ColumnType::Double, Value{0.1 + 0.2}, true), R"("0.3")");
  EXPECT_EQ(canon::renderScalar(ColumnType::Double, Value{-94.43}, true), R"("-94.43000000000001")");
  // Compat singles take 8 digits of the float's exact value: 804983.375 is a tie at the eighth
  // digit and goes to the even 804983.38.
  EXPECT_EQ(canon::renderScalar(ColumnType::Single, Value{804983.375f}, true), R"("804983.38")");
  EXPECT_EQ(canon::renderScalar(ColumnType::DateTime, Value{jet::DateTime{0.5 / 86400}}, true),
            R"("1899-12-30T00:00:01")");
  // BigInt and extended date-time values render as null in compat mode; a Complex id renders as
  // the marker <complex> here, but as <unsupported> in full mode.
  EXPECT_EQ(canon::renderScalar(ColumnType::BigInt, Value{int64_t{42}}, true), "null");
  EXPECT_EQ(canon::renderScalar(ColumnType::DateTimeExt, Value{jet::DateTimeExt{"whatever"}}, true), "null");
  EXPECT_EQ(canon::renderScalar(ColumnType::Complex, Value{jet::ComplexId{7}}, true), R"("<complex>")");
  // integers, currency and GUIDs look the same in both modes
  EXPECT_EQ(canon::renderScalar(ColumnType::Byte, Value{uint8_t{128}}, true), R"("128")");
  EXPECT_EQ(canon::renderScalar(ColumnType::Currency, Value{jet::Currency{-11000}}, true), R"("-1.1")");
}

TEST(CanonRenderScalar, CompatRulesForBytes) {
  // binary is cut at the first 00 byte, then empty is null; OLE keeps its zeros
  EXPECT_EQ(canon::renderScalar(ColumnType::Binary, Value{jet::Bytes{0x01, 0x02, 0x00, 0x03}}, true), R"("0102")");
  // A zero first byte leaves nothing before the cut, so the value becomes null.
  EXPECT_EQ(canon::renderScalar(ColumnType::Binary, Value{jet::Bytes{0x00, 0x01}}, true), "null");
  EXPECT_EQ(canon::renderScalar(ColumnType::Binary, Value{jet::Bytes{}}, true), "null");
  // OLE data keeps its zero bytes; only empty OLE data becomes null.
  EXPECT_EQ(canon::renderScalar(ColumnType::Ole, Value{jet::Bytes{0x00, 0x01}}, true), R"("0001")");
  EXPECT_EQ(canon::renderScalar(ColumnType::Ole, Value{jet::Bytes{}}, true), "null");
}

TEST(CanonRenderScalar, CompatRulesForText) {
  EXPECT_EQ(canon::renderScalar(ColumnType::Text, Value{std::u16string()}, true), "null");
  EXPECT_EQ(canon::renderScalar(ColumnType::Memo, Value{std::u16string()}, true), "null");
  // JSON.stringify(C.compatText("\ud83d\ude00x\ufffd\ud800")) is "??x??"
  EXPECT_EQ(canon::renderScalar(ColumnType::Text, Value{std::u16string(u"\xD83D\xDE00x\xFFFD\xD800")}, true),
            R"("??x??")");
  // The é stays as its UTF-8 bytes and the newline becomes \n.
  EXPECT_EQ(canon::renderScalar(ColumnType::Memo, Value{std::u16string(u"caf\x00E9\n")}, true),
            "\"caf\xC3\xA9\\n\"");
}

TEST(CanonRenderScalar, CompatTextIsCutTo199999Utf8BytesOnACharacterBoundary) {
  // Lengths from node: C.utf8Cut(C.compatText(s), 199999) for the same strings.
  auto memo = [](const std::u16string& s) { return canon::renderScalar(ColumnType::Memo, Value{s}, true); };
  auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
  // Each expected text counts UTF-8 bytes against the 199999 limit: 199998 a plus é (2 bytes)
  // would make 200000, so the é goes; 199996 a plus one € (3 bytes) is exactly 199999, so that €
  // stays and the second one goes.
  const std::string a199996(199996, 'a'), a199997(199997, 'a'), a199998(199998, 'a'), a199999(199999, 'a');
  // a two-byte character across the cut is dropped whole
  EXPECT_EQ(memo(std::u16string(199998, u'a') + u"\x00E9"), quoted(a199998));
  // a three-byte character one byte past the cut is dropped; one ending on it is kept
  EXPECT_EQ(memo(std::u16string(199997, u'a') + u"\x20AC"), quoted(a199997));
  EXPECT_EQ(memo(std::u16string(199996, u'a') + u"\x20AC\x20AC"), quoted(a199996 + "\xE2\x82\xAC"));
  // a surrogate pair becomes "??" before the cut
  EXPECT_EQ(memo(std::u16string(199997, u'a') + u"\xD83D\xDE00"), quoted(a199997 + "??"));
  // Plain ASCII over the limit is cut to exactly 199999 bytes, and text right at the limit is left
  // whole.
  EXPECT_EQ(memo(std::u16string(200005, u'a')), quoted(a199999));
  EXPECT_EQ(memo(std::u16string(199999, u'a')), quoted(a199999));
  // full mode keeps everything
  const std::u16string long200k(200000, u'b');
  // The 200000 characters plus the two quotes.
  EXPECT_EQ(canon::renderScalar(ColumnType::Memo, Value{long200k}, false).size(), 200002u);
}

TEST(CanonRenderScalar, MismatchedValuesAndUnknownTypes) {
  // A value whose kind does not match the column type renders as <unsupported> rather than being
  // converted, even an int16 in a Long column or a float in a Double column.
  EXPECT_EQ(canon::renderScalar(ColumnType::Text, Value{jet::Bytes{0x41}}, false), R"("<unsupported>")");
  EXPECT_EQ(canon::renderScalar(ColumnType::Long, Value{int16_t{1}}, false), R"("<unsupported>")");
  EXPECT_EQ(canon::renderScalar(ColumnType::Double, Value{1.0f}, true), R"("<unsupported>")");
  EXPECT_EQ(canon::renderScalar(ColumnType::Complex, Value{jet::ComplexId{3}}, false), R"("<unsupported>")");
  // An unknown type holding a value is <unsupported> in full mode but null in compat.
  EXPECT_EQ(canon::renderScalar(ColumnType{0x11}, Value{jet::Bytes{0x01}}, false), R"("<unsupported>")");
  EXPECT_EQ(canon::renderScalar(ColumnType{0x11}, Value{jet::Bytes{0x01}}, true), "null");
}

TEST(CanonTypeName, NamesOfTheCanonicalForm) {
  const std::vector<std::pair<ColumnType, std::string>> names = {
      {ColumnType::Boolean, "boolean"}, {ColumnType::Byte, "byte"},         {ColumnType::Integer, "integer"},
      {ColumnType::Long, "long"},       {ColumnType::Currency, "currency"}, {ColumnType::Single, "float"},
      {ColumnType::Double, "double"},   {ColumnType::DateTime, "datetime"}, {ColumnType::Binary, "binary"},
      {ColumnType::Text, "text"},       {ColumnType::Ole, "ole"},           {ColumnType::Memo, "memo"},
      {ColumnType::Guid, "guid"},       {ColumnType::Complex, "complex"},   {ColumnType::BigInt, "bigint"},
      {ColumnType::DateTimeExt, "datetimeext"},
  };
  for (const auto& [type, name] : names) {
    // Names are the same in both modes, and Single is named float.
    EXPECT_EQ(canon::typeName(type, 0, 0, false), name);
    EXPECT_EQ(canon::typeName(type, 0, 0, true), name);
  }
  // expected/V2000/numeric.mdb.json; mdbtools reports no precision or scale
  EXPECT_EQ(canon::typeName(ColumnType::Numeric, 18, 0, false), "numeric(18,0)");
  EXPECT_EQ(canon::typeName(ColumnType::Numeric, 28, 10, false), "numeric(28,10)");
  // Precision and scale appear only in full mode; compat writes plain numeric.
  EXPECT_EQ(canon::typeName(ColumnType::Numeric, 18, 0, true), "numeric");
  // mdbtools2canon.mjs writes unknown type bytes in decimal
  EXPECT_EQ(canon::typeName(ColumnType{0x11}, 0, 0, false), "unknown(17)");
  // Unknown type bytes are written in decimal: 0x11 is 17 and 0xFF is 255.
  EXPECT_EQ(canon::typeName(ColumnType{0xFF}, 0, 0, true), "unknown(255)");
  EXPECT_EQ(canon::typeName(ColumnType{0x00}, 0, 0, false), "unknown(0)");
}

}  // namespace
