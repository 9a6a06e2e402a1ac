/*
 * Turns the monitor's snapshot, history and activity log into the plain values the live timeline
 * card shows. timelineSessionPoints picks the current session out of the history, and
 * deriveTimeline builds a TimelineModel from it: the per-series values, averages, peaks, the span
 * used to place events and the events' positions along it. timelineSeries and the text helpers
 * only package or format that model or single numbers. Nothing here keeps state, so every pass
 * recomputes everything from its inputs.
 */
#include "ui/overview/live_timeline_model.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>

#include "model/local_records.h"
#include "model/values.h"
#include "sampling/stable_merge_sort.h"
#include "ui/kit/theme.h"
#include "ui/kit/time_text.h"

QList<HistoryPoint> timelineSessionPoints(const QList<HistoryPoint> &history, double sampledAt) {
  // With sampledAt 1000 the window keeps dates 400 through 1005; the 5-second lead also keeps
  // points stamped slightly after the snapshot.
  const double windowStart = sampledAt - kTimelineWindowSeconds;
  const double windowEnd = sampledAt + kTimelineLeadSeconds;
  QList<HistoryPoint> kept;
  for (const HistoryPoint &point : history) {
    if (point.date >= windowStart && point.date <= windowEnd) kept.append(point);
  }
  // Sorting happens after filtering so that the gap scan below compares points that are neighbours
  // in time; the stable sort keeps equal-dated points in their history order.
  stableMergeSort(kept,
                  [](const HistoryPoint &a, const HistoryPoint &b) { return a.date < b.date; });

  // cut ends as the index of the latest point that follows a gap of more than 12 seconds, so only
  // the run after the last break survives. Dates 10, 14, 30, 34 give gaps 4, 16, 4, so cut is 2
  // and the session is 30, 34. Zero or one point, or no such gap, leaves cut at 0 and nothing is
  // removed.
  qsizetype cut = 0;
  for (qsizetype i = 1; i < kept.size(); ++i) {
    if (kept[i].date - kept[i - 1].date > kTimelineGapSeconds) cut = i;
  }
  if (cut > 0) kept.remove(0, cut);
  return kept;
}

TimelineModel deriveTimeline(const SystemSnapshot &snapshot, const QList<HistoryPoint> &history,
                             const QList<ActivityEvent> &activityLog) {
  TimelineModel model;
  const QList<HistoryPoint> session = timelineSessionPoints(history, snapshot.sampledAt);
  model.cpuNow = snapshot.cpuPercent;
  model.memoryNow = snapshot.memory.pressure;

  // Without session points the value lists stay empty, first and last both become the snapshot
  // time, averages and peaks fall back to the current readings, and firstDate and lastDate stay
  // unset.
  if (session.isEmpty()) {
    model.first = model.last = snapshot.sampledAt;
    model.averageCPU = model.peakCPU = snapshot.cpuPercent;
    model.averageMemory = model.peakMemory = snapshot.memory.pressure;
  } else {
    model.firstDate = model.first = session.first().date;
    model.lastDate = model.last = session.last().date;
    double cpuSum = 0;
    double memorySum = 0;
    // Peaks start from the first point rather than from zero, so each peak is always one of the
    // session's own values.
    model.peakCPU = session.first().cpu;
    model.peakMemory = session.first().memory;
    model.cpuValues.reserve(session.size());
    model.memoryValues.reserve(session.size());
    for (const HistoryPoint &point : session) {
      model.cpuValues.append(point.cpu);
      model.memoryValues.append(point.memory);
      cpuSum += point.cpu;
      memorySum += point.memory;
      model.peakCPU = std::max(model.peakCPU, point.cpu);
      model.peakMemory = std::max(model.peakMemory, point.memory);
    }
    // count is at least 1 here, because an empty session took the other branch.
    const auto count = static_cast<double>(session.size());
    model.averageCPU = cpuSum / count;
    model.averageMemory = memorySum / count;
  }

  const double difference = model.last - model.first;
  // span never drops below 1, so the event fractions never divide by zero; a session 0.4 s long,
  // or one with a single point, uses span 1.
  model.span = difference <= 1 ? 1 : difference;
  // Counted from the session start to the snapshot, truncated and clamped at 0: first 403.7 and
  // sampledAt 1000.2 give 596.5, shown as 596.
  model.elapsedSeconds =
      std::max<std::int64_t>(0, truncateToInt64(snapshot.sampledAt - model.first));

  // Only the log's first eight entries are examined, in log order, and only those dated within
  // [first, last] yield a fraction between 0 and 1; with first 400 and last 1000 an event at 700
  // sits at 0.5. Entries outside are dropped, so fewer than eight marks can appear.
  const qsizetype newest = std::min(kTimelineMarkedEvents, activityLog.size());
  for (qsizetype i = 0; i < newest; ++i) {
    const double date = activityLog[i].date;
    if (date >= model.first && date <= model.last)
      model.eventFractions.append((date - model.first) / model.span);
  }
  return model;
}

QList<StableGraphSeries> timelineSeries(const TimelineModel &model) {
  // Memory is listed before CPU and is the only series with its flag set.
  return {
      {QStringLiteral("Memory"), SystemStyle::orange(), model.memoryValues, true},
      {QStringLiteral("CPU"), TarnTheme::accent(), model.cpuValues, false},
  };
}

QString timelineCaption(std::int64_t elapsedSeconds) {
  return QStringLiteral("Current session \u00b7 last %1 seconds \u00b7 updates every 4 seconds")
      .arg(elapsedSeconds);
}

QString timelinePercentText(double value) {
  return QString::number(roundHalfAwayToInt64(value)) + QLatin1Char('%');
}

QString timelineAveragesText(double averageCPU, double averageMemory) {
  return QStringLiteral("Avg %1% / %2%")
      .arg(roundHalfAwayToInt64(averageCPU))
      .arg(roundHalfAwayToInt64(averageMemory));
}

QString timelineWarnText(double warningThreshold) {
  // The threshold is truncated while the other percentages are rounded, so 82.9 reads "Warn 82"
  // but an average of 82.5 reads 83.
  return QStringLiteral("Warn %1%").arg(truncateToInt64(warningThreshold));
}

QString timelineTimeText(std::optional<double> date) {
  if (!date) return QStringLiteral("Now");
  // The stored date is converted to Unix seconds, then to whole milliseconds;
  // QDateTime::fromMSecsSinceEpoch gives local time, so the text is the local time of day.
  const std::int64_t unixMilliseconds =
      roundHalfAwayToInt64(unixSecondsFromReference(*date) * 1000);
  const QTime time = QDateTime::fromMSecsSinceEpoch(unixMilliseconds).time();
  return shortTimeText(time);
}
