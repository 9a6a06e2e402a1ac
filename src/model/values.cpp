/*
 * Locale-independent number, text and UUID helpers for the model. Every double-to-integer
 * conversion goes through one saturating step, so NaN gives 0 and out-of-range values pin to the
 * int64 limits. Number parsing accepts only plain decimal text and never yields NaN or infinity,
 * and text equality and hashing both work on the NFC form.
 */
#include "model/values.h"

#include <QCollator>
#include <QLocale>
#include <charconv>
#include <cmath>
#include <limits>

// to_chars always writes '.' whatever the locale, so formatFixed(1.5, 2) gives "1.50"; NaN and
// infinities get fixed words first.
QString formatFixed(double value, int decimals) {
  if (std::isnan(value)) return QStringLiteral("nan");
  if (std::isinf(value)) return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
  // A fixed-notation double can need over 300 integer digits; if those plus the decimals exceed
  // this buffer, to_chars reports an error and the result is "nan".
  char buffer[400];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return QStringLiteral("nan");
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

namespace {
// 2^63 is exactly representable; every double below it fits in int64.
constexpr double kInt64Limit = 9223372036854775808.0;

// Casting a double outside the int64 range is undefined behaviour, so the limits are checked
// first; -2^63 itself reaches the cast and converts exactly.
std::int64_t saturate(double whole) {
  if (std::isnan(whole)) return 0;
  if (whole >= kInt64Limit) return std::numeric_limits<std::int64_t>::max();
  if (whole < -kInt64Limit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(whole);
}
} // namespace

std::int64_t truncateToInt64(double value) {
  return saturate(std::trunc(value));
}
std::int64_t roundHalfAwayToInt64(double value) {
  return saturate(std::round(value));
}
std::int64_t floorToInt64(double value) {
  return saturate(std::floor(value));
}
std::int64_t ceilToInt64(double value) {
  return saturate(std::ceil(value));
}

// 3000000000 becomes the int maximum rather than wrapping to a negative value.
int clampToInt(std::int64_t value) {
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// Examples: "12.5" and "1e5" parse; "+1", " 12", "nan" and "1e999" do not, the last because
// from_chars reports it out of range. The whole text must be consumed.
std::optional<double> parseDouble(std::string_view text) {
  if (text.empty() || text.front() == '+') return std::nullopt;
  // from_chars accepts "nan"/"inf"; only plain decimal forms are numbers here.
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == 'e' || c == 'E' || c == '+'))
      return std::nullopt;
  }
  double value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> parseDouble(const QString &text) {
  const QByteArray bytes = text.toUtf8();
  return parseDouble(std::string_view(bytes.constData(), bytes.size()));
}

// Texts of 64 or more units take the QString path; a non-ASCII unit in a short text returns at
// once, matching what the byte filter would decide.
std::optional<double> parseDouble(QStringView text) {
  // Numbers are short ASCII; anything else is not a number anyway.
  char buffer[64];
  if (text.size() >= qsizetype(sizeof buffer)) return parseDouble(text.toString());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c > 0x7f) return std::nullopt;
    buffer[i] = static_cast<char>(c);
  }
  return parseDouble(std::string_view(buffer, static_cast<std::size_t>(text.size())));
}

// Base 10 only; overflow such as "9223372036854775808" fails, while leading zeros as in "007" are
// accepted.
std::optional<std::int64_t> parseInt64(std::string_view text) {
  if (text.empty() || text.front() == '+') return std::nullopt;
  std::int64_t value = 0;
  auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> parseInt64(const QString &text) {
  const QByteArray bytes = text.toUtf8();
  return parseInt64(std::string_view(bytes.constData(), bytes.size()));
}

QString canonicalText(const QString &text) {
  return text.normalized(QString::NormalizationForm_C);
}

// Identical strings skip normalisation; otherwise an accented letter written as a base plus a
// combining mark equals its precomposed form.
bool textEquals(const QString &a, const QString &b) {
  if (a == b) return true;
  return canonicalText(a) == canonicalText(b);
}

// Hashes the same canonical form textEquals compares, so texts it calls equal always hash alike.
std::size_t textHash(const QString &text, std::size_t seed) {
  return qHash(canonicalText(text), seed);
}

// UCS-4 values order characters beyond U+FFFF by code point: U+FF5E sorts before U+1F600 here,
// though its UTF-16 unit is larger than the surrogate. A shorter prefix sorts first.
int compareCodePoints(const QString &a, const QString &b) {
  const QList<uint> left = a.toUcs4();
  const QList<uint> right = b.toUcs4();
  const qsizetype n = std::min(left.size(), right.size());
  for (qsizetype i = 0; i < n; ++i) {
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  }
  if (left.size() == right.size()) return 0;
  return left.size() < right.size() ? -1 : 1;
}

int compareLocalizedCaseInsensitive(const QString &a, const QString &b) {
  // Built once per thread from the locale current at first use; later locale changes are not seen
  // on that thread.
  thread_local QCollator collator = [] {
    QCollator c{QLocale()};
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
  }();
  const int result = collator.compare(a, b);
  return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

QString uuidText(const QUuid &uuid) {
  return uuid.toString(QUuid::WithoutBraces).toUpper();
}

// Accepts either letter case but insists on the exact 36-character dashed form, so braces or
// missing dashes fail before QUuid sees the text.
std::optional<QUuid> parseUuid(const QString &text) {
  if (text.size() != 36) return std::nullopt;
  for (int i = 0; i < 36; ++i) {
    const QChar c = text[i];
    const bool dash = (i == 8 || i == 13 || i == 18 || i == 23);
    if (dash) {
      if (c != u'-') return std::nullopt;
    } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') ||
                 (c >= u'A' && c <= u'F'))) {
      return std::nullopt;
    }
  }
  // fromString signals failure with the null UUID, so a null result is kept only when the text
  // itself spells that value.
  const QUuid uuid = QUuid::fromString(text);
  if (uuid.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
    return std::nullopt;
  return uuid;
}

QUuid newUuid() {
  return QUuid::createUuid();
}

// -0 == 0 is true, so this assignment turns -0 into +0 and both hash alike, matching how == treats
// them.
std::size_t doubleHash(double value) {
  if (value == 0) value = 0; // -0 hashes as 0
  return std::hash<double>{}(value);
}
