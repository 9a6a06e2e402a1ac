#include "platform/memory_secret_store.h"

namespace {
const QString unavailable = QStringLiteral("Could not reach the keyring: it is unavailable.");
}

std::optional<QString> MemorySecretStore::read(const QString &service, const QString &account) {
  if (failing_) return std::nullopt;
  const auto found = items_.constFind({service, account});
  if (found == items_.constEnd()) return std::nullopt;
  return *found;
}

bool MemorySecretStore::save(const QString &service, const QString &account, const QString &secret,
                             QString *error) {
  if (failing_) {
    if (error) *error = unavailable;
    return false;
  }
  items_.insert({service, account}, secret);
  return true;
}

bool MemorySecretStore::remove(const QString &service, const QString &account, QString *error) {
  if (failing_) {
    if (error) *error = unavailable;
    return false;
  }
  items_.remove({service, account});
  return true;
}
