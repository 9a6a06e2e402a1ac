#pragma once

// Plain-sentence advice. The base list is built from one sampling pass's own
// figures on the sampling worker; the published list puts the advice drawn
// from the recent history in front of it on the main thread.

#include "model/local_records.h"

#include <QList>
#include <QString>
#include <optional>

// The advice of one pass: at most one item per rule, one to five items in rule
// order (memory pressure, CPU, heavy process, browser helpers, Docker), or a
// single "healthy" item when no rule fires. `processes` is every row of the
// pass, not only the busiest the snapshot keeps. Reads nothing else.
QList<Recommendation> makeRecommendations(const QList<ProcessSample> &processes, double freeGB,
                                          double pressure, double cpuPercent);

// Case-sensitive: its caller passes lower-cased names.
bool isDockerProcess(const QString &name);

// The list to publish: when the last 15 history points (at least 10 of them)
// average high CPU or memory pressure, those items go in front of `base`;
// repeated titles are dropped and at most five items remain. With fewer than
// 10 points `base` comes back unchanged. The sustained items point at the top
// process of the snapshot's first app group.
QList<Recommendation>
recommendationsWithSustainedLoad(const QList<Recommendation> &base,
                                 const QList<HistoryPoint> &history,
                                 const std::optional<SystemSnapshot> &snapshot);
