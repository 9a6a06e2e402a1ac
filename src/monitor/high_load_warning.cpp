#include "model/values.h"
#include "monitor/system_monitor.h"

namespace {

// At most one warning this often; exactly this long after the last one a new
// one is raised.
constexpr double kWarningSpacingSeconds = 180;

} // namespace

bool SystemMonitor::crossesWarningThreshold(const SystemSnapshot &snapshot) const {
  return snapshot.cpuPercent >= warningThreshold() ||
         snapshot.memory.pressure >= warningThreshold();
}

void SystemMonitor::sendHighLoadWarningIfNeeded(const SystemSnapshot &snapshot) {
  // The emergency stop halts automation, not the user's own alarm.
  if (!crossesWarningThreshold(snapshot)) return;
  const double since = services_.clock->monotonicSeconds();
  if (lastWarningMonotonic_ && since - *lastWarningMonotonic_ < kWarningSpacingSeconds) return;
  lastWarningMonotonic_ = since;
  assignLastWarningDate(services_.clock->now());

  const QString topName = snapshot.topProcesses.isEmpty()
                              ? QStringLiteral("Unknown")
                              : snapshot.topProcesses.first().displayName();
  recordActivity(QStringLiteral("Warning"),
                 QStringLiteral("High load detected. CPU ") +
                     QString::number(roundHalfAwayToInt64(snapshot.cpuPercent)) +
                     QStringLiteral("%, memory ") +
                     QString::number(roundHalfAwayToInt64(snapshot.memory.pressure)) +
                     QStringLiteral("%. Top process: ") + topName + QStringLiteral("."));

  NotificationContent content;
  // A fresh identifier each time, so a warning never replaces an earlier one.
  content.requestIdentifier = uuidText(newUuid());
  content.title = QStringLiteral("Tarnwick warning");
  content.body = QStringLiteral("System load is high. Top process: ") + topName +
                 QStringLiteral(". Open Tarnwick to review optimization options.");
  content.defaultSound = true;
  if (notificationsIncludeActions()) content.categoryIdentifier = warningCategoryIdentifier();
  // Delivery is not followed up: a desktop without a notification service
  // drops the banner, and the activity log above already holds the warning.
  services_.notifications->add(content);
}
