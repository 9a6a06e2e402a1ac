#pragma once

// The session summary cards and the sustained memory-pressure figure, as pure
// functions of copies of the store's data so they can be checked without one.

#include "model/local_records.h"
#include "model/remote_records.h"

#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>

// Up to five cards: "Peak CPU" and "Peak Memory" always (a lone "Session"
// card while the history is empty), then "Recurring Top App", "Remote Watch"
// and "Remote Repeater" when there is something to say.
QList<SessionInsight> sessionInsightsFrom(const QList<HistoryPoint> &history,
                                          const QMap<QString, std::int64_t> &topAppSamples,
                                          const QList<RemoteHealth> &remoteHealth,
                                          const QMap<QString, std::int64_t> &remoteTopAppSamples);

// Mean memory pressure of the last 30 points; 0 until there are 15, so a
// short burst right after launch cannot trigger the automatic purge.
double sustainedMemoryAverageOf(const QList<HistoryPoint> &history);
