/*
 * Turns a count table into ranked entries. The map is copied in ascending key order and then
 * stably merge-sorted, so entries that the order treats as equal keep that key order.
 */
#include "monitor/counter_ranking.h"

#include "sampling/stable_merge_sort.h"

namespace {

QList<TallyEntry> entriesOf(const QMap<QString, std::int64_t> &counts) {
  QList<TallyEntry> entries;
  entries.reserve(counts.size());
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    entries.append(TallyEntry{it.key(), it.value()});
  return entries;
}

} // namespace

QList<TallyEntry> sortedCounts(const QMap<QString, std::int64_t> &counts) {
  return stableMergeSorted(entriesOf(counts), CountThenNameOrder{});
}

QList<TallyEntry> sortedCountsByValue(const QMap<QString, std::int64_t> &counts) {
  return stableMergeSorted(entriesOf(counts), CountOrder{});
}
