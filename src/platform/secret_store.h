#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// Generic-password items by service and account. Production talks to the
// system keychain (the Secret Service on Linux) and never falls back to plain
// text. A secret never goes into a log or an error text.
class SecretStore {
public:
  using ReadDone = std::function<void(const std::optional<QString> &secret)>;
  // Whether the change took effect and, when it did not, a sentence fit for
  // the user.
  using ChangeDone = std::function<void(bool done, const QString &error)>;

  virtual ~SecretStore() = default;
  // The secret, or nothing when the item is missing, unreadable, not UTF-8 or
  // not answered within the store's limit. Blocks the caller.
  virtual std::optional<QString> read(const QString &service, const QString &account) = 0;
  // Reads without blocking the caller: `done` runs later on the thread of
  // `context` (the main thread), with what read() would give, and not at all once `context` is
  // gone. The default reads at once and hands the answer over on the next
  // turn of the context's event loop.
  virtual void readInBackground(const QString &service, const QString &account, QObject *context,
                                ReadDone done) {
    QMetaObject::invokeMethod(
        context, [done = std::move(done), secret = read(service, account)] { done(secret); },
        Qt::QueuedConnection);
  }
  // On failure returns false and, when error is given, a sentence fit for the user.
  virtual bool save(const QString &service, const QString &account, const QString &secret,
                    QString *error = nullptr) = 0;
  virtual bool remove(const QString &service, const QString &account, QString *error = nullptr) = 0;
  // save() and remove() without blocking the caller, answered as
  // readInBackground answers. Changes are made in the order they are asked.
  virtual void saveInBackground(const QString &service, const QString &account,
                                const QString &secret, QObject *context, ChangeDone done) {
    QString error;
    const bool saved = save(service, account, secret, &error);
    QMetaObject::invokeMethod(
        context, [done = std::move(done), saved, error] { done(saved, error); },
        Qt::QueuedConnection);
  }
  virtual void removeInBackground(const QString &service, const QString &account, QObject *context,
                                  ChangeDone done) {
    QString error;
    const bool removed = remove(service, account, &error);
    QMetaObject::invokeMethod(
        context, [done = std::move(done), removed, error] { done(removed, error); },
        Qt::QueuedConnection);
  }
};
