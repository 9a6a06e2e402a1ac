/*
 * Tests the plain-text performance report. buildPerformanceReport renders a ReportInput, and
 * SystemMonitor::buildReport renders the monitor's own state; both are compared with recorded
 * fixture files in full and redacted form. sampleInput builds one rich state, and publish copies
 * it into a monitor through its assign methods, so both paths must produce identical text. Further
 * tests pin the layout of an empty input, keep control characters in any outside field from adding
 * rows or columns, and check the 120-process limit, locale-based event times, and copyReport
 * before the first sample, on success and with a refusing clipboard.
 */
#include "model/values.h"
#include "monitor/monitor_doubles.h"
#include "monitor/report.h"
#include "monitor/system_monitor.h"

#include <QFile>
#include <gtest/gtest.h>

#include <limits>

namespace {

// 2024-06-05 15:06:40 UTC.
constexpr double sampleTime = 739292800.0;

// Reports are compared as UTF-8 so a failure prints readable text.
std::string fixture(const char *name) {
  // The folder comes from the TARNWICK_FIXTURES macro and is joined with the file name.
  QFile file(QStringLiteral(TARNWICK_FIXTURES "/") + QLatin1String(name));
  // A missing file returns a marker string instead of aborting, so the comparison fails and shows
  // the file name.
  if (!file.open(QIODevice::ReadOnly)) return std::string("missing fixture ") + name;
  return file.readAll().toStdString();
}

std::string text(const std::optional<QString> &report) {
  // An absent report becomes a marker so that the comparison still prints readable text.
  return report ? report->toStdString() : std::string("(no report)");
}

// The state behind report_full.txt and report_redacted.txt: halves that
// printf rounds to even, figures that truncate, a Chrome renderer helper, a
// remote Mac that reported nothing, an unsorted Never Quit list and one event
// more than the report shows.
ReportInput sampleInput() {
  ReportInput input;
  input.snapshot = SystemSnapshot(
      MemorySnapshot(32.0, 15.96, 4.0, 3.0, 1.0, 13.5), DiskSnapshot(494.38, 120.26), 12.5,
      {ProcessSample(501, 30.3, 2.1, 1200.4,
                     "/Applications/Google Chrome.app/Contents/Frameworks/Google Chrome Helper "
                     "(Renderer).app/Contents/MacOS/Google Chrome Helper (Renderer)",
                     "--type=renderer"),
       ProcessSample(88, 0.4, 0.5, 511.6,
                     "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder", "")},
      {AppImpact("Google Chrome", 7, 45.3, 3686.4, 501, 0),
       AppImpact("Finder", 1, 0.4, 512, 88, 1)},
      "normal", sampleTime);
  input.warningThreshold = 82.9;
  input.sshUsername = QString();
  input.sessionInsights = {SessionInsight("Peak CPU", "87%", "Reached at 3:02 PM"),
                           SessionInsight("Top app", "Google Chrome", "Seen in 12 samples")};
  // The second result's memory figure is infinite rather than absent, so the report has to cope
  // with a non-finite number as well as missing ones.
  input.remoteHealth = {
      RemoteHealth(
          "studio-id", "studio", "100.64.0.7", true, RemoteHealth::Status::reachable, 23.9, 61.2,
          QString("14.5"), QString("Xcode"), QString("Safari"),
          {RemoteProcess(4242, 23.94, 2048.6, "/Applications/Xcode.app/Contents/MacOS/Xcode"),
           RemoteProcess(77, 1.04, 300.2,
                         "/Applications/Google Chrome.app/Contents/Frameworks/Google "
                         "Chrome Helper.app/Contents/MacOS/Google Chrome Helper")},
          {}, "Healthy", "Quiet", "", sampleTime),
      RemoteHealth("mini-id", "mini", "", false, RemoteHealth::Status::authNeeded, std::nullopt,
                   std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt,
                   std::nullopt, {}, {}, "Add your SSH key", "", "Run ssh-copy-id mini", 0),
  };
  // The names include "finder" and "Finder", which differ only in case, and one that starts with a
  // non-ASCII letter; this exercises the report's ordering and how it treats case.
  input.protectedAppNames = {"finder", "Zoom", QString::fromUtf8("\u00c4rzte"), "Finder"};
  input.autoSelectTopOffender = true;
  input.autoPurgeSustainedMemory = false;
  input.autoScanRemoteMacs = true;
  input.diskAutopilotEnabled = false;
  input.diskMinimumFreeGB = 20.0;
  // A fractional day count; the empty-input test shows the age printed as a whole number of days.
  input.diskCleanupAgeDays = 30.9;
  input.diskMaxCleanupGB = 2.0;
  input.openAIKeySaved = true;
  input.openAIModel = "gpt-5.6-luna";
  input.aiSafeActionsEnabled = false;
  input.aiAutonomyMode = AIAutonomyMode::trusted;
  input.aiInsight = "Chrome helpers hold most memory.";
  input.aiActions = {AIActionSuggestion("copy_report", "Copy report", "", "low"),
                     AIActionSuggestion("export_diagnostics", "Export diagnostics", "", "low")};
  // This is a QMap, so records come out in key order, not in the order written here.
  input.aiTrustRecords = {{"purge_caches", AITrustRecord("purge_caches", 0, 0, 2, 0)},
                          {"disk_cleanup", AITrustRecord("disk_cleanup", 5, 4, 0, 0)}};
  // Thirteen events, each 60 seconds older than the one before; the newest has 0.9 added, so a
  // sub-second part of an event time is exercised.
  for (int i = 0; i < 13; ++i)
    input.activityLog.append(ActivityEvent(newUuid(), sampleTime - 60.0 * i + (i == 0 ? 0.9 : 0),
                                           "Action", QStringLiteral("Event %1").arg(i)));
  // The fixed locale and UTC zone keep dates and numbers in the report independent of the machine
  // running the test.
  input.locale = QLocale(QLocale::English, QLocale::UnitedStates);
  input.timeZone = QTimeZone::utc();
  return input;
}

// Every ReportInput field except locale and timeZone is copied in through its own assign call.
void publish(SystemMonitor &monitor, const ReportInput &input) {
  monitor.assignSnapshot(input.snapshot);
  monitor.assignWarningThreshold(input.warningThreshold);
  monitor.assignSshUsername(input.sshUsername);
  monitor.assignSessionInsights(input.sessionInsights);
  monitor.assignRemoteHealth(input.remoteHealth);
  monitor.assignProtectedAppNames(input.protectedAppNames);
  monitor.assignAutoSelectTopOffender(input.autoSelectTopOffender);
  monitor.assignAutoPurgeSustainedMemory(input.autoPurgeSustainedMemory);
  monitor.assignAutoScanRemoteMacs(input.autoScanRemoteMacs);
  monitor.assignDiskAutopilotEnabled(input.diskAutopilotEnabled);
  monitor.assignDiskMinimumFreeGB(input.diskMinimumFreeGB);
  monitor.assignDiskCleanupAgeDays(input.diskCleanupAgeDays);
  monitor.assignDiskMaxCleanupGB(input.diskMaxCleanupGB);
  monitor.assignOpenAIKeySaved(input.openAIKeySaved);
  monitor.assignOpenAIModel(input.openAIModel);
  monitor.assignAiSafeActionsEnabled(input.aiSafeActionsEnabled);
  monitor.assignAiAutonomyMode(input.aiAutonomyMode);
  monitor.assignAiInsight(input.aiInsight);
  monitor.assignAiActions(input.aiActions);
  monitor.assignAiTrustRecords(input.aiTrustRecords);
  monitor.assignActivityLog(input.activityLog);
}

struct FixtureCase {
  bool redacted;
  const char *fixture;
};
// Each entry says whether the report is redacted and names the fixture it must match.
const FixtureCase fixtureCases[] = {{false, "report_full.txt"}, {true, "report_redacted.txt"}};

TEST(ReportText, MatchesTheRecordedReports) {
  for (const FixtureCase &c : fixtureCases) {
    SCOPED_TRACE(c.fixture);
    EXPECT_EQ(text(buildPerformanceReport(sampleInput(), c.redacted)), fixture(c.fixture));
  }
}

TEST(ReportText, StoreReportsItsOwnState) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  // Matching the same fixtures shows that the store builds its report from the state that publish
  // assigned.
  publish(monitor, sampleInput());
  for (const FixtureCase &c : fixtureCases) {
    SCOPED_TRACE(c.fixture);
    EXPECT_EQ(text(monitor.buildReport(c.redacted)), fixture(c.fixture));
  }
}

TEST(ReportText, EmptyListsKeepTheirPlaces) {
  // Only fields that print a text value are set and every list is empty, so each section is
  // expected to keep its heading and blank lines.
  ReportInput input;
  input.sshUsername = "tester";
  input.openAIModel = "m";
  input.aiInsight = "i";
  input.locale = QLocale(QLocale::English, QLocale::UnitedStates);
  input.timeZone = QTimeZone::utc();
  // In this locale and zone the default snapshot time prints as 1/1/01 12:00 AM, and the default
  // autonomy mode prints as Apprentice.
  EXPECT_EQ(
      buildPerformanceReport(input, false),
      "Tarnwick report - 1/1/01 12:00 AM\n"
      "CPU: 0%\n"
      "Memory: 0.0 GB / 0.0 GB\n"
      "Pressure: 0%\n"
      "Disk: 0.0 GB free / 0.0 GB\n"
      "Warning threshold: 0%\n"
      "SSH user: tester\n"
      "\n"
      "App\tCPU\tMemory\tProcesses\tProtected\n"
      "\n"
      "\n"
      "Session Insights\n"
      "\n"
      "\n"
      "PID\tCPU\tMemory\tProcess\n"
      "\n"
      "\n"
      "Remote Health\n"
      "No remote scan results.\n"
      "\n"
      "Never Quit Apps\n"
      "None\n"
      "\n"
      "Auto Rules\n"
      "Auto-select top offender: Off\n"
      "Auto-purge sustained memory: Off\n"
      "Auto-scan remote Macs: Off\n"
      "Disk Autopilot: Off \u00b7 act below 0 GB \u00b7 cache age 0 days \u00b7 max 0.0 GB/run\n"
      "\n"
      "AI Intelligence\n"
      "OpenAI key saved: No\n"
      "Model: m\n"
      "AI safe actions: Off\n"
      "AI autonomy mode: Apprentice\n"
      "Last AI insight: i\n"
      "Proposed AI actions: \n"
      "AI trust history\n"
      "No trust history.\n"
      "\n"
      "Recent Events\n");
}

// Names and texts from outside (a process may name itself anything) hold
// line breaks and tabs; in the report they must neither start a row nor add
// a column. With every such field of the fixture tainted, each line keeps its
// place and its columns, and the taint reads as blanks.
TEST(ReportText, ControlCharactersInAnyFieldCannotForgeRowsOrColumns) {
  // The taint holds a newline, a tab, a carriage return, an escape, a line separator and a
  // next-line character, wrapped around text that would look like a forged row.
  const QString taint = QStringLiteral("\nFORGED\t1\r\x1b\u2028\u0085x");
  const auto tainted = [&](QString &text) { text += taint; };
  ReportInput input = sampleInput();
  for (ProcessSample &process : input.snapshot.topProcesses)
    tainted(process.command);
  for (AppImpact &app : input.snapshot.appImpacts)
    tainted(app.name);
  tainted(input.sshUsername);
  for (SessionInsight &insight : input.sessionInsights) {
    tainted(insight.title);
    tainted(insight.value);
    tainted(insight.detail);
  }
  for (RemoteHealth &remote : input.remoteHealth) {
    tainted(remote.hostName);
    tainted(remote.address);
    // Optional fields that are empty receive the taint alone, so missing values are covered too.
    for (std::optional<QString> *field :
         {&remote.osVersion, &remote.topCPUProcess, &remote.topMemoryProcess})
      *field = field->value_or(QString()) + taint;
    for (RemoteProcess &process : remote.topProcesses)
      tainted(process.command);
    tainted(remote.recommendation);
    tainted(remote.setupHint);
  }
  // The protected name is tainted by swapping the set member, because a set element cannot be
  // changed in place.
  input.protectedAppNames.insert(QStringLiteral("Zoom") + taint);
  input.protectedAppNames.remove(QStringLiteral("Zoom"));
  tainted(input.openAIModel);
  tainted(input.aiInsight);
  for (AIActionSuggestion &action : input.aiActions) {
    tainted(action.type);
    tainted(action.title);
  }
  // Trust records are copied out and re-keyed by their tainted action type, so the map keys and
  // the record fields carry the taint together.
  QMap<QString, AITrustRecord> trust;
  for (AITrustRecord record : input.aiTrustRecords) {
    tainted(record.actionType);
    trust.insert(record.actionType, record);
  }
  input.aiTrustRecords = trust;
  for (ActivityEvent &event : input.activityLog) {
    tainted(event.title);
    tainted(event.detail);
  }

  for (const bool redacted : {false, true}) {
    SCOPED_TRACE(redacted ? "redacted" : "full");
    // The untainted report sets the expected line count and the tab count for each line.
    const QStringList clean = buildPerformanceReport(sampleInput(), redacted).split(u'\n');
    const QString report = buildPerformanceReport(input, redacted);
    const QStringList lines = report.split(u'\n');
    ASSERT_EQ(lines.size(), clean.size()) << report.toStdString();
    for (qsizetype i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i].count(u'\t'), clean[i].count(u'\t')) << lines[i].toStdString();
    // These characters must not appear anywhere in the report.
    for (const QChar c : {QChar(u'\r'), QChar(0x1b), QChar(0x2028), QChar(0x85)})
      EXPECT_FALSE(report.contains(c)) << int(c.unicode());
    EXPECT_TRUE(report.contains(QStringLiteral(" FORGED 1")));
  }
}

TEST(ReportText, ShowsAtMost120Processes) {
  ReportInput input;
  // 130 processes with pids 1 to 130, all with identical figures.
  for (int pid = 1; pid <= 130; ++pid)
    input.snapshot.topProcesses.append(ProcessSample(pid, 1, 1, 1, "/bin/worker", ""));
  const QStringList lines = buildPerformanceReport(input, false).split('\n');
  // The row at heading + 120 is the 120th process, and the next line is the blank line that ends
  // the section, so pids 121 to 130 are left out.
  const qsizetype heading = lines.indexOf("PID\tCPU\tMemory\tProcess");
  ASSERT_GE(heading, 0);
  // A row shows CPU to one decimal, memory in whole MB, and only the last part of the command's
  // path.
  EXPECT_EQ(lines.at(heading + 120), "120\t1.0% CPU\t1 MB\tworker");
  EXPECT_EQ(lines.at(heading + 121), "");
}

TEST(ReportText, EventTimesUseTheLocaleWithSecondsAndNoZone) {
  struct Case {
    QLocale locale;
    const char *expected;
  };
  const Case cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), "3:06:40 PM"},
      {QLocale(QLocale::German, QLocale::Germany), "15:06:40"},
      {QLocale(QLocale::English, QLocale::UnitedKingdom), "15:06:40"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expected);
    // Only the format is under test: US English uses 12-hour time with PM, while German and
    // British English use 24-hour time, and all three include seconds.
    EXPECT_EQ(c.locale.toString(QTime(15, 6, 40), timeWithSecondsFormat(c.locale)), c.expected);
  }
}

// A clipboard whose setText reports failure, used to check that copyReport does not claim success.
class RefusingClipboard final : public Clipboard {
public:
  bool setText(const QString &) override { return false; }
  QString text() const override { return {}; }
};

TEST(CopyReport, BeforeTheFirstSampleNothingChanges) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  // With no snapshot there is no report, so copyReport must leave the clipboard, the last action
  // and the log unchanged.
  EXPECT_EQ(monitor.buildReport(false), std::nullopt);
  monitor.copyReport();
  EXPECT_EQ(doubles.clipboard->writes(), 0);
  EXPECT_EQ(monitor.lastAction(), "Monitoring started.");
  EXPECT_TRUE(monitor.activityLog().isEmpty());
}

TEST(CopyReport, PutsTheUnredactedReportOnTheClipboard) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  publish(monitor, sampleInput());
  monitor.copyReport();
  // The clipboard receives the full, unredacted fixture text.
  EXPECT_EQ(text(doubles.clipboard->text()), fixture("report_full.txt"));
  EXPECT_EQ(monitor.lastAction(), "Copied a performance report to the clipboard.");
  ASSERT_FALSE(monitor.activityLog().isEmpty());
  EXPECT_EQ(monitor.activityLog().first().title, "Action");
  // The success message is both the last action and the newest log entry.
  EXPECT_EQ(monitor.activityLog().first().detail, monitor.lastAction());
}

TEST(CopyReport, AClipboardThatRefusesIsNotReportedAsCopied) {
  MonitorDoubles doubles;
  MonitorServices services = doubles.services();
  services.clipboard = std::make_shared<RefusingClipboard>();
  SystemMonitor monitor(services);
  // A default snapshot is enough for a report to exist, so the refusal is the only thing under
  // test.
  monitor.assignSnapshot(SystemSnapshot{});
  monitor.copyReport();
  EXPECT_EQ(monitor.lastAction(), "Could not copy the performance report to the clipboard.");
  EXPECT_EQ(monitor.activityLog().first().detail, monitor.lastAction());
}

TEST(ShowMainWindow, ForwardsToTheActivatorTheShellInstalled) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  monitor.showMainWindow(); // nothing installed yet: nothing happens
  int raised = 0;
  // Once installed, the callback runs on each showMainWindow call; one call here raises the count
  // to 1.
  monitor.setMainWindowActivator([&raised] { ++raised; });
  monitor.showMainWindow();
  EXPECT_EQ(raised, 1);
}

} // namespace
