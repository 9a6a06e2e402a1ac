/*
 * Tests the free functions that rank counters, build session insight cards and average sustained
 * memory, then checks that SystemMonitor, built over MonitorDoubles services, gives the same
 * results from data assigned to it. Helpers build history points and remote health records, and
 * flatten cards and tally entries into strings, so a failed comparison prints the whole list
 * rather than one differing element. Each table-driven test runs its cases under SCOPED_TRACE, so
 * a failure names the case it came from.
 */
#include "monitor/counter_ranking.h"
#include "monitor/insights.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using Counts = QMap<QString, std::int64_t>;

// Each pair becomes one point with a fresh UUID; the date is incremented before use, so the points
// fall at 4, 8, 12 and so on.
QList<HistoryPoint> historyOf(const std::vector<std::pair<double, double>> &cpuAndMemory) {
  QList<HistoryPoint> history;
  double date = 0;
  for (const auto &[cpu, memory] : cpuAndMemory)
    history.append(HistoryPoint(newUuid(), date += 4, cpu, memory));
  return history;
}

// Both the id and the host name are set to hostName; every other field keeps its default.
RemoteHealth remote(const QString &hostName, bool online, std::optional<double> memoryPercent) {
  RemoteHealth health;
  health.id = hostName;
  health.hostName = hostName;
  health.online = online;
  health.memoryPercent = memoryPercent;
  return health;
}

// "title | value | detail" per card, so a failure shows the whole list.
std::vector<std::string> cards(const QList<SessionInsight> &insights) {
  std::vector<std::string> lines;
  for (const SessionInsight &insight : insights)
    lines.push_back((insight.title + " | " + insight.value + " | " + insight.detail).toStdString());
  return lines;
}

// One "name=count" string per entry, in the order the ranking returned.
std::vector<std::string> ranked(const QList<TallyEntry> &entries) {
  std::vector<std::string> lines;
  for (const TallyEntry &entry : entries)
    lines.push_back((entry.name + "=" + QString::number(entry.count)).toStdString());
  return lines;
}

TEST(CounterRanking, RanksByCountThenAsEachOrderSays) {
  EXPECT_TRUE(sortedCounts({}).isEmpty());
  EXPECT_TRUE(sortedCountsByValue({}).isEmpty());

  // "Apple" and "apple" are separate keys; the lower count of "Apple" puts it last under both
  // orderings.
  const Counts counts = {{"banana", 2}, {"Cherry", 2}, {"apple", 2}, {"Zed", 7}, {"Apple", 1}};
  // Names compare without regard to case, so "apple" comes before "Cherry"
  // although a capital sorts first by code point.
  EXPECT_EQ(ranked(sortedCounts(counts)),
            (std::vector<std::string>{"Zed=7", "apple=2", "banana=2", "Cherry=2", "Apple=1"}));
  // Equal counts keep the table's enumeration order; a QMap enumerates by
  // key, so the capitalised "Cherry" stays ahead of the small letters.
  EXPECT_EQ(ranked(sortedCountsByValue(counts)),
            (std::vector<std::string>{"Zed=7", "Cherry=2", "apple=2", "banana=2", "Apple=1"}));
}

// With no history the other three inputs are ignored, even though each would produce a card of its
// own.
TEST(SessionInsights, EmptyHistoryGivesOnlyTheStartingCard) {
  EXPECT_EQ(cards(sessionInsightsFrom({}, {{"Xcode", 3}}, {remote("studio", true, 50)},
                                      {{"studio: Xcode", 2}})),
            (std::vector<std::string>{"Session | Starting | Tarnwick is collecting enough "
                                      "samples to identify patterns."}));
}

// The first four fields are passed to sessionInsightsFrom in this order; expected holds the cards
// as cards() flattens them.
struct InsightCase {
  const char *name;
  QList<HistoryPoint> history;
  Counts topAppSamples;
  QList<RemoteHealth> remoteHealth;
  Counts remoteTopAppSamples;
  std::vector<std::string> expected;
};

TEST(SessionInsights, CardsFollowTheSessionData) {
  // Used as a memory figure to show that a not-a-number value is read as zero.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string peakCpu73 = "Peak CPU | 73% | Average 73% across this session.";
  const std::string peakMemory41 = "Peak Memory | 41% | Average 41% pressure across this session.";
  const QList<HistoryPoint> single = historyOf({{73.9, 41.5}});

  // In the second case the CPU values 10, 50.5, 30 and 29 give a peak of 50 and an average of
  // 119.5 / 4 = 29.875, shown as 29, so figures are truncated, not rounded; memory gives 99 and
  // 159.9 / 4 = 39.975, shown as 39. In the top-app case "arc" beats "Safari" on a tie at 5 only
  // because names compare without case, and 5 samples read as about 20s. Offline Macs are skipped
  // even at 99%, and "air" wins its tie with "pro" by coming first; 62.7 is shown as 62%.
  const std::vector<InsightCase> cases = {
      {"one point: peak and average agree, fractions cut off",
       single,
       {},
       {},
       {},
       {peakCpu73, peakMemory41}},
      {"peaks and averages over the whole history",
       historyOf({{10, 20}, {50.5, 20}, {30, 99.9}, {29, 20}}),
       {},
       {},
       {},
       {"Peak CPU | 50% | Average 29% across this session.",
        "Peak Memory | 99% | Average 39% pressure across this session."}},
      {"recurring top app, ties broken by name",
       single,
       {{"Safari", 5}, {"arc", 5}, {"Xcode", 2}},
       {},
       {},
       {peakCpu73, peakMemory41,
        "Recurring Top App | arc | Led App Impact for about 20s of "
        "sampled time."}},
      {"every remote Mac offline",
       single,
       {},
       {remote("studio", false, 90)},
       {},
       {peakCpu73, peakMemory41}},
      {"busiest online Mac, the earliest on a tie",
       single,
       {},
       {remote("mini", true, 40), remote("studio", false, 99), remote("air", true, 62.7),
        remote("pro", true, 62.7)},
       {},
       {peakCpu73, peakMemory41,
        "Remote Watch | air | Highest scanned remote memory pressure: 62%."}},
      {"online Mac without a memory figure",
       single,
       {},
       {remote("mini", true, std::nullopt)},
       {},
       {peakCpu73, peakMemory41,
        "Remote Watch | mini | Highest scanned remote memory pressure: 0%."}},
      {"a figure that is not a number counts as none",
       single,
       {},
       {remote("odd", true, nan), remote("mini", true, 0)},
       {},
       {peakCpu73, peakMemory41,
        "Remote Watch | odd | Highest scanned remote memory pressure: 0%."}},
      {"remote repeater led once",
       single,
       {},
       {},
       {{"studio: Xcode", 1}},
       {peakCpu73, peakMemory41, "Remote Repeater | studio: Xcode | Led a remote scan 1 time."}},
      {"remote repeater led twice",
       single,
       {},
       {},
       {{"studio: Xcode", 2}, {"mini: Safari", 1}},
       {peakCpu73, peakMemory41, "Remote Repeater | studio: Xcode | Led a remote scan 2 times."}},
  };
  for (const InsightCase &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cards(sessionInsightsFrom(c.history, c.topAppSamples, c.remoteHealth,
                                        c.remoteTopAppSamples)),
              c.expected);
  }
}

// Average CPU is (40 + 80) / 2 = 60 and average memory (60 + 70) / 2 = 65; the 9 Xcode samples
// read as about 36s, the same 4 seconds per sample as in the free-function cases.
TEST(SessionInsights, TheStoreShowsEveryCardInOrder) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  monitor.assignHistory(historyOf({{40, 60}, {80, 70}}));
  monitor.assignTopAppSamples({{"Xcode", 9}});
  monitor.assignRemoteHealth({remote("studio", true, 88)});
  monitor.assignRemoteTopAppSamples({{"studio: Docker", 3}});

  const QList<SessionInsight> insights = monitor.buildSessionInsights();
  EXPECT_EQ(cards(insights),
            (std::vector<std::string>{
                "Peak CPU | 80% | Average 60% across this session.",
                "Peak Memory | 70% | Average 65% pressure across this session.",
                "Recurring Top App | Xcode | Led App Impact for about 36s of sampled time.",
                "Remote Watch | studio | Highest scanned remote memory pressure: 88%.",
                "Remote Repeater | studio: Docker | Led a remote scan 3 times."}));
  // Ids are made anew on every build, so a card's id cannot be used to match it across two calls.
  EXPECT_NE(monitor.buildSessionInsights().first().id, insights.first().id);
}

// Below 15 points the average is 0; from 15 on, only the last 30 count. For 20 points at 60
// followed by 20 at 90, the last 30 are 10 × 60 + 20 × 90 = 2400, and 2400 / 30 = 80.
TEST(SustainedMemoryAverage, NeedsFifteenPointsAndAveragesTheLastThirty) {
  // count points, each with CPU 0 and the same memory figure.
  const auto flat = [](int count, double memory) {
    return historyOf(std::vector<std::pair<double, double>>(std::size_t(count), {0, memory}));
  };
  const std::vector<std::pair<QList<HistoryPoint>, double>> cases = {
      {{}, 0},
      {flat(14, 95), 0},
      {flat(15, 95), 95},
      {flat(10, 0) + flat(30, 84), 84},
      {flat(20, 60) + flat(20, 90), 80},
  };
  for (const auto &[history, expected] : cases) {
    SCOPED_TRACE(history.size());
    EXPECT_DOUBLE_EQ(sustainedMemoryAverageOf(history), expected);
  }

  // The ten leading zeros fall outside the last 30, so the store must report the 84 the free
  // function gives.
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  monitor.assignHistory(flat(10, 0) + flat(30, 84));
  EXPECT_DOUBLE_EQ(monitor.sustainedMemoryAverage(), 84);
}

} // namespace
