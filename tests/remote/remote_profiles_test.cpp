/*
 * Tests how SystemMonitor keeps remote Mac profiles, the remote history and the per-host top-app
 * counters. It checks defaults, partial updates, cleanup of stored and typed text, the caps on
 * history and counters, and a round trip through a JSON preferences file. Each test builds a
 * SystemMonitor over MonitorDoubles services, and most read saved state back through the
 * preference keys the monitor exposes. The record helper builds the RemoteHealth values that
 * recordRemoteSamples takes.
 */
#include "model/stored_json.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "platform/json_file_preferences.h"

#include <QTemporaryDir>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <limits>

namespace {

using Status = RemoteHealth::Status;

// Builds a health record for one host, using the host as both id and host name. Only
// Status::reachable makes it online. A non-empty topGroup adds a single app impact, which becomes
// the "host: group" counter key. sampledAt becomes the history point's date.
RemoteHealth record(const QString &host, Status status, std::optional<double> cpu,
                    std::optional<double> memory, const QString &topGroup = QString(),
                    double sampledAt = 800000000) {
  RemoteHealth health;
  health.id = host;
  health.hostName = host;
  health.online = status == Status::reachable;
  health.status = status;
  health.cpuPercent = cpu;
  health.memoryPercent = memory;
  if (!topGroup.isEmpty()) health.appImpacts = {RemoteAppImpact(topGroup, 1, 1, 1, 1, 0)};
  health.sampledAt = sampledAt;
  return health;
}

// A profile that was never set is built from the host name, the role "Mac", the current warning
// threshold and purge turned off. Reading it must not write anything to preferences.
TEST(RemoteProfiles, ReadingGivesTheDefaultAndStoresNothing) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  monitor.setWarningThreshold(90);
  EXPECT_EQ(monitor.remoteProfile("studio"), RemoteProfile("studio", "studio", "Mac", 90, false));
  EXPECT_TRUE(monitor.remoteProfiles().isEmpty());
  EXPECT_FALSE(doubles.preferences->contains(SystemMonitor::remoteProfilesKey()));
}

TEST(RemoteProfiles, UpdatesChangeOnlyTheGivenFieldsAndAreSaved) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  monitor.setWarningThreshold(70);
  // A nickname of only whitespace trims to an empty string rather than falling back to the host
  // name. This first update also stores the threshold of 70 in effect at that moment.
  monitor.updateRemoteProfile("studio", QStringLiteral("  \n "), std::nullopt, std::nullopt,
                              std::nullopt);
  EXPECT_EQ(monitor.remoteProfile("studio"), RemoteProfile("studio", "", "Mac", 70, false));

  // Raising the global threshold to 80 afterwards leaves the stored profile's 70 in place. Only
  // the explicit 150 below replaces it, and 150 is kept although it is over 100.
  monitor.setWarningThreshold(80);
  monitor.updateRemoteProfile("studio", QStringLiteral(" Studio "), QStringLiteral(" build\t"),
                              std::nullopt, true);
  monitor.updateRemoteProfile("studio", std::nullopt, std::nullopt, 150, std::nullopt);
  // A threshold that could never be saved is ignored.
  monitor.updateRemoteProfile("studio", std::nullopt, std::nullopt,
                              std::numeric_limits<double>::quiet_NaN(), std::nullopt);
  const RemoteProfile expected("studio", "Studio", "build", 150, true);
  EXPECT_EQ(monitor.remoteProfile("studio"), expected);

  // The saved bytes must decode to the same profile, so the update reached preferences as well as
  // memory.
  const auto saved = decodeRemoteProfiles(
      doubles.preferences->value(SystemMonitor::remoteProfilesKey()).toByteArray());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->value("studio"), expected);
}

// Holds when the text has no CR or LF and is at most 256 bytes in UTF-8.
bool isOneShortLine(const QString &text) {
  return !text.contains(u'\n') && !text.contains(u'\r') && text.toUtf8().size() <= 256;
}

// The settings file is outside text too: it may have been written by an older
// build, by hand, or by anyone who can write to the home folder.
TEST(RemoteProfiles, StoredAndTypedTextsAreKeptOnOneShortLine) {
  MonitorDoubles doubles;
  // The 100,000-character role is far over the 256-byte line limit, so it must be cut on load.
  const QString huge(100'000, u'r');
  const RemoteProfileMap storedProfiles{
      {"studio\nQuit", RemoteProfile("studio\nQuit", "Render\r\nbox", huge, 80, true)}};
  doubles.preferences->setValue(SystemMonitor::remoteProfilesKey(),
                                *encodeRemoteProfiles(storedProfiles));
  doubles.preferences->setValue(SystemMonitor::remoteHistoryKey(),
                                *encodeRemoteHistoryPoints({RemoteHistoryPoint(
                                    newUuid(), "studio\nQuit", 1, 2, 3, "Reachable\n" + huge)}));
  QVariantMap counts{{"studio\nQuit: Safari", 4}};
  // 5,000 extra keys with counts 0 to 4,999 push the counter past 121 keys, so loading cuts it to
  // the 60 highest.
  for (int i = 0; i < 5000; ++i)
    counts.insert(QStringLiteral("h%1: app").arg(i), i);
  doubles.preferences->setValue(SystemMonitor::remoteTopAppsKey(), counts);
  SystemMonitor monitor(doubles.services());

  ASSERT_EQ(monitor.remoteProfiles().size(), 1);
  const QString host = monitor.remoteProfiles().firstKey();
  // Each line break character becomes one space, so "studio\nQuit" turns into "studio Quit" both
  // as the map key and as the id.
  EXPECT_EQ(host, "studio Quit");
  const RemoteProfile profile = monitor.remoteProfile(host);
  EXPECT_EQ(profile.id, "studio Quit");
  // CR and LF each become their own space, so "Render\r\nbox" turns into two spaces between the
  // words.
  EXPECT_EQ(profile.nickname, "Render  box");
  EXPECT_TRUE(isOneShortLine(profile.role));
  EXPECT_TRUE(profile.allowRemotePurge);

  ASSERT_EQ(monitor.remoteHistory().size(), 1);
  EXPECT_EQ(monitor.remoteHistory()[0].hostName, "studio Quit");
  EXPECT_TRUE(isOneShortLine(monitor.remoteHistory()[0].status));
  // As after a scan: a counter of 121 keys or more keeps its 60 highest.
  EXPECT_EQ(monitor.remoteTopAppSamples().size(), 60);
  // h4999 holds the highest count, 4,999, so it survives the cut. The injected "studio\nQuit:
  // Safari" key, with only 4, does not.
  EXPECT_TRUE(monitor.remoteTopAppSamples().contains("h4999: app"));

  monitor.updateRemoteProfile(host, QStringLiteral(" Studio\nQuit everything? "), huge,
                              std::nullopt, std::nullopt);
  // Typed text gets the same treatment: it is trimmed, and the inner newline becomes a space.
  EXPECT_EQ(monitor.remoteProfile(host).nickname, "Studio Quit everything?");
  EXPECT_TRUE(isOneShortLine(monitor.remoteProfile(host).role));
}

TEST(RemoteHistory, OnlyReachableMacsAddPointsAndCounts) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  // Only "a" and "b" are reachable. "c" has a status of authNeeded, so it adds neither a history
  // point nor a counter key.
  monitor.recordRemoteSamples({
      record("a", Status::reachable, 20, 30, "Safari"),
      record("b", Status::reachable, std::nullopt, 55),
      record("c", Status::authNeeded, 10, 10, "Xcode"),
  });
  const QList<RemoteHistoryPoint> &points = monitor.remoteHistory();
  ASSERT_EQ(points.size(), 2);
  EXPECT_EQ(points[0].hostName, "a");
  EXPECT_EQ(points[0].status, "Reachable");
  // A missing CPU value is stored as 0 in the history point.
  EXPECT_EQ(points[1].cpu, 0);
  EXPECT_EQ(points[1].memory, 55);
  // "b" has no top group, so only "a" adds a key, in the form "host: group", with a count of 1.
  EXPECT_EQ(monitor.remoteTopAppSamples(), (AppSampleCounts{{"a: Safari", 1}}));
}

TEST(RemoteHistory, HistoryKeepsTheLast720AndCountersAreCutAt121Keys) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  QList<RemoteHistoryPoint> seeded;
  // Seeds the history with 720 points dated 0 to 719, which is exactly the cap.
  for (int i = 0; i < 720; ++i)
    seeded.append(RemoteHistoryPoint(newUuid(), "a", i, 1, 1, "Reachable"));
  monitor.assignRemoteHistory(seeded);
  AppSampleCounts counts;
  for (int i = 0; i < 119; ++i)
    counts.insert(QStringLiteral("h%1: app").arg(i, 3, 10, QChar(u'0')), i + 2);
  monitor.assignRemoteTopAppSamples(counts);

  // The 120th key: no cut.
  monitor.recordRemoteSamples({record("new", Status::reachable, 1, 1, "One", 5000)});
  EXPECT_EQ(monitor.remoteTopAppSamples().size(), 120);
  EXPECT_EQ(monitor.remoteHistory().size(), 720);
  EXPECT_EQ(monitor.remoteHistory().first().date, 1);
  EXPECT_EQ(monitor.remoteHistory().last().date, 5000);

  // The 121st: the 60 highest counts stay.
  monitor.recordRemoteSamples({record("newer", Status::reachable, 1, 1, "Two", 6000)});
  const AppSampleCounts &cut = monitor.remoteTopAppSamples();
  EXPECT_EQ(cut.size(), 60);
  EXPECT_TRUE(cut.contains("h118: app"));
  EXPECT_TRUE(cut.contains("h059: app"));
  EXPECT_FALSE(cut.contains("h058: app"));

  // The saved history is also capped at 720 and ends with the newest point.
  const auto saved = decodeRemoteHistoryPoints(
      doubles.preferences->value(SystemMonitor::remoteHistoryKey()).toByteArray());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->size(), 720);
  EXPECT_EQ(saved->last().date, 6000);
}

TEST(RemoteHistory, ASecondStoreOverTheSameFileReadsEverythingBack) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString path = folder.filePath("preferences.json");
  MonitorDoubles doubles;
  RemoteProfileMap profiles;
  QList<RemoteHistoryPoint> history;
  AppSampleCounts counts;
  {
    MonitorServices services = doubles.services();
    services.preferences = std::make_shared<JsonFilePreferences>(path);
    SystemMonitor monitor(services);
    monitor.updateRemoteProfile("studio", QStringLiteral("Studio"), std::nullopt, 88.5, true);
    monitor.recordRemoteSamples({record("studio", Status::reachable, 12.5, 40, "Safari")});
    profiles = monitor.remoteProfiles();
    history = monitor.remoteHistory();
    counts = monitor.remoteTopAppSamples();
  }
  // Flushes pending writes so the reopened store reads from disk what the first monitor wrote.
  JsonFilePreferences::flush();
  MonitorServices services = doubles.services();
  services.preferences = std::make_shared<JsonFilePreferences>(path);
  SystemMonitor reopened(services);
  EXPECT_EQ(reopened.remoteProfiles(), profiles);
  EXPECT_EQ(reopened.remoteHistory(), history);
  EXPECT_EQ(reopened.remoteTopAppSamples(), counts);
}

} // namespace
