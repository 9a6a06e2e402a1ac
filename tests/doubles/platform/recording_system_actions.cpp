/*
 * Records graceful-quit requests and cache purges under one mutex, and answers each with the
 * result a test set beforehand.
 */
#include "platform/recording_system_actions.h"

#include <QMutexLocker>

bool RecordingSystemActions::gracefulQuit(const QString &appName, double deadlineSeconds) {
  QMutexLocker lock(&mutex_);
  gracefulQuitCalls_.append(GracefulQuitCall{appName, deadlineSeconds});
  return gracefulQuitResult_;
}

CachePurgeResult RecordingSystemActions::purgeCaches() {
  QMutexLocker lock(&mutex_);
  ++purgeCount_;
  return purgeResult_;
}

void RecordingSystemActions::setGracefulQuitResult(bool accepted) {
  QMutexLocker lock(&mutex_);
  gracefulQuitResult_ = accepted;
}

void RecordingSystemActions::setPurgeResult(const CachePurgeResult &result) {
  QMutexLocker lock(&mutex_);
  purgeResult_ = result;
}

// Returns a copy taken under the lock, so a test can inspect it while calls keep arriving.
QList<RecordingSystemActions::GracefulQuitCall> RecordingSystemActions::gracefulQuitCalls() const {
  QMutexLocker lock(&mutex_);
  return gracefulQuitCalls_;
}

int RecordingSystemActions::purgeCount() const {
  QMutexLocker lock(&mutex_);
  return purgeCount_;
}
