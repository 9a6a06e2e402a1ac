#pragma once

#include <QString>
#include <optional>

// Generic-password items by service and account. Synchronous; production
// talks to the system keychain (the Secret Service on Linux) and never falls
// back to plain text. A secret never goes into a log or an error text.
class SecretStore {
public:
  virtual ~SecretStore() = default;
  // The secret, or nothing when the item is missing, unreadable or not UTF-8.
  virtual std::optional<QString> read(const QString &service, const QString &account) = 0;
  // On failure returns false and, when error is given, a sentence fit for the user.
  virtual bool save(const QString &service, const QString &account, const QString &secret,
                    QString *error = nullptr) = 0;
  virtual bool remove(const QString &service, const QString &account, QString *error = nullptr) = 0;
};
