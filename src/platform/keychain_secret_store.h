#pragma once

#include "platform/secret_store.h"

#include <chrono>
#include <memory>

// The system keychain through QtKeychain: the Secret Service on Linux, the
// Keychain on macOS. Never a plain-text fallback: without a keychain every
// call fails. Every job runs on one keychain thread shared by all stores of
// the process (QtKeychain queues its jobs in one process-wide executor that
// must stay on one thread), so no caller
// ever spins a nested event loop, and a keyring that does not answer within
// the limit counts as a failure (never as a missing or an empty item). The
// blocking calls may come from any thread but that one.
class KeychainSecretStore final : public SecretStore {
public:
  explicit KeychainSecretStore(std::chrono::milliseconds answerLimit = std::chrono::seconds(15));
  ~KeychainSecretStore() override;

  std::optional<QString> read(const QString &service, const QString &account) override;
  void readInBackground(const QString &service, const QString &account, QObject *context,
                        ReadDone done) override;
  bool save(const QString &service, const QString &account, const QString &secret,
            QString *error = nullptr) override;
  bool remove(const QString &service, const QString &account, QString *error = nullptr) override;
  void saveInBackground(const QString &service, const QString &account, const QString &secret,
                        QObject *context, ChangeDone done, ChangeDone late = {}) override;
  void removeInBackground(const QString &service, const QString &account, QObject *context,
                          ChangeDone done, ChangeDone late = {}) override;

  // What a finished or abandoned job left; public for the helpers of the
  // implementation.
  struct Answer {
    bool answered = false;
    int error = 0; // QKeychain::Error
    QString errorString;
    QByteArray data;
  };

private:
  enum class Kind { read, save, remove };
  // Starts a job on the store's thread; `finished` runs there once, with the
  // job's answer or, after the limit, with an unanswered one. In that case
  // `late`, when given, runs there with the job's answer if it comes after all.
  void start(Kind kind, const QString &service, const QString &account, const QString &secret,
             std::function<void(const Answer &)> finished,
             std::function<void(const Answer &)> late = {});
  // Hands `finished`'s work over to the main thread, where `context` is
  // asked whether it still exists.
  static std::function<void(const Answer &)>
  deliverTo(QObject *context, std::function<void(const Answer &)> finished);
  Answer wait(Kind kind, const QString &service, const QString &account,
              const QString &secret = {});

  std::chrono::milliseconds answerLimit_;
  QObject *jobParent_ = nullptr; // lives on the shared keychain thread
};
