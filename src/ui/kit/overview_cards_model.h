#pragma once

// What the Overview cards and the menu-bar panel show, worked out from plain
// values. Pure functions, so every threshold and text is tested from tables;
// the widgets only place the results.

#include <QList>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <array>
#include <cstdint>
#include <optional>

#include "model/ai_records.h"
#include "model/local_records.h"
#include "model/remote_records.h"

// --- Top App Memory -------------------------------------------------------

struct AppMemoryRow {
  QString name;
  double totalMemoryMB = 0;
  double fraction = 0; // of the largest shown group, 0...1
  bool operator==(const AppMemoryRow &) const = default;
};

inline constexpr double kAppMemoryMinimumMB = 50.0;
inline constexpr qsizetype kAppMemoryMaximumRows = 6;

// Groups of at least 50 MB, largest first (ties keep their order), at most six.
QList<AppMemoryRow> topAppMemoryRows(const QList<AppImpact> &appImpacts);
// MB as GB with one fraction digit in the locale's form, then " GB".
QString appMemorySizeText(double totalMemoryMB, const QLocale &locale);

// --- Disk Autopilot --------------------------------------------------------

struct DiskTrust {
  AITrustRecord record;
  std::int64_t percent = 0;
  bool unlocked = false;
};

// The "disk_cleanup" record (a fresh all-zero one when none is stored), its
// score and the autopilot gate's answer.
DiskTrust diskTrust(const QMap<QString, AITrustRecord> &records, double now);
QString diskTrustLabel(const DiskTrust &trust);
// Used share of the volume as df gives it, 0...100; 0 for a volume of no
// size. The card shows it rounded up, as df does.
double diskUsedPercent(const DiskSnapshot &disk);
QString diskFreeText(const DiskSnapshot &disk, const QLocale &locale);
QString diskCapacityText(const DiskSnapshot &disk, const QLocale &locale);
// `cachesFolder` is the folder the cleanup really scans, as the store shows it.
QString diskRuleText(double cleanupAgeDays, double maxCleanupGB, const QString &cachesFolder);
// Two fraction digits below 10 GB, one from there on, chosen on the
// unrounded quotient.
QString storageAreaSizeText(std::int64_t bytes, const QLocale &locale);

inline constexpr qsizetype kStorageAreaMaximumRows = 6;

// --- Recommendations -------------------------------------------------------

struct OverviewAdvice {
  bool elevated = false;
  QString title;
  QString systemImage;
  QString detail;
  qsizetype remoteAlerts = 0;
};

// Elevated when either figure is at or above the threshold.
OverviewAdvice overviewAdvice(const SystemSnapshot &snapshot, double warningThreshold,
                              const QList<RemoteHealth> &remoteHealth);
QString topOffenderName(const SystemSnapshot &snapshot);

// --- Recent Activity -------------------------------------------------------

QString recentActivityText(const QList<ActivityEvent> &activityLog);

// --- Session insights ------------------------------------------------------

struct InsightTile {
  QString title;
  QString value;
  QString detail;
  bool operator==(const InsightTile &) const = default;
};

// The six cards in reading order: left then right, line by line. The time of
// the sample is written in `zone` in `locale`'s short time form.
std::array<InsightTile, 6> sessionInsightTiles(const SystemSnapshot &snapshot,
                                               const QList<SessionInsight> &sessionInsights,
                                               const QList<ActivityEvent> &activityLog,
                                               const QList<RemoteHealth> &remoteHealth,
                                               const QSet<QString> &protectedAppNames,
                                               const QLocale &locale, const QTimeZone &zone);

// --- Menu-bar panel --------------------------------------------------------

// "CPU 37% · Memory 64%".
QString panelLoadText(const SystemSnapshot &snapshot);
// A bar turns from green to orange once its value reaches the threshold.
bool panelBarWarns(double value, double warningThreshold);
// "Top: name · 1.5 GB" ("%.1f" with a full stop), or nothing without groups.
std::optional<QString> panelTopAppText(const QList<AppImpact> &appImpacts);
inline constexpr qsizetype kPanelRecommendationRows = 3;
