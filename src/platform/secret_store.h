#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// What a read in the background found. A keyring that did not answer, or
// answered with an error, is never taken for one that holds no item: the
// caller must be able to say which it was.
struct SecretRead {
  enum class Status {
    found,      // `secret` holds the item
    missing,    // the keyring answered: there is no such item
    unanswered, // the keyring did not answer within the store's limit
    failed,     // the keyring answered with an error, or the item is not UTF-8
  };
  Status status = Status::missing;
  QString secret;

  static SecretRead of(const std::optional<QString> &secret) {
    return secret ? SecretRead{Status::found, *secret} : SecretRead{};
  }
};

// The answer to a save or a removal asked in the background.
struct SecretChange {
  bool done = false;
  // False when the keyring did not answer within the store's limit: whether
  // the change will still be made is unknown until a late answer comes.
  bool answered = true;
  // When not done, a sentence fit for the user; never holds the secret.
  QString error;
};

// Generic-password items by service and account. Production talks to the
// system keychain (the Secret Service on Linux) and never falls back to plain
// text. A secret never goes into a log or an error text.
class SecretStore {
public:
  using ReadDone = std::function<void(const SecretRead &read)>;
  using ChangeDone = std::function<void(const SecretChange &change)>;

  virtual ~SecretStore() = default;
  // The secret, or nothing when the item is missing, unreadable, not UTF-8 or
  // not answered within the store's limit. Blocks the caller, so never on
  // the main thread of a running program.
  virtual std::optional<QString> read(const QString &service, const QString &account) = 0;
  // Reads without blocking the caller: `done` runs later on the thread of
  // `context` (the main thread), and not at all once `context` is gone. The
  // default reads at once and hands the answer over on the next turn of the
  // context's event loop.
  virtual void readInBackground(const QString &service, const QString &account, QObject *context,
                                ReadDone done) {
    QMetaObject::invokeMethod(
        context,
        [done = std::move(done), read = SecretRead::of(read(service, account))] { done(read); },
        Qt::QueuedConnection);
  }
  // On failure returns false and, when error is given, a sentence fit for the user.
  virtual bool save(const QString &service, const QString &account, const QString &secret,
                    QString *error = nullptr) = 0;
  virtual bool remove(const QString &service, const QString &account, QString *error = nullptr) = 0;
  // save() and remove() without blocking the caller, answered as
  // readInBackground answers. Changes are made in the order they are asked.
  // When the keyring does not answer within the limit, `done` hears so
  // (answered false) and `late`, when given, runs once more with what the
  // keyring did when it answers after all.
  virtual void saveInBackground(const QString &service, const QString &account,
                                const QString &secret, QObject *context, ChangeDone done,
                                ChangeDone late = {}) {
    Q_UNUSED(late);
    SecretChange change;
    change.done = save(service, account, secret, &change.error);
    QMetaObject::invokeMethod(
        context, [done = std::move(done), change] { done(change); }, Qt::QueuedConnection);
  }
  virtual void removeInBackground(const QString &service, const QString &account, QObject *context,
                                  ChangeDone done, ChangeDone late = {}) {
    Q_UNUSED(late);
    SecretChange change;
    change.done = remove(service, account, &change.error);
    QMetaObject::invokeMethod(
        context, [done = std::move(done), change] { done(change); }, Qt::QueuedConnection);
  }
};
