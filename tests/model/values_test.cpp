/*
 * Tests the value helpers: locale-free fixed formatting, double-to-integer conversions that clamp
 * and map NaN to zero, strict number and UUID parsing, text comparison by canonical equivalence
 * with a matching hash, and double equality that treats both zeros as equal and NaN as unequal.
 */
#include "model/values.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(Values, FixedFormattingIgnoresLocale) {
  struct Case {
    double value;
    int decimals;
    const char *text;
  };
  // Rounding follows the binary value: 37.25 and 2.5 are exact halves and go to the even digit,
  // 0.05 is stored slightly above and rounds up, and negative zero keeps its sign.
  const Case cases[] = {
      {37.25, 1, "37.2"}, {0.05, 1, "0.1"}, {-0.0, 0, "-0"}, {1234567.891, 2, "1234567.89"},
      {99.99, 0, "100"},  {2.5, 0, "2"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(formatFixed(c.value, c.decimals), c.text) << c.value;
}

TEST(Values, GuardedConversionsNeverInvokeUndefinedBehaviour) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(truncateToInt64(nan), 0);
  // Infinity and out-of-range values saturate at the int64 ends; NaN has no sign, so it maps to 0.
  EXPECT_EQ(truncateToInt64(inf), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(truncateToInt64(-inf), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(truncateToInt64(1e300), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(truncateToInt64(-7.9), -7);
  // Unlike formatFixed, these send halves away from zero.
  EXPECT_EQ(roundHalfAwayToInt64(2.5), 3);
  EXPECT_EQ(roundHalfAwayToInt64(-2.5), -3);
  // 1e12 is above the int maximum of 2147483647, so it clamps.
  EXPECT_EQ(truncateToInt(1e12), std::numeric_limits<int>::max());
}

// The int conversions agree with the int64 ones clamped, across the edges of
// the int range where their inline path hands over.
TEST(Values, IntConversionsMatchTheClampedWideOnes) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The values straddle both int edges, e.g. 2147483647.5 truncates to the int maximum but ceils
  // to 2147483648, where the clamp must take over.
  const double values[] = {0.0,          -0.0,          2.5,           -2.5,          7.0,
                           -7.0,         0.999,         -0.001,        2147483646.5,  2147483647.0,
                           2147483647.5, -2147483647.5, -2147483648.0, -2147483648.5, 1e12,
                           -1e12,        nan,           inf,           -inf};
  for (double value : values) {
    SCOPED_TRACE(value);
    EXPECT_EQ(truncateToInt(value), clampToInt(truncateToInt64(value)));
    EXPECT_EQ(floorToInt(value), clampToInt(floorToInt64(value)));
    EXPECT_EQ(ceilToInt(value), clampToInt(ceilToInt64(value)));
  }
}

TEST(Values, StrictParsing) {
  EXPECT_EQ(parseDouble(std::string_view("12.5")), 12.5);
  EXPECT_EQ(parseDouble(std::string_view("-3")), -3.0);
  // Refused: empty text, surrounding spaces, NaN and infinity words, a leading plus, trailing
  // junk, hex and comma decimals.
  for (const char *bad : {"", " 1", "1 ", "nan", "inf", "+1", "1x", "0x10", "1,5"})
    EXPECT_FALSE(parseDouble(std::string_view(bad)).has_value()) << bad;
  // The QStringView overload must agree with the byte overload on the same Latin-1 text, for both
  // good and bad input.
  for (const char *text : {"12.5", "-3", "", "nan", "1x", " 1"})
    EXPECT_EQ(parseDouble(QStringView(QString::fromLatin1(text))),
              parseDouble(std::string_view(text)))
        << text;
  // A non-ASCII character after a digit is refused rather than ignored.
  EXPECT_FALSE(parseDouble(QStringView(u"1\u00e9")).has_value());
  EXPECT_EQ(parseInt64(std::string_view("42")), 42);
  // A decimal point is refused even with a zero fraction, and a value past the int64 range fails
  // instead of wrapping.
  for (const char *bad : {"", "4.0", " 4", "+4", "99999999999999999999"})
    EXPECT_FALSE(parseInt64(std::string_view(bad)).has_value()) << bad;
}

TEST(Values, TextComparesByCanonicalEquivalence) {
  const QString composed = QString::fromUtf8("caf\u00e9");
  const QString decomposed = QString::fromUtf8("cafe\u0301");
  EXPECT_TRUE(textEquals(composed, decomposed));
  EXPECT_EQ(textHash(composed), textHash(decomposed));
  EXPECT_FALSE(textEquals(composed, QStringLiteral("cafe")));
  // U+1F600 (surrogate pair) sorts after U+FF5E by code point, not by UTF-16 unit.
  EXPECT_GT(compareCodePoints(QString::fromUtf8("\U0001F600"), QString::fromUtf8("\uFF5E")), 0);
}

TEST(Values, UuidsAreUpperCaseAndReadStrictly) {
  const QUuid id = newUuid();
  const QString text = uuidText(id);
  EXPECT_EQ(text, text.toUpper());
  // 32 hex digits plus four hyphens.
  EXPECT_EQ(text.size(), 36);
  EXPECT_EQ(parseUuid(text), id);
  // Lower case is accepted on reading, although writing uses upper case.
  EXPECT_EQ(parseUuid(text.toLower()), id);
  // Braces, one character short, a non-hex character and a form without hyphens all fail.
  for (const QString &bad : {QStringLiteral("{") + text + "}", text.left(35),
                             QString(text).replace(8, 1, "x"), QString(text).remove('-')})
    EXPECT_FALSE(parseUuid(bad).has_value()) << bad.toStdString();
}

TEST(Values, HashAgreesWithNumericEquality) {
  EXPECT_TRUE(doubleEquals(0.0, -0.0));
  EXPECT_EQ(doubleHash(0.0), doubleHash(-0.0));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(doubleEquals(nan, nan));
}
