#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

// The user's settings: a typed key-value store. Values are one of bool,
// qint64, double, QString, QByteArray, QStringList or QVariantMap (whose values
// are again of these types), and they come back with the type they were stored
// with, because the loaders test the stored type. An absent key gives an
// invalid QVariant.
class Preferences {
public:
  virtual ~Preferences() = default;
  virtual QVariant value(const QString &key) const = 0;
  virtual void setValue(const QString &key, const QVariant &value) = 0;
  virtual void remove(const QString &key) = 0;
  virtual bool contains(const QString &key) const = 0;

  // Told on the main thread when saving starts to fail (with the system's
  // reason) and when it works again; never twice in a row with the same
  // outcome. A store that cannot fail never calls it.
  using SaveOutcomeHandler = std::function<void(const std::optional<QString> &failure)>;
  virtual void setSaveOutcomeHandler(SaveOutcomeHandler handler) { (void)handler; }
};
