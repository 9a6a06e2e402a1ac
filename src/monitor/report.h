#pragma once

// The plain-text performance report: one text that the clipboard, the
// diagnostics file and the AI advisor's payload all share. The text is built
// by a pure function over a copy of the store's state, so it can be checked
// character for character; the store gathers that copy on the main thread
// (SystemMonitor::buildReport).

#include "ai/ai_autonomy_mode.h"
#include "model/ai_records.h"
#include "model/local_records.h"
#include "model/remote_records.h"

#include <QList>
#include <QLocale>
#include <QMap>
#include <QSet>
#include <QString>
#include <QTimeZone>

// Everything the report reads, copied from the store at the moment of the call.
struct ReportInput {
  SystemSnapshot snapshot;
  double warningThreshold = 0;
  QString sshUsername;
  QList<SessionInsight> sessionInsights;
  QList<RemoteHealth> remoteHealth;
  QSet<QString> protectedAppNames;
  bool autoSelectTopOffender = false;
  bool autoPurgeSustainedMemory = false;
  bool autoScanRemoteMacs = false;
  bool diskAutopilotEnabled = false;
  double diskMinimumFreeGB = 0;
  double diskCleanupAgeDays = 0;
  double diskMaxCleanupGB = 0;
  bool openAIKeySaved = false;
  QString openAIModel;
  bool aiSafeActionsEnabled = false;
  AIAutonomyMode aiAutonomyMode = AIAutonomyMode::apprentice;
  QString aiInsight;
  QList<AIActionSuggestion> aiActions;
  QMap<QString, AITrustRecord> aiTrustRecords;
  // Newest first.
  QList<ActivityEvent> activityLog;
  // Paths under it are cut to their last component in the redacted report.
  QString homePath;
  // How dates read: the user's locale and the zone they are shown in.
  QLocale locale;
  QTimeZone timeZone = QTimeZone::systemTimeZone();
};

// Caps on the lists the report prints.
inline constexpr qsizetype reportProcessLimit = 120;
inline constexpr qsizetype reportRecentEventLimit = 12;

// The report's lines joined by line feeds, no line feed after the last.
// Redacted, process numbers, remote addresses and process names give way to
// "redacted" and app-group names; every other line stays the same.
QString buildPerformanceReport(const ReportInput &input, bool redacted);

// PID, CPU, resident memory and name of one local process, tab separated.
QString processReportLine(const ProcessSample &process, bool redacted);

// "<name> <cpu>%/<rss>MB" for one process of a remote Mac.
QString remoteProcessSummary(const RemoteProcess &process, bool redacted);

// The locale's time-of-day format with seconds and without a time zone.
QString timeWithSecondsFormat(const QLocale &locale);

// "Tarnwick-Diagnostics-yyyy-MM-dd-HHmmss.txt" for a moment given in seconds
// since 2001, read in `zone`.
QString diagnosticsFileName(double referenceSeconds, const QTimeZone &zone);
