/*
 * Normalises setting values recursively: the type id picks a case, scalars are widened to qint64
 * or double, lists and maps are checked item by item, and any part that cannot be stored makes the
 * whole value give nothing.
 */
#include "platform/preference_value.h"

#include <QStringList>
#include <QVariantHash>
#include <QVariantMap>
#include <limits>

namespace {

std::optional<QVariantMap> normalizedMap(const auto &entries) {
  QVariantMap map;
  for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
    auto value = normalizedPreferenceValue(it.value());
    // One unstorable entry refuses the whole map, however many other entries were fine.
    if (!value) return std::nullopt;
    map.insert(it.key(), *value);
  }
  return map;
}

} // namespace

std::optional<QVariant> normalizedPreferenceValue(const QVariant &value) {
  switch (value.metaType().id()) {
  case QMetaType::Bool:
  case QMetaType::QString:
  case QMetaType::QByteArray:
  case QMetaType::QStringList:
    return value;
  case QMetaType::Int:
  case QMetaType::Short:
  case QMetaType::SChar:
  case QMetaType::Long:
  case QMetaType::LongLong:
  case QMetaType::UInt:
  case QMetaType::UShort:
  case QMetaType::UChar:
    // Every signed type and the narrower unsigned ones fit in qint64 without loss.
    return QVariant::fromValue(value.toLongLong());
  case QMetaType::ULong:
  case QMetaType::ULongLong: {
    const qulonglong wide = value.toULongLong();
    // For example 2^63 exceeds qint64's maximum and is refused rather than wrapped to a negative
    // number.
    if (wide > static_cast<qulonglong>(std::numeric_limits<qint64>::max())) return std::nullopt;
    return QVariant::fromValue(static_cast<qint64>(wide));
  }
  case QMetaType::Double:
  case QMetaType::Float:
    return QVariant::fromValue(value.toDouble());
  case QMetaType::QVariantList: {
    QStringList texts;
    // Only lists whose items are all QString pass; an empty list becomes an empty QStringList.
    for (const QVariant &item : value.toList()) {
      if (item.metaType().id() != QMetaType::QString) return std::nullopt;
      texts.append(item.toString());
    }
    return QVariant(texts);
  }
  case QMetaType::QVariantMap:
    if (auto map = normalizedMap(value.toMap())) return QVariant(*map);
    return std::nullopt;
  case QMetaType::QVariantHash:
    if (auto map = normalizedMap(value.toHash())) return QVariant(*map);
    return std::nullopt;
  default:
    return std::nullopt;
  }
}
