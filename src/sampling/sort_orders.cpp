/*
 * Out-of-line bodies of the named orders, the process impact score and a grouping of remote
 * history by host. The orders break ties with locale-aware case-insensitive names or with
 * canonical code-point comparison.
 */
#include "sampling/sort_orders.h"

#include "model/values.h"

double impactScore(const ProcessSample &process) {
  // Each step is its own statement so that no product is fused into a sum:
  // the Impact column and the order must agree to the last bit.
  const double memoryTerm = process.memoryPercent * 4.0;
  const double base = process.cpu + memoryTerm;
  double sizeTerm = process.rssMB / 256.0;
  // The cap is reached at 10240 MB. Example: rssMB 512 gives a size term of 2.0.
  if (sizeTerm > 40.0) sizeTerm = 40.0;
  return base + sizeTerm;
}

bool TailDeviceOrder::operator()(const TailDevice &a, const TailDevice &b) const {
  // Online devices first: when the flags differ, a precedes b exactly when a is online.
  if (a.online != b.online) return a.online;
  return compareLocalizedCaseInsensitive(a.name, b.name) < 0;
}

bool CountThenNameOrder::operator()(const TallyEntry &a, const TallyEntry &b) const {
  if (a.count != b.count) return a.count > b.count;
  return compareLocalizedCaseInsensitive(a.name, b.name) < 0;
}

bool StringOrder::operator()(const QString &a, const QString &b) const {
  // Equal strings return false early, which skips both canonicalizations.
  if (a == b) return false;
  return compareCodePoints(canonicalText(a), canonicalText(b)) < 0;
}

QList<RemoteHostHistory> groupRemoteHistoryByHost(const QList<RemoteHistoryPoint> &points) {
  QList<RemoteHostHistory> hosts;
  QHash<QString, qsizetype> indexByCanonicalName;
  for (const RemoteHistoryPoint &point : points) {
    const QString key = canonicalText(point.hostName);
    auto found = indexByCanonicalName.constFind(key);
    if (found == indexByCanonicalName.constEnd()) {
      // The index is taken as hosts.size() before the append, so it names the entry appended next.
      found = indexByCanonicalName.insert(key, hosts.size());
      hosts.append(RemoteHostHistory{point.hostName, {}});
    }
    hosts[*found].points.append(point);
  }
  return hosts;
}
