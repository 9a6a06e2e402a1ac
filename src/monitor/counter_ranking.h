#pragma once

// Ranking of name-to-count tables (the top-app tallies). Pure; any thread.

#include "sampling/sort_orders.h"

#include <QList>
#include <QMap>
#include <QString>
#include <cstdint>

// Count descending, equal counts by name in the user's locale, ignoring case.
QList<TallyEntry> sortedCounts(const QMap<QString, std::int64_t> &counts);

// Count descending only. Equal counts keep the table's own enumeration order,
// which for a QMap is ascending key order (code units, case-sensitive); callers
// that cut the list at a tie get whichever names that order puts first.
QList<TallyEntry> sortedCountsByValue(const QMap<QString, std::int64_t> &counts);
