#pragma once

#include "platform/preferences.h"

#include <QStringList>
#include <QVariantMap>

// The test double of the preferences: an in-memory map that keeps types the
// way the file-backed store does, and remembers which keys were written.
class MemoryPreferences final : public Preferences {
public:
  explicit MemoryPreferences(const QVariantMap &initial = {});

  QVariant value(const QString &key) const override;
  // An invalid QVariant removes the key; a value of a type no store can keep
  // is refused with a warning and changes nothing.
  void setValue(const QString &key, const QVariant &value) override;
  void remove(const QString &key) override;
  bool contains(const QString &key) const override;

  const QVariantMap &values() const { return values_; }
  // Every key set or removed since creation, in order, repeats included.
  const QStringList &writtenKeys() const { return writtenKeys_; }

private:
  QVariantMap values_;
  QStringList writtenKeys_;
};
