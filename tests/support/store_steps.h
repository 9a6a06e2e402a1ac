#pragma once

#include "monitor/system_monitor.h"

#include <QCoreApplication>
#include <QStringList>

// Runs what the store handed to its pools and applies the results; a few
// rounds, since an applied result may start more work (a confirmed action
// starts a sampling pass).
inline void settleStore(SystemMonitor &monitor, int rounds = 3) {
  for (int round = 0; round < rounds; ++round) {
    monitor.waitForBackgroundWork();
    QCoreApplication::sendPostedEvents();
  }
}

// Details of the activity events, oldest first; only those titled `title`
// when one is given.
inline QStringList eventDetails(const SystemMonitor &monitor, const QString &title = {}) {
  QStringList details;
  for (const ActivityEvent &event : monitor.activityLog())
    if (title.isEmpty() || event.title == title) details.prepend(event.detail);
  return details;
}
