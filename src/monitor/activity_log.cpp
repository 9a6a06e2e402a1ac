/*
 * Keeps the activity log newest first and bounded: each entry is prepended to a copy of the stored
 * list, trimmed to capacity, stored, then written to preferences. report pairs a last-action
 * sentence with such an entry.
 */
#include "model/stored_json.h"
#include "monitor/system_monitor.h"

void SystemMonitor::recordActivity(const QString &title, const QString &detail) {
  QList<ActivityEvent> log = activityLog();
  log.prepend(ActivityEvent(newUuid(), services_.clock->now(), title, detail));
  // The oldest go.
  if (log.size() > activityLogCapacity) log.resize(activityLogCapacity);
  assignActivityLog(log);
  saveActivityLog();
}

void SystemMonitor::saveActivityLog() {
  // A log that cannot be encoded leaves the last saved one in place.
  if (const std::optional<QByteArray> data = encodeActivityEvents(activityLog()))
    services_.preferences->setValue(activityLogKey(), *data);
}

void SystemMonitor::clearActivityLog() {
  assignActivityLog({});
  saveActivityLog();
  // Set directly rather than through report, so the emptied log does not at once gain an entry.
  assignLastAction(QStringLiteral("Activity log cleared."));
}

void SystemMonitor::report(const QString &sentence) {
  assignLastAction(sentence);
  recordActivity(QStringLiteral("Action"), sentence);
}
