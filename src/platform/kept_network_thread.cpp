#include "platform/kept_network_thread.h"

#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

KeptNetworkThread &KeptNetworkThread::named(const QString &name) {
  static QMutex lock;
  // Never freed: each kept thread outlives every client and the program's end.
  static auto *const threads = new QHash<QString, KeptNetworkThread *>;
  QMutexLocker locked(&lock);
  KeptNetworkThread *&kept = (*threads)[name];
  if (!kept) kept = new KeptNetworkThread(name);
  return *kept;
}

KeptNetworkThread::KeptNetworkThread(const QString &name) {
  thread_.setObjectName(name);
  context_ = new QObject;
  context_->moveToThread(&thread_);
  thread_.start();
}

namespace {

// Keeps no cookie. The manager serves every request of the program's life,
// whatever key or account it carries: a cookie one answer sets must not go
// out with the next request, which may be another key's.
class CookieJarKeepingNothing : public QNetworkCookieJar {
public:
  using QNetworkCookieJar::QNetworkCookieJar;
  QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
  bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

} // namespace

QNetworkAccessManager &KeptNetworkThread::manager() {
  Q_ASSERT(QThread::currentThread() == &thread_);
  if (!manager_) {
    manager_ = new QNetworkAccessManager(context_);
    manager_->setCookieJar(new CookieJarKeepingNothing(manager_));
  }
  return *manager_;
}
