#include "platform/keychain_secret_store.h"

#include <QEventLoop>
#include <QStringDecoder>
#include <qt6keychain/keychain.h>

namespace {

// QtKeychain reports only through its finished signal; callers need the
// answer before they go on. The job may also finish inside start().
void runToEnd(QKeychain::Job &job) {
  job.setAutoDelete(false);
  job.setInsecureFallback(false);
  bool done = false;
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    done = true;
    loop.quit();
  });
  job.start();
  if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// A sentence for the user. The backend's own text is kept for diagnosis, with
// the secret cut out in case a backend ever echoes what it was given.
QString failureSentence(const char *what, const QKeychain::Job &job, const QString &secret = {}) {
  QString reason;
  switch (job.error()) {
  case QKeychain::NoBackendAvailable:
    reason = QStringLiteral("no keyring service is available");
    break;
  case QKeychain::AccessDeniedByUser:
  case QKeychain::AccessDenied:
    reason = QStringLiteral("access to the keyring was denied");
    break;
  default:
    reason = job.errorString();
    if (!secret.isEmpty()) reason.replace(secret, QStringLiteral("[hidden]"));
    if (reason.isEmpty()) reason = QStringLiteral("the keyring reported an error");
    break;
  }
  return QStringLiteral("Could not %1 the keyring item: %2.").arg(QLatin1String(what), reason);
}

} // namespace

std::optional<QString> KeychainSecretStore::read(const QString &service, const QString &account) {
  QKeychain::ReadPasswordJob job(service);
  job.setKey(account);
  runToEnd(job);
  if (job.error() != QKeychain::NoError) return std::nullopt;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString secret = utf8.decode(job.binaryData());
  if (utf8.hasError()) return std::nullopt;
  return secret;
}

bool KeychainSecretStore::save(const QString &service, const QString &account,
                               const QString &secret, QString *error) {
  QKeychain::WritePasswordJob job(service);
  job.setKey(account);
  job.setTextData(secret);
  runToEnd(job);
  if (job.error() == QKeychain::NoError) return true;
  if (error) *error = failureSentence("save", job, secret);
  return false;
}

bool KeychainSecretStore::remove(const QString &service, const QString &account, QString *error) {
  QKeychain::DeletePasswordJob job(service);
  job.setKey(account);
  runToEnd(job);
  // Nothing to remove is what the caller wanted.
  if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) return true;
  if (error) *error = failureSentence("remove", job);
  return false;
}
