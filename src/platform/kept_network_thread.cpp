#include "platform/kept_network_thread.h"

#include <QHash>
#include <QMutex>
#include <QNetworkAccessManager>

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

QNetworkAccessManager &KeptNetworkThread::manager() {
  Q_ASSERT(QThread::currentThread() == &thread_);
  if (!manager_) manager_ = new QNetworkAccessManager(context_);
  return *manager_;
}
