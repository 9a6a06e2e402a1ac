/*
 * Turns snapshots and monitor state into the texts, fractions and flags the overview cards show,
 * as free functions that touch no widget. The cards call them on each sync and only put the
 * results on screen. Whole numbers are rounded with roundHalfAwayToInt64 and printed without
 * locale formatting, while sizes with decimals go through the QLocale the caller passes. Disk use
 * is rounded up the way df reports it, and app memory bars are scaled against the largest app
 * kept.
 */
#include "ui/kit/overview_cards_model.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "actions/disk_autopilot_safety_policy.h"
#include "model/values.h"
#include "ui/kit/time_text.h"

namespace {

// QString::number prints plain digits with no locale grouping, the same in every locale.
QString wholeNumber(std::int64_t value) {
  return QString::number(value);
}

// For example, 12345.4 prints as 12345 whatever the locale.
QString rounded(double value) {
  return wholeNumber(roundHalfAwayToInt64(value));
}

// df's Use%: used of what the user could fill, rounded up to a whole
// percent. A quotient a hair above a whole number from the division itself
// is that whole number, as df's integer arithmetic has it.
std::int64_t dfPercent(double percent) {
  // For example, 37.2 is 0.2 away from 37, so it is rounded up to 38; 42.0000000001 lies within
  // 1e-9 of 42 and stays 42.
  const std::int64_t nearest = roundHalfAwayToInt64(percent);
  if (std::abs(percent - static_cast<double>(nearest)) < 1e-9) return nearest;
  return ceilToInt64(percent);
}

} // namespace

// Drops apps below kAppMemoryMinimumMB, sorts the rest largest first (a stable sort keeps input
// order for equal sizes) and keeps at most kAppMemoryMaximumRows.
QList<AppMemoryRow> topAppMemoryRows(const QList<AppImpact> &appImpacts) {
  QList<AppImpact> kept;
  for (const AppImpact &impact : appImpacts)
    if (impact.totalMemoryMB >= kAppMemoryMinimumMB) kept.append(impact);
  std::stable_sort(kept.begin(), kept.end(), [](const AppImpact &a, const AppImpact &b) {
    return a.totalMemoryMB > b.totalMemoryMB;
  });
  if (kept.size() > kAppMemoryMaximumRows) kept.resize(kAppMemoryMaximumRows);
  // Fractions are taken against the largest kept total, so that app's bar is full: 2048 MB and
  // 1024 MB give 1.0 and 0.5. Starting at 1.0 keeps the divisor at least 1, so a fraction never
  // exceeds 1.
  double scale = 1.0;
  for (const AppImpact &impact : kept)
    scale = std::max(scale, impact.totalMemoryMB);
  QList<AppMemoryRow> rows;
  rows.reserve(kept.size());
  for (const AppImpact &impact : kept)
    rows.append({impact.name, impact.totalMemoryMB,
                 impact.totalMemoryMB <= 0 ? 0.0 : impact.totalMemoryMB / scale});
  return rows;
}

// Megabytes over 1024 with one decimal: 1536 MB gives "1.5 GB" in an English locale.
QString appMemorySizeText(double totalMemoryMB, const QLocale &locale) {
  return locale.toString(totalMemoryMB / 1024.0, 'f', 1) + QStringLiteral(" GB");
}

DiskTrust diskTrust(const QMap<QString, AITrustRecord> &records, double now) {
  const QString type = QStringLiteral("disk_cleanup");
  DiskTrust trust;
  // Without a stored "disk_cleanup" record, a new one built from the type, three zeros and the
  // current time is scored instead.
  trust.record = records.value(type, AITrustRecord(type, 0, 0, 0, now));
  trust.percent = DiskAutopilotSafetyPolicy::cleanupTrustScore(trust.record);
  trust.unlocked =
      DiskAutopilotSafetyPolicy::isTrustedForAutopilot(trust.record.runCount, trust.percent);
  return trust;
}

QString diskTrustLabel(const DiskTrust &trust) {
  if (trust.unlocked) return QStringLiteral("Autonomy unlocked");
  // For example, "Learning 1/3" after one run.
  return QStringLiteral("Learning ") + wholeNumber(trust.record.runCount) + QStringLiteral("/3");
}

double diskUsedPercent(const DiskSnapshot &disk) {
  return disk.usedPercent();
}

QString diskFreeText(const DiskSnapshot &disk, const QLocale &locale) {
  if (!disk.isKnown()) return QStringLiteral("Free space unknown");
  return locale.toString(disk.freeGB, 'f', 1) + QStringLiteral(" GB free");
}

// For example, a total of 494.4 GB at 37.2% used gives "of 494 GB · 38% used".
QString diskCapacityText(const DiskSnapshot &disk, const QLocale &locale) {
  if (!disk.isKnown()) return QStringLiteral("The home volume could not be read");
  return QStringLiteral("of ") + locale.toString(disk.totalGB, 'f', 0) + QStringLiteral(" GB · ") +
         wholeNumber(dfPercent(diskUsedPercent(disk))) + QStringLiteral("% used");
}

QString diskRuleText(double cleanupAgeDays, double maxCleanupGB, const QString &cachesFolder) {
  return QStringLiteral("Only regular files older than ") +
         wholeNumber(truncateToInt64(cleanupAgeDays)) + QStringLiteral(" days inside ") +
         cachesFolder + QStringLiteral(" are eligible. Each run is capped at ") +
         formatFixed(maxCleanupGB, 1) +
         QStringLiteral(" GB and moves files to Trash. Automatic runs also require low free "
                        "space, Autopilot mode, and established disk-cleanup trust.");
}

QString storageAreaSizeText(std::int64_t bytes, const QLocale &locale) {
  // 1073741824 is 2 to the 30th, the bytes in one GB here. Below 10 GB two decimals are shown:
  // 5368709120 bytes gives "5.00 GB", while 16106127360 gives "15.0 GB".
  const double gigabytes = static_cast<double>(bytes) / 1073741824.0;
  return locale.toString(gigabytes, 'f', gigabytes < 10 ? 2 : 1) + QStringLiteral(" GB");
}

// Takes the first entry as it stands in the snapshot: app groups first, then processes, then a
// placeholder.
QString topOffenderName(const SystemSnapshot &snapshot) {
  if (!snapshot.appImpacts.isEmpty()) return snapshot.appImpacts.first().name;
  if (!snapshot.topProcesses.isEmpty()) return snapshot.topProcesses.first().displayName();
  return QStringLiteral("No top offender yet");
}

OverviewAdvice overviewAdvice(const SystemSnapshot &snapshot, double warningThreshold,
                              const QList<RemoteHealth> &remoteHealth) {
  OverviewAdvice advice;
  // Both comparisons are inclusive: at a threshold of 80, a CPU reading of exactly 80 counts as
  // elevated.
  advice.elevated =
      warningThreshold <= snapshot.cpuPercent || warningThreshold <= snapshot.memory.pressure;
  if (advice.elevated) {
    advice.title = QStringLiteral("Review Cleanup Options");
    advice.systemImage = QStringLiteral("exclamationmark.triangle.fill");
    advice.detail = topOffenderName(snapshot) +
                    QStringLiteral(" is the most useful place to start. Review the Optimize "
                                   "workspace before quitting or purging anything.");
  } else {
    advice.title = QStringLiteral("System Looks Stable");
    advice.systemImage = QStringLiteral("checkmark.seal.fill");
    advice.detail = QStringLiteral("CPU and memory pressure are below your warning threshold. "
                                   "Keep monitoring or run an on-device second opinion.");
  }
  // Every host whose status is anything other than reachable counts as one alert.
  advice.remoteAlerts = std::count_if(remoteHealth.begin(), remoteHealth.end(), [](const auto &h) {
    return h.status != RemoteHealth::Status::reachable;
  });
  return advice;
}

QString recentActivityText(const QList<ActivityEvent> &activityLog) {
  if (activityLog.isEmpty()) return QStringLiteral("No actions or warnings have been logged yet.");
  // Shows the log's first entry, whichever event the log keeps there.
  return activityLog.first().detail;
}

namespace {

// Returns the value of the first insight with that title; nullopt lets each caller choose its own
// fallback.
std::optional<QString> insightValue(const QList<SessionInsight> &insights, const QString &title) {
  for (const SessionInsight &insight : insights)
    if (insight.title == title) return insight.value;
  return std::nullopt;
}

qsizetype countTitled(const QList<ActivityEvent> &log, const QString &title) {
  return std::count_if(log.begin(), log.end(),
                       [&](const ActivityEvent &event) { return event.title == title; });
}

} // namespace

std::array<InsightTile, 6> sessionInsightTiles(const SystemSnapshot &snapshot,
                                               const QList<SessionInsight> &sessionInsights,
                                               const QList<ActivityEvent> &activityLog,
                                               const QList<RemoteHealth> &remoteHealth,
                                               const QSet<QString> &protectedAppNames,
                                               const QLocale &locale, const QTimeZone &zone) {
  // sampledAt is turned into Unix seconds, then milliseconds rounded to a whole number, and only
  // the time of day in the given zone is kept.
  const QTime sampleTime =
      QDateTime::fromMSecsSinceEpoch(
          roundHalfAwayToInt64(unixSecondsFromReference(snapshot.sampledAt) * 1000.0), zone)
          .time();
  const QString topRepeater =
      insightValue(sessionInsights, QStringLiteral("Recurring Top App"))
          .value_or(snapshot.appImpacts.isEmpty() ? QStringLiteral("None yet")
                                                  : snapshot.appImpacts.first().name);

  // This tile is kept as is when no remote host has been scanned.
  InsightTile remote{QStringLiteral("Remote Macs"), QStringLiteral("Not scanned"),
                     QStringLiteral("Use Scan Remote Macs in the Tailscale section.")};
  if (!remoteHealth.isEmpty()) {
    const auto online = std::count_if(remoteHealth.begin(), remoteHealth.end(),
                                      [](const RemoteHealth &h) { return h.online; });
    // Only hosts that report a memory percent are considered; when none do, the detail shows 0%.
    std::optional<double> highest;
    for (const RemoteHealth &health : remoteHealth)
      if (health.memoryPercent)
        highest = highest ? std::max(*highest, *health.memoryPercent) : *health.memoryPercent;
    // For example, two online hosts out of three give "2/3 reachable".
    remote.value = wholeNumber(online) + QStringLiteral("/") + wholeNumber(remoteHealth.size()) +
                   QStringLiteral(" reachable");
    remote.detail = QStringLiteral("Highest remote memory pressure ") +
                    rounded(highest.value_or(0)) + QStringLiteral("%.");
  }

  // Sorting by code points gives the same order whatever the set's internal order or the locale;
  // the detail names the first three, while the tile's value counts all of them.
  QStringList neverQuit(protectedAppNames.begin(), protectedAppNames.end());
  std::sort(neverQuit.begin(), neverQuit.end(),
            [](const QString &a, const QString &b) { return compareCodePoints(a, b) < 0; });
  const QString neverQuitDetail = neverQuit.isEmpty()
                                      ? QStringLiteral("No custom app groups are protected yet.")
                                      : QStringList(neverQuit.mid(0, 3)).join(QStringLiteral(", "));

  // The tile order is fixed and has to match the names array in SessionInsightsSection, which
  // names the cards by index.
  return {{
      {QStringLiteral("Current State"), rounded(snapshot.cpuPercent) + QStringLiteral("% CPU"),
       QStringLiteral("Memory pressure ") + rounded(snapshot.memory.pressure) +
           QStringLiteral("% at ") + shortTimeText(sampleTime, locale) + QStringLiteral(".")},
      {QStringLiteral("Top Repeater"), topRepeater,
       QStringLiteral("Most visible app group in this Tarnwick session.")},
      {QStringLiteral("Events"),
       wholeNumber(countTitled(activityLog, QStringLiteral("Warning"))) +
           QStringLiteral(" warnings"),
       wholeNumber(countTitled(activityLog, QStringLiteral("Action"))) +
           QStringLiteral(" logged actions. Use Export for a full diagnostics file.")},
      remote,
      {QStringLiteral("Remote Repeater"),
       insightValue(sessionInsights, QStringLiteral("Remote Repeater"))
           .value_or(QStringLiteral("None yet")),
       QStringLiteral("Most repeated top remote app group across SSH scans.")},
      {QStringLiteral("Never Quit"), wholeNumber(neverQuit.size()) + QStringLiteral(" apps"),
       neverQuitDetail},
  }};
}

// For example, "CPU 42% · Memory 67%".
QString panelLoadText(const SystemSnapshot &snapshot) {
  return QStringLiteral("CPU ") + rounded(snapshot.cpuPercent) + QStringLiteral("% · Memory ") +
         rounded(snapshot.memory.pressure) + QStringLiteral("%");
}

bool panelBarWarns(double value, double warningThreshold) {
  // Inclusive: a value equal to the threshold already warns.
  return value >= warningThreshold;
}

// Uses the first app impact as given, without sorting again, and nullopt when there is none, so
// the caller can show nothing.
std::optional<QString> panelTopAppText(const QList<AppImpact> &appImpacts) {
  if (appImpacts.isEmpty()) return std::nullopt;
  const AppImpact &top = appImpacts.first();
  return QStringLiteral("Top: ") + top.name + QStringLiteral(" · ") +
         formatFixed(top.totalMemoryMB / 1024.0, 1) + QStringLiteral(" GB");
}
