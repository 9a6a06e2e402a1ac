#pragma once

// What the live timeline shows, worked out from the snapshot, the history, the
// activity log and the warning threshold on every pass: the current session
// (the last ten minutes, cut at the latest gap in sampling), its statistics,
// the graph's series and where the newest events sit on it.

#include <QList>
#include <QString>
#include <cstdint>
#include <optional>

#include "ui/kit/performance_graph_plan.h"

struct SystemSnapshot;
struct HistoryPoint;
struct ActivityEvent;

inline constexpr double kTimelineWindowSeconds = 600.0;
inline constexpr double kTimelineLeadSeconds = 5.0;
inline constexpr double kTimelineGapSeconds = 12.0;
inline constexpr qsizetype kTimelineMarkedEvents = 8;

struct TimelineModel {
  QList<double> cpuValues;    // session points, oldest first
  QList<double> memoryValues; // session points, oldest first
  // Dates of the first and last session point; absent without a session.
  std::optional<double> firstDate;
  std::optional<double> lastDate;
  double first = 0; // firstDate, or sampledAt without a session
  double last = 0;  // lastDate, or sampledAt without a session
  double span = 1;  // last - first; exactly 1 when that is 1 s or less
  std::int64_t elapsedSeconds = 0;
  double cpuNow = 0;
  double memoryNow = 0;
  double averageCPU = 0;
  double averageMemory = 0;
  double peakCPU = 0;
  double peakMemory = 0;
  QList<double> eventFractions; // newest event first
};

// History points inside [sampledAt - 600, sampledAt + 5] in date order, from
// the last gap of more than 12 seconds onward.
QList<HistoryPoint> timelineSessionPoints(const QList<HistoryPoint> &history, double sampledAt);

TimelineModel deriveTimeline(const SystemSnapshot &snapshot, const QList<HistoryPoint> &history,
                             const QList<ActivityEvent> &activityLog);

// "Memory" (standard orange, filled) under "CPU" (accent, line only).
QList<StableGraphSeries> timelineSeries(const TimelineModel &model);

// "Current session · last 597 seconds · updates every 4 seconds".
QString timelineCaption(std::int64_t elapsedSeconds);
// "43%": the value as a whole number, halves away from zero.
QString timelinePercentText(double value);
// "Avg 12% / 61%".
QString timelineAveragesText(double averageCPU, double averageMemory);
// "Warn 82%": the threshold with its fraction dropped.
QString timelineWarnText(double warningThreshold);
// The sample's time of day in the user's short time style, or "Now" without one.
QString timelineTimeText(std::optional<double> date);
