/*
 * Builds the plain-text performance report out of a ReportInput copy of the store's state.
 * buildPerformanceReport writes a few header lines and then sections, each after a blank line.
 * Table rows go through row(), which flattens every field and joins the fields with tabs. When
 * redacted is set, process numbers, remote addresses and process, group and event texts pass
 * through the report_redaction helpers. SystemMonitor::buildReport fills the input and returns
 * nothing until a snapshot exists. copyReport puts the unredacted text on the clipboard and
 * reports whether that worked.
 */
#include "monitor/report.h"

#include "model/outside_text.h"
#include "model/values.h"
#include "monitor/report_redaction.h"
#include "monitor/system_monitor.h"
#include "sampling/process_classification.h"
#include "sampling/sort_orders.h"
#include "sampling/stable_merge_sort.h"

#include <QDateTime>
#include <QStringList>
#include <cmath>

namespace {

// Stands in for a whole field (a PID or an address) and for each occurrence of the address inside
// a setup hint.
const QString redactedText = QStringLiteral("redacted");

QString onOff(bool value) {
  return value ? QStringLiteral("On") : QStringLiteral("Off");
}

QString wholeNumber(double value) {
  return QString::number(truncateToInt64(value));
}

// Remote figures come from another machine; one that is missing or not a
// number at all reads as 0 rather than a saturated integer.
QString remotePercent(const std::optional<double> &value) {
  if (!value || !std::isfinite(*value)) return QStringLiteral("0");
  return wholeNumber(*value);
}

QDateTime dateTimeOf(double referenceSeconds, const QTimeZone &zone) {
  // Shown to the second at most: drop the fraction here so no formatter rounds it up.
  return QDateTime::fromSecsSinceEpoch(floorToInt64(unixSecondsFromReference(referenceSeconds)),
                                       zone);
}

// A list's lines, or one empty line in their place when it has none.
QString joinedLines(const QStringList &lines) {
  // An empty list joins to an empty string, so a section with no entries still adds its header
  // line and then one blank line.
  return lines.join(QLatin1Char('\n'));
}

// One row of tab-separated fields. Every field is flattened first: a name
// from outside that holds a line break or a tab would otherwise forge a row
// or a column of its own.
QString row(const QStringList &fields) {
  QStringList flat;
  flat.reserve(fields.size());
  for (const QString &field : fields)
    flat.append(flattenedOutsideText(field));
  return flat.join(QLatin1Char('\t'));
}

// Builds one tab-separated row per remote host. The host's top processes are summarised first and
// joined with "; ", so row() flattens them as part of a single field.
QString remoteLine(const RemoteHealth &remote, bool redacted) {
  QStringList summaries;
  for (const RemoteProcess &process : remote.topProcesses)
    summaries.append(remoteProcessSummary(process, redacted));
  // Fills in for a missing OS version, a missing top CPU or memory process, and an empty process
  // list.
  const QString unknown = QStringLiteral("unknown");
  return row({
      remote.hostName,
      redacted ? redactedText : remote.address,
      rawValue(remote.status),
      QStringLiteral("macOS ") + remote.osVersion.value_or(unknown),
      QStringLiteral("CPU ") + remotePercent(remote.cpuPercent) + QStringLiteral("%"),
      QStringLiteral("Memory ") + remotePercent(remote.memoryPercent) + QStringLiteral("%"),
      // A remote top process is a full path, often under the user's home.
      QStringLiteral("Top CPU ") + (redacted && remote.topCPUProcess
                                        ? redactedProcessName(*remote.topCPUProcess)
                                        : remote.topCPUProcess.value_or(unknown)),
      QStringLiteral("Top Memory ") + (redacted && remote.topMemoryProcess
                                           ? redactedProcessName(*remote.topMemoryProcess)
                                           : remote.topMemoryProcess.value_or(unknown)),
      QStringLiteral("Recommendation ") + remote.recommendation,
      QStringLiteral("Processes ") +
          (summaries.isEmpty() ? unknown : summaries.join(QStringLiteral("; "))),
      // The hint may name the address too ("...then retry 100.x.y.z.").
      (redacted && !remote.address.isEmpty())
          ? QString(remote.setupHint).replace(remote.address, redactedText)
          : remote.setupHint,
  });
}

// The trust percentage comes from the record's own trustScore(); the three counts are printed as
// stored.
QString trustLine(const AITrustRecord &record) {
  return row({
      record.actionType,
      QStringLiteral("trust ") + QString::number(record.trustScore()) + QStringLiteral("%"),
      QStringLiteral("approved ") + QString::number(record.approvedCount),
      QStringLiteral("run ") + QString::number(record.runCount),
      QStringLiteral("blocked ") + QString::number(record.blockedCount),
  });
}

} // namespace

// When redacted, the name column shows the process's app group through redactedGroupName rather
// than its display name, and the PID column reads "redacted".
QString processReportLine(const ProcessSample &process, bool redacted) {
  return row({
      redacted ? redactedText : QString::number(process.pid),
      formatFixed(process.cpu, 1) + QStringLiteral("% CPU"),
      formatFixed(process.rssMB, 0) + QStringLiteral(" MB"),
      redacted ? redactedGroupName(process.appGroupName()) : process.displayName(),
  });
}

QString remoteProcessSummary(const RemoteProcess &process, bool redacted) {
  const QString name = displayNameView(process.command).toString();
  // The result has the form "<name> <cpu with one decimal>%/<rss with no decimals>MB". The name is
  // flattened here because the summary is joined into another field before row() sees it.
  return flattenedOutsideText(redacted ? redactedProcessName(process.command) : name) +
         QLatin1Char(' ') + formatFixed(process.cpu, 1) + QStringLiteral("%/") +
         formatFixed(process.rssMB, 0) + QStringLiteral("MB");
}

// Copies the long time format character by character and skips each run of 't' outside quotes. For
// example, "HH:mm:ss t" becomes "HH:mm:ss " at the 't', loses its trailing blank, and ends as
// "HH:mm:ss".
QString timeWithSecondsFormat(const QLocale &locale) {
  // The long form is the locale's time with seconds plus a zone name; the
  // zone is dropped together with the blank that sets it apart.
  const QString longFormat = locale.timeFormat(QLocale::LongFormat);
  QString format;
  bool quoted = false;
  for (qsizetype i = 0; i < longFormat.size(); ++i) {
    const QChar c = longFormat.at(i);
    // The toggle comes before the test, so both the opening and the closing quote are copied. A
    // doubled quote toggles twice and leaves the state unchanged.
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (quoted || c != QLatin1Char('t')) {
      format.append(c);
      continue;
    }
    while (i + 1 < longFormat.size() && longFormat.at(i + 1) == QLatin1Char('t'))
      ++i;
    // Removes only the blanks before the zone. A zone at the start leaves its following blank,
    // which trimmed() at the end removes.
    while (!format.isEmpty() && format.back().isSpace())
      format.chop(1);
  }
  return format.trimmed();
}

QString buildPerformanceReport(const ReportInput &input, bool redacted) {
  const SystemSnapshot &snapshot = input.snapshot;
  QStringList lines;

  // The header date is the snapshot's sample time, shown in the input's zone and in the locale's
  // short date-time format.
  lines << QStringLiteral("Tarnwick report - ") +
               input.locale.toString(dateTimeOf(snapshot.sampledAt, input.timeZone),
                                     QLocale::ShortFormat);
  lines << QStringLiteral("CPU: ") + formatFixed(snapshot.cpuPercent, 0) + QStringLiteral("%");
  lines << QStringLiteral("Memory: ") + formatFixed(snapshot.memory.usedGB, 1) +
               QStringLiteral(" GB / ") + formatFixed(snapshot.memory.totalGB, 1) +
               QStringLiteral(" GB");
  lines << QStringLiteral("Pressure: ") + formatFixed(snapshot.memory.pressure, 0) +
               QStringLiteral("%");
  lines << QStringLiteral("Disk: ") + formatFixed(snapshot.disk.freeGB, 1) +
               QStringLiteral(" GB free / ") + formatFixed(snapshot.disk.totalGB, 1) +
               QStringLiteral(" GB");
  lines << QStringLiteral("Warning threshold: ") + wholeNumber(input.warningThreshold) +
               QStringLiteral("%");
  // An empty user name prints "(default)" instead of an empty field.
  lines << QStringLiteral("SSH user: ") + (input.sshUsername.isEmpty()
                                               ? QStringLiteral("(default)")
                                               : flattenedOutsideText(input.sshUsername));

  // Memory is stored in MB and printed in GB: 2048 MB gives "2.0 GB".
  QStringList apps;
  for (const AppImpact &app : snapshot.appImpacts)
    apps << row({
        redacted ? redactedGroupName(app.name) : app.name,
        formatFixed(app.totalCPU, 1) + QStringLiteral("% CPU"),
        formatFixed(app.totalMemoryMB / 1024.0, 1) + QStringLiteral(" GB"),
        QString::number(app.processCount) + QStringLiteral(" processes"),
        QString::number(app.protectedCount) + QStringLiteral(" protected"),
    });
  lines << QString() << QStringLiteral("App\tCPU\tMemory\tProcesses\tProtected")
        << joinedLines(apps);

  QStringList insights;
  // Insight rows are never redacted; only flattening applies to them.
  for (const SessionInsight &insight : input.sessionInsights)
    insights << row({insight.title, insight.value, insight.detail});
  lines << QString() << QStringLiteral("Session Insights") << joinedLines(insights);

  QStringList processes;
  // QList::first(n) needs n to be no greater than the size, so the count is capped by both. With
  // 150 processes, only the first 120 are printed.
  for (const ProcessSample &process :
       snapshot.topProcesses.first(std::min(snapshot.topProcesses.size(), reportProcessLimit)))
    processes << processReportLine(process, redacted);
  lines << QString() << QStringLiteral("PID\tCPU\tMemory\tProcess") << joinedLines(processes);

  lines << QString() << QStringLiteral("Remote Health");
  // The placeholder is needed because an empty list would otherwise leave the header alone; the
  // loop below then adds nothing.
  if (input.remoteHealth.isEmpty()) lines << QStringLiteral("No remote scan results.");
  for (const RemoteHealth &remote : input.remoteHealth)
    lines << remoteLine(remote, redacted);

  lines << QString() << QStringLiteral("Never Quit Apps");
  // A QSet has no defined order, so the names are copied and sorted to get the same listing every
  // time. They are flattened after sorting, so the order follows the raw names.
  QStringList neverQuit(input.protectedAppNames.cbegin(), input.protectedAppNames.cend());
  stableMergeSort(neverQuit, StringOrder{});
  for (QString &name : neverQuit)
    name = flattenedOutsideText(name);
  lines << (neverQuit.isEmpty() ? QStringLiteral("None") : joinedLines(neverQuit));

  const QString dot = QStringLiteral(" \u00B7 ");
  lines << QString() << QStringLiteral("Auto Rules");
  lines << QStringLiteral("Auto-select top offender: ") + onOff(input.autoSelectTopOffender);
  lines << QStringLiteral("Auto-purge sustained memory: ") + onOff(input.autoPurgeSustainedMemory);
  lines << QStringLiteral("Auto-scan remote Macs: ") + onOff(input.autoScanRemoteMacs);
  // For example, with the autopilot on, 20 GB, 30 days and 5 GB, the line reads "Disk Autopilot:
  // On · act below 20 GB · cache age 30 days · max 5.0 GB/run".
  lines << QStringLiteral("Disk Autopilot: ") + onOff(input.diskAutopilotEnabled) + dot +
               QStringLiteral("act below ") + wholeNumber(input.diskMinimumFreeGB) +
               QStringLiteral(" GB") + dot + QStringLiteral("cache age ") +
               wholeNumber(input.diskCleanupAgeDays) + QStringLiteral(" days") + dot +
               QStringLiteral("max ") + formatFixed(input.diskMaxCleanupGB, 1) +
               QStringLiteral(" GB/run");

  QStringList actions;
  for (const AIActionSuggestion &action : input.aiActions)
    actions << flattenedOutsideText(action.type + QStringLiteral(": ") + action.title);
  lines << QString() << QStringLiteral("AI Intelligence");
  // Only whether a key is saved is printed, as Yes or No.
  lines << QStringLiteral("OpenAI key saved: ") +
               (input.openAIKeySaved ? QStringLiteral("Yes") : QStringLiteral("No"));
  lines << QStringLiteral("Model: ") + flattenedOutsideText(input.openAIModel);
  lines << QStringLiteral("AI safe actions: ") + onOff(input.aiSafeActionsEnabled);
  lines << QStringLiteral("AI autonomy mode: ") + title(input.aiAutonomyMode);
  lines << QStringLiteral("Last AI insight: ") + flattenedOutsideText(input.aiInsight);
  // With no actions, the line ends right after the label.
  lines << QStringLiteral("Proposed AI actions: ") + actions.join(QStringLiteral("; "));

  // values() returns the records in map key order; the stable sort then puts them in
  // TrustRecordOrder, and ties keep that key order.
  QList<AITrustRecord> trust = input.aiTrustRecords.values();
  stableMergeSort(trust, TrustRecordOrder{});
  lines << QStringLiteral("AI trust history");
  if (trust.isEmpty()) lines << QStringLiteral("No trust history.");
  for (const AITrustRecord &record : trust)
    lines << trustLine(record);

  // Worked out once from the locale, outside the event loop.
  const QString timeFormat = timeWithSecondsFormat(input.locale);
  QStringList events;
  // The log is newest first, so the first twelve entries are the most recent events.
  for (const ActivityEvent &event :
       input.activityLog.first(std::min(input.activityLog.size(), reportRecentEventLimit)))
    // Events name process numbers and files ("Asked process 28160 to
    // quit.", "Exported diagnostics to /home/...").
    events << row({input.locale.toString(dateTimeOf(event.date, input.timeZone).time(), timeFormat),
                   redacted ? redactedFreeText(event.title, input.homePath) : event.title,
                   redacted ? redactedFreeText(event.detail, input.homePath) : event.detail});
  lines << QString() << QStringLiteral("Recent Events") << joinedLines(events);

  // Joining leaves no line feed after the last line.
  return lines.join(QLatin1Char('\n'));
}

std::optional<QString> SystemMonitor::buildReport(bool redacted) const {
  // With no snapshot, no report is built, and copyReport then does nothing.
  if (!snapshot()) return std::nullopt;
  ReportInput input;
  input.snapshot = *snapshot();
  input.warningThreshold = warningThreshold();
  input.sshUsername = sshUsername();
  input.sessionInsights = sessionInsights();
  input.remoteHealth = remoteHealth();
  input.protectedAppNames = protectedAppNames();
  input.autoSelectTopOffender = autoSelectTopOffender();
  input.autoPurgeSustainedMemory = autoPurgeSustainedMemory();
  input.autoScanRemoteMacs = autoScanRemoteMacs();
  input.diskAutopilotEnabled = diskAutopilotEnabled();
  input.diskMinimumFreeGB = diskMinimumFreeGB();
  input.diskCleanupAgeDays = diskCleanupAgeDays();
  input.diskMaxCleanupGB = diskMaxCleanupGB();
  input.openAIKeySaved = openAIKeySaved();
  input.openAIModel = openAIModel();
  input.aiSafeActionsEnabled = aiSafeActionsEnabled();
  input.aiAutonomyMode = aiAutonomyMode();
  input.aiInsight = aiInsight();
  input.aiActions = aiActions();
  input.aiTrustRecords = aiTrustRecords();
  input.activityLog = activityLog();
  // A default-constructed QLocale, so dates follow the application's current default locale.
  input.locale = QLocale();
  input.timeZone = services_.timeZone;
  // Uses the home path as given, or, when it is empty, the decoded home bytes for redaction.
  input.homePath = homeForRedaction(services_.homePath, services_.homeBytes);
  return buildPerformanceReport(input, redacted);
}

void SystemMonitor::copyReport() {
  // The clipboard always gets the unredacted report.
  const std::optional<QString> report = buildReport(false);
  if (!report) return;
  // A clipboard that refused the text must not be reported as holding it.
  if (!services_.clipboard->setText(*report)) {
    // The local variable named report hides the member function, so the call needs this->.
    this->report(QStringLiteral("Could not copy the performance report to the clipboard."));
    return;
  }
  this->report(QStringLiteral("Copied a performance report to the clipboard."));
}
