/*
 * Tests the recommendation rules. makeRecommendations turns a process list, free memory, memory
 * pressure and CPU load into ordered Recommendation items, and recommendationsWithSustainedLoad
 * puts warnings drawn from averaged history in front of such a base list. Table cases each pass
 * one input through a function and compare a one-line-per-item summary, so a failure prints the
 * whole list. Small builders make process samples, evenly spaced history, placeholder base items
 * and a snapshot with a chosen leading pid; the last test checks that
 * SystemMonitor::buildRecommendations feeds its own history and snapshot into the same logic.
 */
#include "monitor/monitor_doubles.h"
#include "monitor/recommendations.h"
#include "monitor/system_monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Severity = Recommendation::Severity;

// Only the pid, CPU, resident memory in MB and command vary; the third field is always zero and
// the last one empty.
ProcessSample process(std::int64_t pid, const QString &command, double rssMB, double cpu = 0) {
  return ProcessSample(pid, cpu, 0, rssMB, command, QString());
}

// Makes count identical processes with consecutive pids; for example, copies(8, 20, ...) yields
// pids 20 to 27.
QList<ProcessSample> copies(int count, std::int64_t firstPid, const QString &command,
                            double rssMB) {
  QList<ProcessSample> processes;
  for (int i = 0; i < count; ++i)
    processes.append(process(firstPid + i, command, rssMB));
  return processes;
}

// "Severity: title @pid" per item, so a failure shows the whole list.
std::vector<std::string> summary(const QList<Recommendation> &items) {
  std::vector<std::string> lines;
  for (const Recommendation &item : items) {
    // Items without a related process print "-" where a pid would go.
    const QString pid = item.relatedPID ? QString::number(*item.relatedPID) : QStringLiteral("-");
    lines.push_back((rawValue(item.severity) + ": " + item.title + " @" + pid).toStdString());
  }
  return lines;
}

// A full helper path, so the browser rule has to find its term inside a long command rather than
// match a bare name.
const QString chromeHelper =
    "/Applications/Google Chrome.app/Contents/Frameworks/Google Chrome Helper";

// One table row: the process list, the pressure and CPU percentages passed in, and the summary
// lines expected back.
struct BaseCase {
  const char *name;
  QList<ProcessSample> processes;
  double pressure;
  double cpu;
  std::vector<std::string> expected;
};

TEST(MakeRecommendations, RulesFireAtTheirThresholdsInRuleOrder) {
  const QList<ProcessSample> quiet = {process(1, "/usr/bin/quiet", 100, 1),
                                      process(2, "/usr/bin/busy", 50, 30)};
  // Built so that every rule fires: a 3072 MB process at 90% CPU, two 1024 MB processes matching
  // the container rule, and eight small browser helpers.
  QList<ProcessSample> everything = {
      process(10, "/Applications/Xcode.app/Contents/MacOS/Xcode", 3072, 90),
      process(11, "com.docker.backend", 1024), process(12, "Docker Desktop", 1024)};
  everything += copies(8, 20, chromeHelper, 50);

  // The paired rows trace these edges. Pressure 72 and CPU 65 give Caution, 85 gives Urgent, and
  // 71.9 or 64.9 give nothing. A process of 2048 MB is flagged but 1999.9 is not, and it turns
  // Urgent once pressure reaches 75. A browser group is flagged at 8 helpers or at 6×300+700 =
  // 2500 MB, not at 2499, and is Urgent at 4000. Container processes need 600+1000 = 1600 MB, not
  // 1499. Only one browser item is given even when two browsers qualify.
  const std::vector<BaseCase> cases = {
      {"nothing to say", quiet, 50, 20, {"Info: This Mac looks healthy @-"}},
      {"no processes under load",
       {},
       90,
       90,
       {"Urgent: Memory pressure is high @-", "Urgent: CPU load is very high @-"}},
      {"pressure at 72", quiet, 72, 0, {"Caution: Memory pressure is rising @1"}},
      {"pressure just under 72", quiet, 71.9, 0, {"Info: This Mac looks healthy @-"}},
      {"pressure at 85", quiet, 85, 0, {"Urgent: Memory pressure is high @1"}},
      {"CPU at 65", quiet, 0, 65, {"Caution: CPU is busy @2"}},
      {"CPU just under 65", quiet, 0, 64.9, {"Info: This Mac looks healthy @-"}},
      {"CPU at 85", quiet, 0, 85, {"Urgent: CPU load is very high @2"}},
      {"2 GB process under moderate pressure",
       {process(5, "/Applications/Xcode.app/Contents/MacOS/Xcode", 2048)},
       74,
       0,
       {"Caution: Memory pressure is rising @5", "Caution: Xcode is using 2.0 GB @5"}},
      {"2 GB process under pressure 75",
       {process(5, "Xcode", 2048)},
       75,
       0,
       {"Caution: Memory pressure is rising @5", "Urgent: Xcode is using 2.0 GB @5"}},
      {"just under 2000 MB",
       {process(5, "Xcode", 1999.9)},
       0,
       0,
       {"Info: This Mac looks healthy @-"}},
      {"eight small Chrome helpers",
       copies(8, 30, chromeHelper, 10),
       0,
       0,
       {"Caution: Chrome has 8 helper processes @30"}},
      {"seven Chrome helpers holding 2500 MB",
       copies(6, 30, chromeHelper, 300) + QList{process(36, chromeHelper, 700)},
       0,
       0,
       {"Caution: Chrome has 7 helper processes @36"}},
      {"seven Chrome helpers holding 2499 MB",
       copies(6, 30, chromeHelper, 300) + QList{process(36, chromeHelper, 699)},
       0,
       0,
       {"Info: This Mac looks healthy @-"}},
      {"Chrome helpers holding 4000 MB",
       copies(4, 30, chromeHelper, 1000),
       0,
       0,
       {"Urgent: Chrome has 4 helper processes @30"}},
      {"Chrome and Safari both qualify",
       copies(8, 40, "Safari Networking", 10) + copies(8, 30, "Google Chrome", 10),
       0,
       0,
       {"Caution: Chrome has 8 helper processes @30"}},
      // The browser terms are plain substrings: "search" contains "arc".
      {"any name containing arc",
       copies(8, 50, "/usr/libexec/searchd", 5),
       0,
       0,
       {"Caution: Arc has 8 helper processes @50"}},
      {"two Docker processes holding 1600 MB",
       {process(60, "com.docker.backend", 600), process(61, "Docker Desktop", 1000)},
       0,
       0,
       {"Caution: Docker is holding 1.6 GB @61"}},
      {"Docker processes holding 1499 MB",
       {process(60, "com.docker.backend", 1000), process(61, "Docker Desktop", 499)},
       0,
       0,
       {"Info: This Mac looks healthy @-"}},
      // A member is counted under its group, and a group keeps the name it
      // was first seen under: the gathered order is group by group, and a
      // spelling that is canonically the same joins the first one's group.
      {"tie across interleaved groups goes to the earlier group",
       {process(70, "/opt/chrome-a", 100), process(71, "/opt/chrome-b", 1300),
        process(72, "/opt/chrome-a", 1300)},
       0,
       0,
       {"Caution: Chrome has 3 helper processes @72"}},
      {"a decomposed spelling seen first decides",
       {process(80, QString::fromUtf8("/opt/arc\u0327x"), 1300),
        process(81, QString::fromUtf8("/opt/ar\u00e7x"), 1300)},
       0,
       0,
       {"Caution: Arc has 2 helper processes @80"}},
      {"a composed spelling seen first decides",
       {process(81, QString::fromUtf8("/opt/ar\u00e7x"), 1300),
        process(80, QString::fromUtf8("/opt/arc\u0327x"), 1300)},
       0,
       0,
       {"Info: This Mac looks healthy @-"}},
      {"names are lower-cased first",
       {process(90, "/usr/bin/DOCKERD", 1600)},
       0,
       0,
       {"Caution: Docker is holding 1.6 GB @90"}},
      {"every rule at once",
       everything,
       90,
       90,
       {"Urgent: Memory pressure is high @10", "Urgent: CPU load is very high @10",
        "Urgent: Xcode is using 3.0 GB @10", "Caution: Chrome has 8 helper processes @20",
        "Caution: Docker is holding 2.0 GB @11"}},
  };
  // SCOPED_TRACE puts the row's name into any failure, so one loop can cover every row without
  // hiding which one failed.
  for (const BaseCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Free memory is fixed at 4.0 GB for every row. Expected lists follow rule order: pressure,
    // CPU, large process, browser group, then container group. Pressure items point at the
    // largest-memory process and CPU items at the busiest one.
    EXPECT_EQ(summary(makeRecommendations(c.processes, 4.0, c.pressure, c.cpu)), c.expected);
  }
}

TEST(MakeRecommendations, DetailsCarryTheFiguresAndNames) {
  // 3.46 GB free is shown rounded to 3.5. Pressure 80 gives the rising item and CPU 90 gives the
  // CPU item, which names the process by the last part of its path. At 500 MB no large-process
  // item fires, so there are exactly two items.
  const QList<Recommendation> rising = makeRecommendations(
      {process(1, "/Applications/Xcode.app/Contents/MacOS/Xcode", 500, 95)}, 3.46, 80, 90);
  ASSERT_EQ(rising.size(), 2);
  EXPECT_EQ(rising[0].detail,
            "You have 3.5 GB free or reclaimable. Keep an eye on the top memory apps.");
  EXPECT_EQ(rising[1].detail, "Xcode is currently the top CPU user. If the Mac feels hot or "
                              "laggy, quit or restart that app.");

  // With no processes the CPU item falls back to the words "A process".
  const QList<Recommendation> nobody = makeRecommendations({}, 0, 0, 85);
  ASSERT_EQ(nobody.size(), 1);
  EXPECT_EQ(nobody[0].detail, "A process is currently the top CPU user. If the Mac feels hot or "
                              "laggy, quit or restart that app.");
}

TEST(MakeRecommendations, RelatedProcessIsTheLargestMemberAndTheEarliestOnATie) {
  // With equal sizes the earliest pid, 30, is related; raising the sixth helper, pid 35, to 300 MB
  // makes it the largest.
  QList<ProcessSample> helpers = copies(8, 30, chromeHelper, 10);
  EXPECT_EQ(makeRecommendations(helpers, 0, 0, 0).first().relatedPID, 30);
  helpers[5].rssMB = 300;
  EXPECT_EQ(makeRecommendations(helpers, 0, 0, 0).first().relatedPID, 35);
}

TEST(MakeRecommendations, EveryItemIsANewValue) {
  // Two calls on identical input must not share an id, so each item gets a fresh identifier.
  const QList<Recommendation> first = makeRecommendations({}, 0, 0, 0);
  const QList<Recommendation> second = makeRecommendations({}, 0, 0, 0);
  EXPECT_NE(first.first().id, second.first().id);
}

// Dates start at 4 and rise by 4 per point, so the pairs become points in the order given.
QList<HistoryPoint> historyOf(const std::vector<std::pair<double, double>> &cpuAndMemory) {
  QList<HistoryPoint> history;
  double date = 0;
  for (const auto &[cpu, memory] : cpuAndMemory)
    history.append(HistoryPoint(newUuid(), date += 4, cpu, memory));
  return history;
}

// Makes count identical points; for example, flatHistory(10, 70, 78) gives ten points of CPU 70
// and memory 78.
QList<HistoryPoint> flatHistory(int count, double cpu, double memory) {
  return historyOf(std::vector<std::pair<double, double>>(std::size_t(count), {cpu, memory}));
}

// One Info item per title, in order and with duplicates kept, none tied to a process.
QList<Recommendation> baseOf(const QStringList &titles) {
  QList<Recommendation> base;
  for (const QString &title : titles)
    base.append(Recommendation(title, "detail", Severity::info, std::nullopt));
  return base;
}

// The first, larger app group carries the given top pid, so each test controls whether the leading
// group has a top process; the second group's pid 77 appears in no expectation.
SystemSnapshot snapshotLedBy(std::optional<std::int64_t> topPID) {
  SystemSnapshot snapshot;
  snapshot.appImpacts = {AppImpact("Xcode", 1, 50, 900, topPID, 0),
                         AppImpact("Safari", 1, 10, 300, 77, 0)};
  return snapshot;
}

// One row: the history fed in and the summary expected; the base list and the snapshot are shared
// by every row.
struct SustainedCase {
  const char *name;
  QList<HistoryPoint> history;
  std::vector<std::string> expected;
};

TEST(SustainedRecommendations, PutSustainedLoadInFrontOfTheBase) {
  const QList<Recommendation> base = baseOf({"One", "Two", "Three", "Four"});
  // Five points at 100 and then fifteen at 60: the newest 15 average 60, below both caution edges,
  // so the old spike is ignored.
  QList<HistoryPoint> spikeThenCalm = flatHistory(5, 100, 100) + flatHistory(15, 60, 60);
  // Five points at zero and then fifteen at 80: the newest 15 average 80, which is over the
  // caution edges of CPU 70 and memory 78 but under the urgent ones.
  QList<HistoryPoint> calmThenLoad = flatHistory(5, 0, 0) + flatHistory(15, 80, 80);

  // The edges read from the rows are CPU 70 and memory 78 for Caution, and 85 and 88 for Urgent;
  // 69.9 and 77.9 give nothing. The 12-point row averages memory (80+100+10×90)/12 = 90 and CPU
  // (60+84+10×72)/12 = 72. The memory item comes before the CPU item, and the result holds at most
  // five items, so each sustained item pushes the last base item off the end.
  const std::vector<SustainedCase> cases = {
      {"calm",
       flatHistory(15, 69.9, 77.9),
       {"Info: One @-", "Info: Two @-", "Info: Three @-", "Info: Four @-"}},
      {"averages at the caution edges",
       flatHistory(10, 70, 78),
       {"Caution: Memory pressure has stayed elevated @42",
        "Caution: CPU has stayed high for about a minute @42", "Info: One @-", "Info: Two @-",
        "Info: Three @-"}},
      {"averages at the urgent edges",
       flatHistory(10, 85, 88),
       {"Urgent: Memory pressure has stayed elevated @42",
        "Urgent: CPU has stayed high for about a minute @42", "Info: One @-", "Info: Two @-",
        "Info: Three @-"}},
      {"memory average 90 and CPU average 72 over 12 points",
       historyOf({{60, 80},
                  {84, 100},
                  {72, 90},
                  {72, 90},
                  {72, 90},
                  {72, 90},
                  {72, 90},
                  {72, 90},
                  {72, 90},
                  {72, 90},
                  {72, 90},
                  {72, 90}}),
       {"Urgent: Memory pressure has stayed elevated @42",
        "Caution: CPU has stayed high for about a minute @42", "Info: One @-", "Info: Two @-",
        "Info: Three @-"}},
      {"only CPU",
       flatHistory(10, 75, 10),
       {"Caution: CPU has stayed high for about a minute @42", "Info: One @-", "Info: Two @-",
        "Info: Three @-", "Info: Four @-"}},
      // Only the newest 15 points count.
      {"an old spike has passed",
       spikeThenCalm,
       {"Info: One @-", "Info: Two @-", "Info: Three @-", "Info: Four @-"}},
      {"recent load after a calm start",
       calmThenLoad,
       {"Caution: Memory pressure has stayed elevated @42",
        "Caution: CPU has stayed high for about a minute @42", "Info: One @-", "Info: Two @-",
        "Info: Three @-"}},
  };
  for (const SustainedCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Every sustained item points at 42, the top pid of the snapshot's leading app group.
    EXPECT_EQ(summary(recommendationsWithSustainedLoad(base, c.history, snapshotLedBy(42))),
              c.expected);
  }
}

TEST(SustainedRecommendations, FewerThanTenPointsGiveTheBaseUnchanged) {
  // Six base items, one of them repeated, come back untouched, so neither de-duplication nor the
  // five-item cut applies when the history is too short.
  const QList<Recommendation> base = baseOf({"One", "One", "Two", "Three", "Four", "Five"});
  // Nine points, even at 100%, fall below the ten that are needed.
  EXPECT_EQ(recommendationsWithSustainedLoad(base, flatHistory(9, 100, 100), snapshotLedBy(42)),
            base);
  EXPECT_EQ(recommendationsWithSustainedLoad(base, {}, std::nullopt), base);
}

TEST(SustainedRecommendations, RepeatedTitlesAreDroppedBeforeTheCut) {
  // The base already holds the sustained CPU title and a second "One". Both are removed before the
  // cut to five, so "Four" survives; without that removal the cut would keep the new item, One,
  // the old CPU item, One and Two.
  const QList<Recommendation> base =
      baseOf({"One", "CPU has stayed high for about a minute", "One", "Two", "Three", "Four"});
  EXPECT_EQ(
      summary(recommendationsWithSustainedLoad(base, flatHistory(10, 75, 0), snapshotLedBy(42))),
      (std::vector<std::string>{"Caution: CPU has stayed high for about a minute @42",
                                "Info: One @-", "Info: Two @-", "Info: Three @-",
                                "Info: Four @-"}));
}

TEST(SustainedRecommendations, RelatedProcessNeedsALeadingGroupWithATopProcess) {
  // Only CPU is loaded, so exactly one sustained item leads the result, and its related pid is the
  // one checked.
  const QList<HistoryPoint> loaded = flatHistory(10, 90, 0);
  // The pid comes through only when the snapshot's leading group has a top process; a group
  // without one, a snapshot with no groups, or no snapshot at all gives no related process.
  const std::vector<std::pair<std::optional<SystemSnapshot>, std::optional<std::int64_t>>> cases = {
      {snapshotLedBy(42), 42},
      {snapshotLedBy(std::nullopt), std::nullopt},
      {SystemSnapshot(), std::nullopt},
      {std::nullopt, std::nullopt}};
  for (const auto &[snapshot, expected] : cases)
    EXPECT_EQ(recommendationsWithSustainedLoad({}, loaded, snapshot).first().relatedPID, expected);
}

TEST(SustainedRecommendations, TheStoreUsesItsHistoryAndSnapshot) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  // Twelve points of memory 95 pass the urgent memory edge while CPU 20 stays calm, so one Urgent
  // item comes before the single base item.
  monitor.assignHistory(flatHistory(12, 20, 95));
  monitor.assignSnapshot(snapshotLedBy(42));

  EXPECT_EQ(summary(monitor.buildRecommendations(baseOf({"One"}))),
            (std::vector<std::string>{"Urgent: Memory pressure has stayed elevated @42",
                                      "Info: One @-"}));
}

} // namespace
