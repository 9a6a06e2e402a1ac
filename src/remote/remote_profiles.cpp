/*
 * Keeps per-host remote profiles and the remote sample history in the store, and writes both to
 * preferences. A profile change copies the whole profile map, edits one entry, assigns the map
 * back and then encodes it. recordRemoteSamples folds each scan's reachable records into a tally
 * of top apps and a history list. Both are trimmed before they are assigned and saved. Host names
 * and tally keys pass through boundedRemoteText first, so a later lookup by the same text finds
 * the same key.
 */
#include "model/stored_json.h"
#include "model/values.h"
#include "monitor/counter_ranking.h"
#include "monitor/system_monitor.h"

#include <QVariantMap>
#include <cmath>

// A host with no stored profile gets a default built from its name, the text "Mac", the current
// warningThreshold() and false. That default is not stored until updateRemoteProfile saves it.
RemoteProfile SystemMonitor::remoteProfile(const QString &hostName) const {
  const auto stored = remoteProfiles().constFind(hostName);
  if (stored != remoteProfiles().cend()) return *stored;
  return RemoteProfile(hostName, hostName, QStringLiteral("Mac"), warningThreshold(), false);
}

void SystemMonitor::updateRemoteProfile(const QString &hostNameGiven,
                                        const std::optional<QString> &nickname,
                                        const std::optional<QString> &role,
                                        std::optional<double> warningThreshold,
                                        std::optional<bool> allowRemotePurge) {
  // A pasted nickname can hold line breaks; it is shown in confirmation
  // titles, so it is kept as one short line like every remote text.
  const QString hostName = boundedRemoteText(hostNameGiven);
  // The bounded name is the one looked up and inserted, so a profile saved under it is found again
  // even when a caller passes the raw, longer text.
  RemoteProfile profile = remoteProfile(hostName);
  // An absent optional leaves that field as stored; a given but empty nickname or role is kept as
  // empty.
  if (nickname) profile.nickname = boundedRemoteText(nickname->trimmed());
  if (role) profile.role = boundedRemoteText(role->trimmed());
  // Any finite threshold is kept as given; one that is not finite could never
  // be saved and would hold back every later save of the profiles.
  if (warningThreshold && std::isfinite(*warningThreshold))
    profile.warningThreshold = *warningThreshold;
  if (allowRemotePurge) profile.allowRemotePurge = *allowRemotePurge;
  // The profile is never edited in place: the whole map is copied, changed, assigned back, and
  // only then saved.
  RemoteProfileMap profiles = remoteProfiles();
  profiles.insert(hostName, profile);
  assignRemoteProfiles(profiles);
  saveRemoteProfiles();
}

AppSampleCounts SystemMonitor::cutRemoteTopAppSamples(AppSampleCounts counts) {
  // Below remoteTopAppsCutAt entries the tally is returned unchanged. At or above it, only the
  // first remoteTopAppsKeep entries in the order sortedCountsByValue gives survive.
  if (counts.size() < remoteTopAppsCutAt) return counts;
  AppSampleCounts kept;
  for (const TallyEntry &entry : sortedCountsByValue(counts).mid(0, remoteTopAppsKeep))
    kept.insert(entry.name, entry.count);
  return kept;
}

AppSampleCounts SystemMonitor::boundedRemoteTopAppSamples(const AppSampleCounts &counts) {
  AppSampleCounts bounded;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    bounded[boundedRemoteText(it.key())] += it.value();
  return cutRemoteTopAppSamples(std::move(bounded));
}

void SystemMonitor::saveRemoteProfiles() {
  // When encoding fails nothing is written, so the preferences keep the last profiles that did
  // encode.
  if (const std::optional<QByteArray> data = encodeRemoteProfiles(remoteProfiles()))
    services().preferences->setValue(remoteProfilesKey(), *data);
}

void SystemMonitor::recordRemoteSamples(const QList<RemoteHealth> &records) {
  AppSampleCounts counts = remoteTopAppSamples();
  QList<RemoteHistoryPoint> points = remoteHistory();
  for (const RemoteHealth &record : records) {
    // Only reachable records count. An unreachable one adds neither a tally sample nor a history
    // point.
    if (record.status != RemoteHealth::Status::reachable) continue;
    if (!record.appImpacts.isEmpty())
      counts[record.hostName + QStringLiteral(": ") + record.appImpacts.first().name] += 1;
    // A missing CPU or memory figure is stored as 0 in the point.
    points.append(RemoteHistoryPoint(
        newUuid(), record.hostName, record.sampledAt, record.cpuPercent.value_or(0),
        record.memoryPercent.value_or(0), rawValue(RemoteHealth::Status::reachable)));
  }
  counts = cutRemoteTopAppSamples(std::move(counts));
  // Points are appended at the end, so the oldest sit at the front: with a capacity of 100 and 103
  // points, remove(0, 3) drops the first three.
  if (points.size() > remoteHistoryCapacity)
    points.remove(0, points.size() - remoteHistoryCapacity);
  assignRemoteTopAppSamples(counts);
  assignRemoteHistory(points);

  QVariantMap stored;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    stored.insert(it.key(), QVariant::fromValue<qint64>(it.value()));
  services().preferences->setValue(remoteTopAppsKey(), stored);
  saveRemoteHistory();
}

void SystemMonitor::saveRemoteHistory() {
  QList<RemoteHistoryPoint> points = remoteHistory();
  if (points.size() > remoteHistoryCapacity)
    points.remove(0, points.size() - remoteHistoryCapacity);
  // A history that cannot be encoded leaves the last saved one in place.
  if (const std::optional<QByteArray> data = encodeRemoteHistoryPoints(points))
    services().preferences->setValue(remoteHistoryKey(), *data);
}
