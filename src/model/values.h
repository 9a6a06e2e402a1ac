#pragma once

// The one place for numbers, text and identifiers that cross the program:
// locale-independent fixed-point texts, guarded double-to-integer conversions,
// strict number parsing, canonical text comparison, upper-case UUIDs and
// dates as seconds since 2001-01-01 UTC.

#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC.
inline constexpr double kReferenceDateUnixSeconds = 978307200.0;

// "%.Nf" with a full stop, whatever the locale. Non-finite values give "nan",
// "inf" or "-inf".
QString formatFixed(double value, int decimals);

// Guarded conversions: NaN gives 0, values beyond the int64 range saturate.
// Never cast a double to an integer directly anywhere else.
std::int64_t truncateToInt64(double value);      // toward zero
std::int64_t roundHalfAwayToInt64(double value); // halves away from zero
std::int64_t floorToInt64(double value);
std::int64_t ceilToInt64(double value);
// Clamps an int64 into int (for Qt APIs that take int).
int clampToInt(std::int64_t value);
// Guarded conversions straight to int. Values inside the int range take an
// inline path, so hot loops over pixels can use them.
inline int truncateToInt(double value) {
  if (value > -2147483648.0 && value < 2147483647.0) return static_cast<int>(value);
  return clampToInt(truncateToInt64(value));
}
inline int floorToInt(double value) {
  if (value > -2147483648.0 && value < 2147483647.0) {
    const int truncated = static_cast<int>(value);
    return truncated > value ? truncated - 1 : truncated;
  }
  return clampToInt(floorToInt64(value));
}
inline int ceilToInt(double value) {
  if (value > -2147483648.0 && value < 2147483647.0) {
    const int truncated = static_cast<int>(value);
    return truncated < value ? truncated + 1 : truncated;
  }
  return clampToInt(ceilToInt64(value));
}

// Strict parsing over the whole text: no blanks, no "nan"/"inf", no trailing junk.
// A leading '+' is refused; a leading '-' is accepted.
std::optional<double> parseDouble(std::string_view text);
std::optional<double> parseDouble(const QString &text);
// The same without an allocation, for hot parsers.
std::optional<double> parseDouble(QStringView text);
std::optional<std::int64_t> parseInt64(std::string_view text);
std::optional<std::int64_t> parseInt64(const QString &text);

// Canonical equivalence: texts compare equal when their NFC forms are equal.
QString canonicalText(const QString &text);
bool textEquals(const QString &a, const QString &b);
std::size_t textHash(const QString &text, std::size_t seed = 0);
// Plain text order: Unicode code points, not UTF-16 units.
int compareCodePoints(const QString &a, const QString &b);
// Locale-aware, case-insensitive comparison (the user's locale): <0, 0, >0.
int compareLocalizedCaseInsensitive(const QString &a, const QString &b);

// UUIDs: written as 36 upper-case characters, read strictly as 8-4-4-4-12 hex.
QString uuidText(const QUuid &uuid);
std::optional<QUuid> parseUuid(const QString &text);
QUuid newUuid();

// Dates are doubles of seconds since 2001-01-01 UTC end to end.
inline double referenceSecondsFromUnix(double unixSeconds) {
  return unixSeconds - kReferenceDateUnixSeconds;
}
inline double unixSecondsFromReference(double referenceSeconds) {
  return referenceSeconds + kReferenceDateUnixSeconds;
}

// Hashing helpers that agree with the equality rules of records: 0 and -0 hash
// alike; text hashes by its canonical form.
inline void hashCombine(std::size_t &seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}
std::size_t doubleHash(double value);
// Doubles compare as numbers: 0 equals -0, NaN equals nothing.
inline bool doubleEquals(double a, double b) {
  return a == b;
}
