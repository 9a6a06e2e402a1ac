#pragma once

// Field-by-field equality and hashing shared by every record, so that all of
// them follow the same rules: texts by canonical form, doubles as numbers
// (0 equals -0, NaN equals nothing), optionals and lists element by element.

#include "model/values.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <cstdint>
#include <functional>
#include <optional>

namespace record {

inline bool fieldEquals(const QString &a, const QString &b) {
  return textEquals(a, b);
}
inline bool fieldEquals(double a, double b) {
  return doubleEquals(a, b);
}
inline bool fieldEquals(std::int64_t a, std::int64_t b) {
  return a == b;
}
inline bool fieldEquals(bool a, bool b) {
  return a == b;
}
inline bool fieldEquals(const QUuid &a, const QUuid &b) {
  return a == b;
}
template <typename T> bool fieldEquals(const T &a, const T &b) {
  return a == b;
}

template <typename T> bool fieldEquals(const std::optional<T> &a, const std::optional<T> &b) {
  if (a.has_value() != b.has_value()) return false;
  return !a.has_value() || fieldEquals(*a, *b);
}

template <typename T> bool fieldEquals(const QList<T> &a, const QList<T> &b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    if (!fieldEquals(a[i], b[i])) return false;
  }
  return true;
}

inline void hashField(std::size_t &seed, const QString &value) {
  hashCombine(seed, textHash(value));
}
inline void hashField(std::size_t &seed, double value) {
  hashCombine(seed, doubleHash(value));
}
inline void hashField(std::size_t &seed, std::int64_t value) {
  hashCombine(seed, std::hash<std::int64_t>{}(value));
}
inline void hashField(std::size_t &seed, bool value) {
  hashCombine(seed, value ? 1u : 2u);
}
inline void hashField(std::size_t &seed, const QUuid &value) {
  hashCombine(seed, qHash(value));
}
// Nested records and enumerations.
template <typename T> void hashField(std::size_t &seed, const T &value) {
  hashCombine(seed, std::hash<T>{}(value));
}

template <typename T> void hashField(std::size_t &seed, const std::optional<T> &value) {
  hashCombine(seed, value.has_value() ? 1u : 0u);
  if (value) hashField(seed, *value);
}

template <typename T> void hashField(std::size_t &seed, const QList<T> &values) {
  hashCombine(seed, static_cast<std::size_t>(values.size()));
  for (const T &value : values)
    hashField(seed, value);
}

// Hashes the fields in the order given.
template <typename... Fields> std::size_t hashFields(const Fields &...fields) {
  std::size_t seed = 0;
  (hashField(seed, fields), ...);
  return seed;
}

} // namespace record

// std::hash for records that have a hash() member.
template <typename T> struct RecordHasher {
  std::size_t operator()(const T &value) const { return value.hash(); }
};

// Enumerations with text raw values convert back from text by exact match;
// each enumeration provides its own specialisation.
template <typename Enum> std::optional<Enum> fromRawValue(const QString &text);
