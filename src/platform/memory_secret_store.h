#pragma once

#include "platform/secret_store.h"

#include <QHash>
#include <QPair>

// The test double of the keychain: items in memory. setFailing(true) makes
// every call fail the way an unavailable keychain does.
class MemorySecretStore final : public SecretStore {
public:
  std::optional<QString> read(const QString &service, const QString &account) override;
  bool save(const QString &service, const QString &account, const QString &secret,
            QString *error = nullptr) override;
  bool remove(const QString &service, const QString &account, QString *error = nullptr) override;

  void setFailing(bool failing) { failing_ = failing; }
  qsizetype itemCount() const { return items_.size(); }

private:
  QHash<QPair<QString, QString>, QString> items_;
  bool failing_ = false;
};
