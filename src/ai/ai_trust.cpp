/*
 * Changes the advisor's autonomy mode and keeps trust counts for each action type, saving both to
 * the preferences. Only apprentice mode can be set while Emergency Stop is engaged. A record
 * starts at zero counts, and each outcome adds one to its count.
 */
#include "model/stored_json.h"
#include "monitor/system_monitor.h"

#include <limits>

namespace {

// Counts come from the stored map, where any integer decodes; one more must
// not wrap.
void addOne(std::int64_t &count) {
  if (count < std::numeric_limits<std::int64_t>::max()) ++count;
}

} // namespace

void SystemMonitor::setAIAutonomyMode(AIAutonomyMode mode) {
  // Apprentice is still accepted during Emergency Stop, so the mode can always be lowered.
  if (automationEmergencyStopEngaged() && mode != AIAutonomyMode::apprentice) {
    report(QStringLiteral("AI remains in Apprentice mode while Emergency Stop is engaged."));
    return;
  }
  assignAiAutonomyMode(mode);
  services_.preferences->setValue(aiAutonomyModeKey(), rawValue(mode));
  report(QStringLiteral("AI Advisor mode set to %1.").arg(title(mode)));
}

void SystemMonitor::recordAITrust(const QString &actionType, const QString &outcome) {
  const double now = services_.clock->now();
  TrustRecordMap records = aiTrustRecords();
  // An action type seen for the first time starts with three zero counts, stamped with now.
  AITrustRecord record = records.value(actionType, AITrustRecord(actionType, 0, 0, 0, now));
  // Any other outcome text adds to no count, but lastUpdated still moves and the records are still
  // saved.
  if (outcome == QLatin1String("approved"))
    addOne(record.approvedCount);
  else if (outcome == QLatin1String("run"))
    addOne(record.runCount);
  else if (outcome == QLatin1String("blocked"))
    addOne(record.blockedCount);
  record.lastUpdated = now;
  records.insert(actionType, record);
  assignAiTrustRecords(records);
  saveAITrustRecords();
}

void SystemMonitor::saveAITrustRecords() {
  if (const std::optional<QByteArray> data = encodeAITrustRecords(aiTrustRecords()))
    services_.preferences->setValue(aiTrustRecordsKey(), *data);
}
