/*
 * Declares a system-actions double that keeps each graceful-quit request with its deadline and
 * counts cache purges, answering with results a test sets beforehand. The mutex is mutable so the
 * const readers can lock it.
 */
#pragma once

#include "platform/system_actions.h"

#include <QList>
#include <QMutex>
#include <QString>

// The test double: records every request and answers as told.
class RecordingSystemActions final : public SystemActions {
public:
  struct GracefulQuitCall {
    QString appName;
    double deadlineSeconds = 0.0;
  };

  bool gracefulQuit(const QString &appName, double deadlineSeconds) override;
  CachePurgeResult purgeCaches() override;

  void setGracefulQuitResult(bool accepted);
  void setPurgeResult(const CachePurgeResult &result);
  QList<GracefulQuitCall> gracefulQuitCalls() const;
  int purgeCount() const;

private:
  mutable QMutex mutex_;
  // Starts false, so a graceful quit is refused until setGracefulQuitResult says otherwise.
  bool gracefulQuitResult_ = false;
  CachePurgeResult purgeResult_{true, true, QString()};
  QList<GracefulQuitCall> gracefulQuitCalls_;
  int purgeCount_ = 0;
};
