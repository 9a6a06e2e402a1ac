#pragma once

#include "platform/secret_store.h"

// The system keychain through QtKeychain: the Secret Service on Linux, the
// Keychain on macOS. Never a plain-text fallback: without a keychain every
// call fails. Each call waits for its job on a local event loop that takes no
// user input, so it may run on the main thread at start-up; call it from the
// main thread only, since QtKeychain queues its jobs on one executor.
class KeychainSecretStore final : public SecretStore {
public:
  std::optional<QString> read(const QString &service, const QString &account) override;
  bool save(const QString &service, const QString &account, const QString &secret,
            QString *error = nullptr) override;
  bool remove(const QString &service, const QString &account, QString *error = nullptr) override;
};
