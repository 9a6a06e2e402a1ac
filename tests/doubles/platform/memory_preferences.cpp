/*
 * Keeps preferences in an in-memory map, passing each value through normalizedPreferenceValue
 * first, and logs every set or remove in writtenKeys so tests can see what the store wrote.
 */
#include "platform/memory_preferences.h"

#include "platform/preference_value.h"

#include <QDebug>

// Initial values that cannot be normalized are dropped with a warning, and unlike values passed to
// setValue they are never recorded as written.
MemoryPreferences::MemoryPreferences(const QVariantMap &initial) {
  for (auto it = initial.cbegin(); it != initial.cend(); ++it) {
    if (auto value = normalizedPreferenceValue(it.value()))
      values_.insert(it.key(), *value);
    else
      qWarning("MemoryPreferences: %s holds a type preferences cannot keep", qPrintable(it.key()));
  }
}

QVariant MemoryPreferences::value(const QString &key) const {
  return values_.value(key);
}

void MemoryPreferences::setValue(const QString &key, const QVariant &value) {
  if (!value.isValid()) {
    remove(key);
    return;
  }
  auto normalized = normalizedPreferenceValue(value);
  if (!normalized) {
    qWarning("MemoryPreferences: refused %s of type %s", qPrintable(key), value.metaType().name());
    return;
  }
  values_.insert(key, *normalized);
  // A refused value returns before this line, so writtenKeys lists only accepted sets and removes.
  writtenKeys_.append(key);
}

void MemoryPreferences::remove(const QString &key) {
  values_.remove(key);
  writtenKeys_.append(key);
}

bool MemoryPreferences::contains(const QString &key) const {
  return values_.contains(key);
}
