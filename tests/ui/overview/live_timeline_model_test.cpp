/*
 * Tests how the live timeline is derived. timelineSessionPoints picks the current session out of
 * the history around a given time. deriveTimeline turns that session, the snapshot and the
 * activity log into series values, peaks, averages, span, elapsed seconds and event marker
 * fractions, and falls back to the snapshot when the session is empty. The text helpers then word
 * those figures.
 */
#include <gtest/gtest.h>

#include <limits>

#include "model/local_records.h"
#include "ui/kit/theme.h"
#include "ui/overview/live_timeline_model.h"

namespace {

constexpr double kNow = 800000000.0;

SystemSnapshot snapshotAt(double sampledAt, double cpu = 30, double pressure = 55) {
  SystemSnapshot snapshot;
  snapshot.sampledAt = sampledAt;
  snapshot.cpuPercent = cpu;
  snapshot.memory.pressure = pressure;
  return snapshot;
}

// Points given as seconds relative to kNow; cpu and memory derive from the offset.
QList<HistoryPoint> pointsAt(std::initializer_list<double> offsets) {
  QList<HistoryPoint> points;
  for (double offset : offsets)
    points.append(HistoryPoint(QUuid::createUuid(), kNow + offset, 50 + offset / 100, 60));
  return points;
}

QList<ActivityEvent> eventsAt(std::initializer_list<double> offsets) {
  QList<ActivityEvent> events;
  for (double offset : offsets)
    events.append(ActivityEvent(QUuid::createUuid(), kNow + offset, "Action", "done"));
  return events;
}

// Offsets of the chosen session from kNow, so expectations can be written as small numbers.
QList<double> sessionOffsets(const QList<HistoryPoint> &history) {
  QList<double> offsets;
  for (const HistoryPoint &point : timelineSessionPoints(history, kNow))
    offsets.append(point.date - kNow);
  return offsets;
}

TEST(TimelineSession, WindowAndGapsChooseTheSession) {
  struct Case {
    const char *name;
    QList<HistoryPoint> history;
    QList<double> expected;
  };
  // The window runs from 600 seconds before to 5 seconds after the given time, both ends included;
  // a gap above 12 seconds starts a new session, and only the points after the latest such gap are
  // kept.
  const Case cases[] = {
      {"window start is inclusive", pointsAt({-600.001, -600}), {-600}},
      {"window end is inclusive", pointsAt({5, 5.001}), {5}},
      {"exactly 12 s is no gap", pointsAt({-20, -16, -4, 0}), {-20, -16, -4, 0}},
      {"12.5 s starts a new session", pointsAt({-24.5, -20.5, -8, -4, 0}), {-8, -4, 0}},
      {"the later of two gaps wins", pointsAt({-100, -96, -60, -56, -20, -16}), {-20, -16}},
      {"out-of-order history is sorted", pointsAt({-4, -12, 0, -8}), {-12, -8, -4, 0}},
      {"nothing inside the window", pointsAt({-900, 60}), {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sessionOffsets(c.history), c.expected);
  }
}

TEST(TimelineSession, EqualDatesKeepHistoryOrder) {
  QList<HistoryPoint> history = pointsAt({-4, -4, 0});
  history[0].cpu = 11;
  history[1].cpu = 22;
  const QList<HistoryPoint> session = timelineSessionPoints(history, kNow);
  ASSERT_EQ(session.size(), 3);
  EXPECT_EQ(session[0].cpu, 11);
  EXPECT_EQ(session[1].cpu, 22);
}

TEST(TimelineModelTest, WithoutSessionEverythingReadsTheSnapshot) {
  const TimelineModel model =
      deriveTimeline(snapshotAt(kNow, 42.5, 61.4), pointsAt({-700}), eventsAt({0, -1, 1}));
  EXPECT_EQ(model.elapsedSeconds, 0);
  EXPECT_FALSE(model.firstDate.has_value());
  EXPECT_DOUBLE_EQ(model.peakCPU, 42.5);
  EXPECT_DOUBLE_EQ(model.averageCPU, 42.5);
  EXPECT_DOUBLE_EQ(model.peakMemory, 61.4);
  EXPECT_DOUBLE_EQ(model.averageMemory, 61.4);
  EXPECT_TRUE(model.cpuValues.isEmpty());
  // Only an event stamped exactly at the snapshot can be marked.
  EXPECT_EQ(model.eventFractions, (QList<double>{0}));
  const auto series = timelineSeries(model);
  ASSERT_EQ(series.size(), 2);
  EXPECT_TRUE(series[0].values.isEmpty());
  EXPECT_EQ(timelineTimeText(model.firstDate), "Now");
}

TEST(TimelineModelTest, StatisticsCoverTheSessionOnly) {
  QList<HistoryPoint> history = pointsAt({-40, -25, -8, -4, 0});
  const double cpu[] = {99, 99, 10, 20, 30};
  const double memory[] = {99, 99, 40, 70, 55};
  for (int i = 0; i < 5; ++i) {
    history[i].cpu = cpu[i];
    history[i].memory = memory[i];
  }
  // The -40 and -25 points are separated by gaps of 15 and 17 seconds, so only the last three form
  // the session and the 99s are left out; the span is 8, and -8 to the snapshot at +2.9 is 10.9,
  // truncated to 10.
  const TimelineModel model = deriveTimeline(snapshotAt(kNow + 2.9), history, {});
  EXPECT_EQ(model.cpuValues, (QList<double>{10, 20, 30}));
  EXPECT_EQ(model.memoryValues, (QList<double>{40, 70, 55}));
  EXPECT_DOUBLE_EQ(model.peakCPU, 30);
  EXPECT_DOUBLE_EQ(model.peakMemory, 70);
  EXPECT_DOUBLE_EQ(model.averageCPU, 20);
  EXPECT_DOUBLE_EQ(model.averageMemory, 55);
  EXPECT_DOUBLE_EQ(model.span, 8);
  // Counted to the snapshot, not to the last point, and truncated.
  EXPECT_EQ(model.elapsedSeconds, 10);

  const auto series = timelineSeries(model);
  EXPECT_EQ(series[0].id, "Memory");
  EXPECT_TRUE(series[0].fillsArea);
  EXPECT_EQ(series[0].color, SystemStyle::orange());
  EXPECT_EQ(series[1].id, "CPU");
  EXPECT_FALSE(series[1].fillsArea);
  EXPECT_EQ(series[1].color, TarnTheme::accent());
}

TEST(TimelineModelTest, ElapsedSecondsAreTruncatedAndNeverNegative) {
  // 597.6 seconds truncates to 597; a lone point 4 seconds after the snapshot gives 0 rather than
  // -4.
  EXPECT_EQ(deriveTimeline(snapshotAt(kNow), pointsAt({-597.6}), {}).elapsedSeconds, 597);
  EXPECT_EQ(deriveTimeline(snapshotAt(kNow), pointsAt({4}), {}).elapsedSeconds, 0);
}

TEST(TimelineModelTest, MarkersCoverTheNewestEightEventsInsideTheSession) {
  struct Case {
    const char *name;
    QList<HistoryPoint> history;
    QList<ActivityEvent> log; // newest first
    QList<double> expected;
  };
  // Each marker is the event's offset from the first session point over the span: with points
  // -40..0, events at 0, -10 and -40 give 1, 0.75 and 0 while -50 is dropped. An event after the
  // last point is dropped too, a lone point counts as a one-second span, and eight events after
  // the session take all eight places, so -20 is never marked.
  const Case cases[] = {
      {"inside, newest first",
       pointsAt({-40, -30, -20, -10, 0}),
       eventsAt({0, -10, -40, -50}),
       {1, 0.75, 0}},
      {"after the last point", pointsAt({-8, -4}), eventsAt({-1, -6}), {0.5}},
      {"single point: span of one second", pointsAt({-3}), eventsAt({-3, -2.5}), {0}},
      {"only the eight newest count",
       pointsAt({-40, -30, -20, -10, 0}),
       eventsAt({5, 5, 5, 5, 5, 5, 5, 5, -20}),
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(deriveTimeline(snapshotAt(kNow), c.history, c.log).eventFractions, c.expected);
  }
}

TEST(TimelineTexts, RoundingAndWording) {
  // Percents round to the nearest whole, 42.5 giving 43 and 42.4 giving 42, while the warn figure
  // truncates, so 82.9 still reads 82.
  EXPECT_EQ(timelinePercentText(42.5), "43%");
  EXPECT_EQ(timelinePercentText(42.4), "42%");
  EXPECT_EQ(timelineAveragesText(12.5, 60.49), "Avg 13% / 60%");
  EXPECT_EQ(timelineWarnText(82), "Warn 82%");
  EXPECT_EQ(timelineWarnText(82.9), "Warn 82%");
  EXPECT_EQ(timelineCaption(597),
            QString::fromUtf8("Current session · last 597 seconds · updates every 4 seconds"));
  EXPECT_EQ(timelineTimeText(std::nullopt), "Now");
  // A time of day only, never a date.
  EXPECT_TRUE(timelineTimeText(kNow).contains(':'));
  EXPECT_FALSE(timelineTimeText(kNow).contains('/'));
}

} // namespace
