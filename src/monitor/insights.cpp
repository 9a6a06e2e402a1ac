/*
 * Builds the session summary cards and the sustained memory average from copies of the store's
 * history, top-app tallies and remote health. The SystemMonitor members at the end only hand their
 * current data to these pure functions.
 */
#include "monitor/insights.h"

#include "model/values.h"
#include "monitor/counter_ranking.h"
#include "monitor/system_monitor.h"

#include <cmath>

namespace {

// A percentage as a whole number, fraction cut off. Remote figures are parsed
// from another machine's output; one that is not finite shows as 0 rather
// than as a saturated integer.
QString wholePercent(double value) {
  // For example, 87.9 gives "87" and -0.5 gives "0".
  return QString::number(std::isfinite(value) ? truncateToInt64(value) : 0);
}

struct Summary {
  double peak = 0;
  double mean = 0;
};

// One pass over a field chosen by member pointer, so CPU and memory share the code. The peak
// starts at the first point, so the history must not be empty. CPU readings of 10, 30 and 20 give
// a peak of 30 and a mean of 20.
Summary summarize(const QList<HistoryPoint> &history, double HistoryPoint::*field) {
  Summary summary{history.first().*field, 0};
  double sum = 0;
  for (const HistoryPoint &point : history) {
    if (point.*field > summary.peak) summary.peak = point.*field;
    sum += point.*field;
  }
  summary.mean = sum / double(history.size());
  return summary;
}

// An absent or non-finite percentage counts as 0.
double knownPercent(const std::optional<double> &percent) {
  return percent && std::isfinite(*percent) ? *percent : 0;
}

} // namespace

QList<SessionInsight> sessionInsightsFrom(const QList<HistoryPoint> &history,
                                          const QMap<QString, std::int64_t> &topAppSamples,
                                          const QList<RemoteHealth> &remoteHealth,
                                          const QMap<QString, std::int64_t> &remoteTopAppSamples) {
  if (history.isEmpty())
    return {SessionInsight(
        QStringLiteral("Session"), QStringLiteral("Starting"),
        QStringLiteral("Tarnwick is collecting enough samples to identify patterns."))};

  QList<SessionInsight> cards;
  const Summary cpu = summarize(history, &HistoryPoint::cpu);
  cards.append(SessionInsight(QStringLiteral("Peak CPU"), wholePercent(cpu.peak) + u'%',
                              QStringLiteral("Average ") + wholePercent(cpu.mean) +
                                  QStringLiteral("% across this session.")));
  const Summary memory = summarize(history, &HistoryPoint::memory);
  cards.append(SessionInsight(QStringLiteral("Peak Memory"), wholePercent(memory.peak) + u'%',
                              QStringLiteral("Average ") + wholePercent(memory.mean) +
                                  QStringLiteral("% pressure across this session.")));

  if (!topAppSamples.isEmpty()) {
    // Highest count comes first and ties go by localized, case-insensitive name, so in an even
    // split the alphabetically first app leads. A count of 15 reads as about 60s.
    const TallyEntry top = sortedCounts(topAppSamples).first();
    // One count is one 4-second sample.
    cards.append(SessionInsight(QStringLiteral("Recurring Top App"), top.name,
                                QStringLiteral("Led App Impact for about ") +
                                    QString::number(top.count * 4) +
                                    QStringLiteral("s of sampled time.")));
  }

  // Only online Macs compete. One with no memory figure counts as 0, so when every online Mac
  // reads 0 the first of them is shown.
  const RemoteHealth *busiest = nullptr;
  for (const RemoteHealth &health : remoteHealth) {
    if (!health.online) continue;
    // Strictly greater: the earliest Mac wins a tie.
    if (!busiest || knownPercent(health.memoryPercent) > knownPercent(busiest->memoryPercent))
      busiest = &health;
  }
  if (busiest)
    cards.append(SessionInsight(QStringLiteral("Remote Watch"), busiest->hostName,
                                QStringLiteral("Highest scanned remote memory pressure: ") +
                                    wholePercent(knownPercent(busiest->memoryPercent)) +
                                    QStringLiteral("%.")));

  if (!remoteTopAppSamples.isEmpty()) {
    // Ties here keep the map's case-sensitive key order, unlike the local card above.
    const TallyEntry top = sortedCountsByValue(remoteTopAppSamples).first();
    // A count of 1 reads "1 time."; a count of 3 reads "3 times."
    cards.append(SessionInsight(QStringLiteral("Remote Repeater"), top.name,
                                QStringLiteral("Led a remote scan ") + QString::number(top.count) +
                                    QStringLiteral(" time") +
                                    (top.count == 1 ? QString() : QStringLiteral("s")) + u'.'));
  }
  return cards;
}

double sustainedMemoryAverageOf(const QList<HistoryPoint> &history) {
  // At 4 s a sample, 30 points are two minutes.
  const QList<HistoryPoint> window = history.mid(std::max<qsizetype>(0, history.size() - 30));
  // Below 15 points the result is 0 whatever the readings: 14 points at 95% still give 0.
  if (window.size() < 15) return 0;
  double sum = 0;
  for (const HistoryPoint &point : window)
    sum += point.memory;
  return sum / double(window.size());
}

QList<SessionInsight> SystemMonitor::buildSessionInsights() const {
  return sessionInsightsFrom(history(), topAppSamples(), remoteHealth(), remoteTopAppSamples());
}

double SystemMonitor::sustainedMemoryAverage() const {
  return sustainedMemoryAverageOf(history());
}
