/*
 * Keeps items in a hash keyed by the (service, account) pair. While failing, every call fails,
 * with one fixed message where an error is asked for. While holding, a background change is made
 * at once but its answer waits in held_, in the order asked, until releaseAnswer posts it.
 */
#include "platform/memory_secret_store.h"

namespace {
const QString unavailable = QStringLiteral("Could not reach the keyring: it is unavailable.");
}

std::optional<QString> MemorySecretStore::read(const QString &service, const QString &account) {
  // A failing store and a missing item both give nullopt, so a caller cannot tell them apart here.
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
  // A second save for the same pair replaces the earlier secret.
  items_.insert({service, account}, secret);
  return true;
}

bool MemorySecretStore::remove(const QString &service, const QString &account, QString *error) {
  if (failing_) {
    if (error) *error = unavailable;
    return false;
  }
  // Removing an item that is not there still counts as success.
  items_.remove({service, account});
  return true;
}

void MemorySecretStore::saveInBackground(const QString &service, const QString &account,
                                         const QString &secret, QObject *context, ChangeDone done) {
  if (!holding_) return SecretStore::saveInBackground(service, account, secret, context, done);
  Held held{false, {}, context, std::move(done)};
  // The change is made now, so a read sees it while its answer is still held.
  held.made = save(service, account, secret, &held.error);
  held_.append(std::move(held));
}

void MemorySecretStore::removeInBackground(const QString &service, const QString &account,
                                           QObject *context, ChangeDone done) {
  if (!holding_) return SecretStore::removeInBackground(service, account, context, done);
  Held held{false, {}, context, std::move(done)};
  held.made = remove(service, account, &held.error);
  held_.append(std::move(held));
}

void MemorySecretStore::releaseAnswer(qsizetype index) {
  // An index outside the held list does nothing.
  if (index < 0 || index >= held_.size()) return;
  Held held = held_.takeAt(index);
  // The QPointer is null once the receiver is destroyed; its answer is then dropped, but still
  // taken out of the list.
  if (!held.context) return;
  // Queued, `done` runs on a later turn of the context's event loop rather than inside this call.
  QMetaObject::invokeMethod(
      held.context,
      [done = std::move(held.done), made = held.made, error = held.error] { done(made, error); },
      Qt::QueuedConnection);
}
