// Cache review, confirmed and automatic cleanups into the real Trash of a
// temporary home, the emergency stop and the Autopilot spacing and gate.

#include "actions/cache_cleanup.h"
#include "actions/disk_autopilot_safety_policy.h"
#include "disk_home.h"
#include "platform/user_caches.h"

#include <QDirIterator>
#include <cmath>
#include <limits>

namespace {

constexpr double kDay = 86400;
const QString kCleanup = QStringLiteral("disk_cleanup");

SystemSnapshot snapshotWithFree(double freeGB) {
  SystemSnapshot snapshot;
  snapshot.disk = DiskSnapshot(500, freeGB);
  return snapshot;
}

QStringList localPaths(const QList<QUrl> &urls) {
  QStringList paths;
  for (const QUrl &url : urls)
    paths.append(url.toLocalFile());
  paths.sort();
  return paths;
}

} // namespace

class DiskAutopilot : public DiskHome {
protected:
  // Old, one-byte files that every review takes.
  QStringList writeOldFiles(int count, const QString &folder = QStringLiteral("app")) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
      const QString path = caches() + u'/' + folder + QStringLiteral("/f%1").arg(i);
      writeFile(path, 1, now() - 40 * kDay);
      paths.append(path);
    }
    return paths;
  }

  void trust(std::int64_t approved, std::int64_t runs, std::int64_t blocked) {
    TrustRecordMap records;
    records.insert(kCleanup, AITrustRecord(kCleanup, approved, runs, blocked, now()));
    store_.monitor->assignAiTrustRecords(records);
  }
};

TEST_F(DiskAutopilot, ReviewPlansOnlyOldNonEmptyRegularFilesWithinTheCap) {
  SystemMonitor &m = make();
  m.setDiskMaxCleanupGB(0.1);
  const double cutoff = now() - 30 * kDay;
  const QString c = caches();
  writeFile(c + "/one-byte", 1, cutoff - 1);
  writeFile(c + "/empty", 0, cutoff - 1);
  writeFile(c + "/at-cutoff", 1, cutoff);
  writeFile(c + "/recent", 5, now());
  writeFile(c + "/a/over-cap", 200 * 1024 * 1024, cutoff - kDay);
  writeFile(c + "/a/z/small-later", 10, cutoff - kDay);
  writeFile(c + "/.hidden-file", 1, cutoff - kDay);
  writeFile(c + "/.hidden/inside", 1, cutoff - kDay);
  writeFile(c + "/Tool.app/inside", 1, cutoff - kDay);
  writeFile(c + "/Lib.framework/inside", 1, cutoff - kDay);
  ASSERT_TRUE(QFile::link(c + "/one-byte", c + "/link-to-file"));

  m.reviewEligibleCacheFiles();
  EXPECT_EQ(m.diskAutopilotStatus(), u"Scanning old user cache files…");
  store_.settle();

  ASSERT_TRUE(m.diskCleanupPlan());
  EXPECT_EQ(localPaths(m.diskCleanupPlan()->urls),
            (QStringList{c + "/a/z/small-later", c + "/one-byte"}));
  EXPECT_EQ(m.diskCleanupPlan()->bytes, 11);
  EXPECT_EQ(m.diskCleanupPlan()->createdAt, now());
  EXPECT_EQ(m.diskAutopilotStatus(), u"Ready: 2 files · 0.00 GB");
  ASSERT_TRUE(m.pendingConfirmation());
  EXPECT_EQ(m.pendingConfirmation()->kind, kCleanup);
  EXPECT_EQ(m.pendingConfirmation()->confirmTitle, u"Move to Trash");
  EXPECT_EQ(m.pendingConfirmation()->message,
            u"Tarnwick found 2 regular files older than 30 days in ~/.cache (0.00 GB). Items "
            u"are moved to Trash and the run is capped at 0.1 GB.");
}

TEST_F(DiskAutopilot, ConfirmedReviewMovesFilesIntoTheFreedesktopTrashWithAReceipt) {
  SystemMonitor &m = make();
  const QStringList files = writeOldFiles(3);
  m.reviewEligibleCacheFiles();
  store_.settle();
  ASSERT_TRUE(m.pendingConfirmation());

  m.confirmPendingAction();
  EXPECT_FALSE(m.diskCleanupPlan());
  store_.settle();

  for (const QString &path : files) {
    EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    const QString name = path.section(u'/', -1);
    EXPECT_TRUE(QFile::exists(trashFiles() + u'/' + name)) << name.toStdString();
    QFile info(trashInfo() + u'/' + name + QStringLiteral(".trashinfo"));
    ASSERT_TRUE(info.open(QIODevice::ReadOnly)) << name.toStdString();
    const QString text = QString::fromUtf8(info.readAll());
    EXPECT_TRUE(text.startsWith(u"[Trash Info]")) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Path=") +
                              QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))))
        << text.toStdString();
  }
  EXPECT_EQ(m.diskAutopilotStatus(), u"Last cleanup moved 3 files (0.00 GB) to Trash.");
  EXPECT_EQ(m.lastAction(), u"Moved reviewed old cache files to Trash.");
  EXPECT_EQ(activityDetails(QStringLiteral("Disk Cleanup Receipt")),
            QStringList{QStringLiteral(
                "Trigger: user confirmed the reviewed cleanup. Trust: Manual confirmation. "
                "Preview: 3 eligible files, capped at 2.0 GB. Result: moved 3 old regular cache "
                "files (0.00 GB) to Trash. Scope: ~/.cache only; Documents, Desktop, Downloads, "
                "app data, packages, and symlinks were excluded. Recovery: open Trash and use "
                "Restore before emptying it.")});
  const AITrustRecord record = m.aiTrustRecords().value(kCleanup);
  EXPECT_EQ(record.approvedCount, 1);
  EXPECT_EQ(record.runCount, 1);

  // The same plan cannot run twice.
  m.executeDiskCleanup(false);
  EXPECT_EQ(m.lastAction(), u"Disk cleanup was blocked because its review plan expired.");
}

TEST_F(DiskAutopilot, APlanExpiresExactlyAtItsLifetime) {
  struct Case {
    double age;
    bool expired;
  };
  for (const Case &c : {Case{1799.5, false}, Case{1800, true}}) {
    SCOPED_TRACE(c.age);
    store_.doubles.preferences = std::make_shared<MemoryPreferences>();
    SystemMonitor &m = make();
    const QStringList files = writeOldFiles(1, QStringLiteral("age%1").arg(c.expired));
    m.reviewEligibleCacheFiles();
    store_.settle();
    store_.doubles.clock->advance(c.age);
    m.confirmPendingAction();
    store_.settle();
    EXPECT_EQ(QFile::exists(files.first()), c.expired);
    const AITrustRecord record = m.aiTrustRecords().value(kCleanup);
    EXPECT_EQ(record.approvedCount, 1);
    EXPECT_EQ(record.blockedCount, c.expired ? 1 : 0);
    if (c.expired) {
      EXPECT_EQ(m.diskAutopilotStatus(), u"Cleanup plan expired; review again.");
      EXPECT_EQ(m.lastAction(), u"Disk cleanup was blocked because its review plan expired.");
      EXPECT_TRUE(m.diskCleanupPlan()); // left in place
    }
    store_.settle();
    store_.monitor.reset();
    ASSERT_TRUE(QDir(caches()).removeRecursively());
  }
}

TEST_F(DiskAutopilot, EmergencyStopDropsThePendingPlanSoConfirmingIsBlocked) {
  SystemMonitor &m = make();
  m.assignAutoScanRemoteMacs(true);
  m.assignAiAutonomyMode(AIAutonomyMode::autopilot);
  m.setDiskAutopilotEnabled(true);
  const QStringList files = writeOldFiles(2);
  m.reviewEligibleCacheFiles();
  store_.settle();
  ASSERT_TRUE(m.pendingConfirmation());

  m.engageEmergencyStop();
  EXPECT_TRUE(m.automationEmergencyStopEngaged());
  EXPECT_FALSE(m.diskCleanupPlan());
  EXPECT_TRUE(m.pendingConfirmation());
  EXPECT_FALSE(m.diskAutopilotEnabled() || m.autoSelectTopOffender() || m.autoScanRemoteMacs());
  EXPECT_EQ(m.aiAutonomyMode(), AIAutonomyMode::apprentice);
  const MemoryPreferences &prefs = *store_.doubles.preferences;
  EXPECT_EQ(prefs.value(SystemMonitor::automationEmergencyStopKey()), QVariant(true));
  EXPECT_EQ(prefs.value(SystemMonitor::diskAutopilotKey()), QVariant(false));
  EXPECT_EQ(prefs.value(SystemMonitor::aiAutonomyModeKey()),
            QVariant(QStringLiteral("apprentice")));
  EXPECT_EQ(m.lastAction(), u"Emergency stop engaged. Automatic actions are disabled.");

  m.confirmPendingAction();
  store_.settle();
  const AITrustRecord record = m.aiTrustRecords().value(kCleanup);
  EXPECT_EQ(record.approvedCount, 1);
  EXPECT_EQ(record.blockedCount, 1);
  EXPECT_EQ(m.lastAction(), u"Disk cleanup was blocked because its review plan expired.");
  for (const QString &path : files)
    EXPECT_TRUE(QFile::exists(path));

  m.setDiskAutopilotEnabled(true);
  EXPECT_FALSE(m.diskAutopilotEnabled());
  EXPECT_EQ(m.lastAction(), u"Disk Autopilot remains off while Emergency Stop is engaged.");
  m.clearEmergencyStop();
  EXPECT_FALSE(m.automationEmergencyStopEngaged());
  EXPECT_FALSE(m.diskAutopilotEnabled());
  EXPECT_EQ(m.lastAction(), u"Emergency stop cleared; automations remain off.");
}

TEST_F(DiskAutopilot, SettersClampAgeCapAndMinimumToWhatTheirControlsOffer) {
  SystemMonitor &m = make();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    void (SystemMonitor::*setter)(double);
    const double &(SystemMonitor::*getter)() const;
    QString key;
    double given;
    double stored;
  };
  const Case cases[] = {
      {&SystemMonitor::setDiskCleanupAgeDays, &SystemMonitor::diskCleanupAgeDays,
       SystemMonitor::diskCleanupAgeKey(), 3, 7},
      {&SystemMonitor::setDiskCleanupAgeDays, &SystemMonitor::diskCleanupAgeDays,
       SystemMonitor::diskCleanupAgeKey(), 400, 365},
      {&SystemMonitor::setDiskCleanupAgeDays, &SystemMonitor::diskCleanupAgeDays,
       SystemMonitor::diskCleanupAgeKey(), nan, 30},
      {&SystemMonitor::setDiskMaxCleanupGB, &SystemMonitor::diskMaxCleanupGB,
       SystemMonitor::diskMaxCleanupKey(), 10, 2},
      {&SystemMonitor::setDiskMaxCleanupGB, &SystemMonitor::diskMaxCleanupGB,
       SystemMonitor::diskMaxCleanupKey(), 0.01, 0.1},
      {&SystemMonitor::setDiskMaxCleanupGB, &SystemMonitor::diskMaxCleanupGB,
       SystemMonitor::diskMaxCleanupKey(), inf, 2},
      {&SystemMonitor::setDiskMinimumFreeGB, &SystemMonitor::diskMinimumFreeGB,
       SystemMonitor::diskMinimumFreeKey(), 42.5, 42.5},
      // Past the slider's ends: "always low" and "never low" are no settings.
      {&SystemMonitor::setDiskMinimumFreeGB, &SystemMonitor::diskMinimumFreeGB,
       SystemMonitor::diskMinimumFreeKey(), 1e308, 100},
      {&SystemMonitor::setDiskMinimumFreeGB, &SystemMonitor::diskMinimumFreeGB,
       SystemMonitor::diskMinimumFreeKey(), -1, 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.key.toStdString() + " " + std::to_string(c.given));
    (m.*c.setter)(c.given);
    EXPECT_EQ((m.*c.getter)(), c.stored);
    EXPECT_EQ(store_.doubles.preferences->value(c.key), QVariant(c.stored));
  }
}

TEST_F(DiskAutopilot, FreeSpaceAtTheMinimumIsHealthyAndLowSpaceScansOncePerHour) {
  SystemMonitor &m = make();
  std::atomic<int> walks = 0;
  m.setDiskWalkObserver([&walks] { ++walks; });
  m.setDiskMinimumFreeGB(20);
  m.checkDiskAutopilot(snapshotWithFree(1)); // off: nothing
  EXPECT_EQ(m.diskAutopilotStatus(), u"Disk Autopilot is off.");
  m.setDiskAutopilotEnabled(true);
  EXPECT_EQ(m.lastAction(), u"Disk Autopilot enabled in Apprentice mode.");

  m.checkDiskAutopilot(snapshotWithFree(20));
  EXPECT_EQ(m.diskAutopilotStatus(), u"Healthy: 20.0 GB free.");

  struct Step {
    double advance;
    int walksAfter;
  };
  // Seconds since the previous step: the first scan, 10 minutes later, exactly
  // an hour after the first, one second past the hour.
  const Step steps[] = {{0, 1}, {600, 1}, {3000, 1}, {1, 2}};
  for (const Step &step : steps) {
    store_.doubles.clock->advance(step.advance);
    m.checkDiskAutopilot(snapshotWithFree(19.9));
    store_.settle();
    EXPECT_EQ(walks.load(), step.walksAfter) << step.advance;
  }
  // No old files: the empty-scan receipt, no trust outcome.
  EXPECT_EQ(m.diskAutopilotStatus(), u"Low space, but no eligible old cache files were found.");
  EXPECT_EQ(activityDetails(QStringLiteral("Disk Autopilot Receipt")).first(),
            u"Trigger: free disk space fell below 20.0 GB. Preview: no eligible old regular "
            u"files in ~/.cache. Result: no changes. Recovery: none needed.");
  EXPECT_FALSE(m.aiTrustRecords().contains(kCleanup));
}

TEST_F(DiskAutopilot, AutomaticRunNeedsAutopilotModeThreeRunsAndEnoughTrust) {
  struct Case {
    const char *name;
    AIAutonomyMode mode;
    std::int64_t approved, runs, blocked; // score 20 + 8a + 14r - 20b
    bool runs_automatically;
  };
  const Case cases[] = {
      {"zero record", AIAutonomyMode::autopilot, 0, 0, 0, false},
      {"3 runs, score 74", AIAutonomyMode::autopilot, 4, 3, 1, false},
      {"2 runs, score 100", AIAutonomyMode::autopilot, 10, 2, 0, false},
      {"3 runs, score 86, trusted mode", AIAutonomyMode::trusted, 3, 3, 0, false},
      {"3 runs, score 78", AIAutonomyMode::autopilot, 2, 3, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    store_.doubles.preferences = std::make_shared<MemoryPreferences>();
    SystemMonitor &m = make();
    m.assignAiAutonomyMode(c.mode);
    m.setDiskAutopilotEnabled(true);
    trust(c.approved, c.runs, c.blocked);
    const QStringList files = writeOldFiles(2, QString::fromLatin1(c.name).replace(u' ', u'-'));
    m.checkDiskAutopilot(snapshotWithFree(1));
    store_.settle();
    EXPECT_EQ(!QFile::exists(files.first()), c.runs_automatically);
    EXPECT_FALSE(m.pendingConfirmation());
    if (c.runs_automatically) {
      EXPECT_EQ(m.lastAction(), u"Disk Autopilot completed a trusted reversible cleanup.");
      const QString receipt = activityDetails(QStringLiteral("Disk Autopilot Receipt")).last();
      EXPECT_TRUE(receipt.startsWith(u"Trigger: free disk space fell below 20.0 GB. Trust: "
                                     u"Autopilot · 78% trust · 3 prior successful runs. Preview: "
                                     u"2 eligible files, capped at 2.0 GB. Result: moved 2 "))
          << receipt.toStdString();
      EXPECT_EQ(m.aiTrustRecords().value(kCleanup).runCount, 4);
    } else {
      EXPECT_EQ(m.diskAutopilotStatus(), u"Review ready: 2 files · 0.00 GB");
      EXPECT_TRUE(m.diskCleanupPlan());
      EXPECT_EQ(activityDetails(QStringLiteral("Disk Autopilot")),
                QStringList{QStringLiteral(
                    "Prepared a reversible cleanup for review. Automatic cleanup stays locked "
                    "until Autopilot mode and 3 trusted successful runs.")});
    }
    store_.settle();
    store_.monitor.reset();
    ASSERT_TRUE(QDir(caches()).removeRecursively());
  }
}

TEST_F(DiskAutopilot, AutomaticRunRefusedWhenAuthorityChangedAfterTheScan) {
  SystemMonitor &m = make();
  const QStringList files = writeOldFiles(1);
  m.presentDiskCleanupReview(DiskCleanupPlan({QUrl::fromLocalFile(files.first())}, 1, now()));
  trust(3, 3, 0);
  m.assignAiAutonomyMode(AIAutonomyMode::autopilot); // Autopilot itself is off
  m.executeDiskCleanup(true);
  store_.settle();
  EXPECT_TRUE(QFile::exists(files.first()));
  EXPECT_FALSE(m.diskCleanupPlan());
  EXPECT_EQ(m.diskAutopilotStatus(),
            u"Automatic cleanup blocked because its safety state changed.");
  EXPECT_EQ(m.lastAction(),
            u"Disk Autopilot made no changes because automation was no longer authorized.");
  EXPECT_EQ(m.aiTrustRecords().value(kCleanup).blockedCount, 1);
}

TEST_F(DiskAutopilot, RunWhoseFilesVanishedOrChangedMovesNothingAndIsBlocked) {
  SystemMonitor &m = make();
  const QStringList files = writeOldFiles(3);
  m.reviewEligibleCacheFiles();
  store_.settle();
  // Gone, turned into a link, and moved outside the caches behind a link.
  ASSERT_TRUE(QFile::rename(files[0], home() + "/elsewhere"));
  ASSERT_TRUE(QFile::rename(files[1], files[1] + ".old"));
  ASSERT_TRUE(QFile::link(files[1] + ".old", files[1]));
  ASSERT_TRUE(QFile::rename(files[2], home() + "/outside"));
  ASSERT_TRUE(QFile::link(home() + "/outside", files[2]));
  m.confirmPendingAction();
  store_.settle();
  EXPECT_FALSE(QDir(trashFiles()).exists() && !QDir(trashFiles()).isEmpty());
  EXPECT_EQ(m.lastAction(), u"Disk cleanup made no changes.");
  EXPECT_EQ(m.diskAutopilotStatus(), u"Cleanup made no changes; files may have been in use.");
  EXPECT_EQ(activityDetails(QStringLiteral("Disk Cleanup Receipt")).last(),
            u"Trigger: user-confirmed review. Preview: 3 eligible files, capped at 2.0 GB. "
            u"Result: no files moved because candidates changed or were unavailable. Recovery: "
            u"none needed.");
  EXPECT_EQ(m.aiTrustRecords().value(kCleanup).blockedCount, 1);
}

TEST_F(DiskAutopilot, AScanStopsAtTheFileLimit) {
  writeOldFiles(DiskAutopilotSafetyPolicy::maximumFilesPerRun + 10);
  const DiskCleanupPlan plan =
      collectOldCacheFiles(caches(), std::int64_t(1) << 30, now(), nullptr);
  EXPECT_EQ(plan.urls.size(), DiskAutopilotSafetyPolicy::maximumFilesPerRun);
  EXPECT_EQ(plan.bytes, DiskAutopilotSafetyPolicy::maximumFilesPerRun);
}

TEST_F(DiskAutopilot, AVolumeThatCannotBeReadIsUnknownAndStartsNothing) {
  // Fully trusted, so a "0 GB free" reading would clean at once.
  store_.doubles.volume = std::make_shared<FixedVolumeSource>(std::nullopt);
  SystemMonitor &m = make();
  m.assignAiAutonomyMode(AIAutonomyMode::autopilot);
  m.setDiskAutopilotEnabled(true);
  trust(3, 3, 0);
  std::atomic<int> walks = 0;
  m.setDiskWalkObserver([&walks] { ++walks; });
  const QStringList files = writeOldFiles(2);
  const QString status = m.diskAutopilotStatus();

  m.refresh(); // a sampling pass whose volume reading failed
  store_.settle();
  ASSERT_TRUE(m.snapshot());
  EXPECT_FALSE(m.snapshot()->disk.isKnown());
  EXPECT_EQ(walks.load(), 0);
  for (const QString &path : files)
    EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(m.diskAutopilotStatus(), status);
  EXPECT_TRUE(activityDetails(QStringLiteral("Disk Autopilot Receipt")).isEmpty());

  // The same check on a volume that was read still acts.
  m.checkDiskAutopilot(snapshotWithFree(1));
  store_.settle();
  EXPECT_EQ(walks.load(), 1);
}

TEST_F(DiskAutopilot, ACacheSettingThatIsTheHomeFolderIsPassedOverAndSaidSoOnce) {
  qputenv("XDG_CACHE_HOME", QFile::encodeName(home()));
  MonitorServices services = store_.doubles.services();
  services.trash = std::make_shared<FreedesktopTrash>();
  services.userCaches = userCachesFolder(home()); // as the running program chooses
  qunsetenv("XDG_CACHE_HOME");
  store_.monitor = std::make_unique<SystemMonitor>(std::move(services));
  SystemMonitor &m = *store_.monitor;
  const QString document = home() + "/Documents/thesis.odt";
  writeFile(document, 10, now() - 400 * kDay);
  const QStringList caches = writeOldFiles(1);

  for (int review = 0; review < 2; ++review) {
    m.reviewEligibleCacheFiles();
    store_.settle();
  }
  ASSERT_TRUE(m.diskCleanupPlan());
  EXPECT_EQ(localPaths(m.diskCleanupPlan()->urls), caches);
  m.confirmPendingAction();
  store_.settle();
  EXPECT_TRUE(QFile::exists(document));
  EXPECT_FALSE(QFile::exists(caches.first()));
  EXPECT_TRUE(activityDetails(QStringLiteral("Disk Cleanup Receipt"))
                  .last()
                  .contains(u"Scope: ~/.cache only;"));
  EXPECT_EQ(activityDetails(QStringLiteral("Disk Autopilot")),
            QStringList{QStringLiteral(
                "Disk Autopilot does not clean XDG_CACHE_HOME (~) because it is the home folder "
                "or holds it; it cleans ~/.cache instead.")});
}

// A path may run to 4096 bytes here: the sentence names the setting whole.
TEST_F(DiskAutopilot, APassedOverCacheSettingIsNamedWhole) {
  QString relative = QStringLiteral("cache");
  while (relative.size() < 300)
    relative += QStringLiteral("/a-rather-long-folder-name");
  qputenv("XDG_CACHE_HOME", QFile::encodeName(relative));
  MonitorServices services = store_.doubles.services();
  services.userCaches = userCachesFolder(home());
  qunsetenv("XDG_CACHE_HOME");
  store_.monitor = std::make_unique<SystemMonitor>(std::move(services));
  SystemMonitor &m = *store_.monitor;
  m.reviewEligibleCacheFiles();
  store_.settle();
  EXPECT_EQ(activityDetails(QStringLiteral("Disk Autopilot")),
            QStringList{QStringLiteral("Disk Autopilot does not clean XDG_CACHE_HOME (") +
                        relative +
                        QStringLiteral(") because it is a relative path, which the XDG rules "
                                       "ignore; it cleans ~/.cache instead.")});
}

TEST_F(DiskAutopilot, AnOpenReviewRunsThePlanItShowsWhateverAnAutomaticScanFinds) {
  for (const bool trusted : {false, true}) {
    SCOPED_TRACE(trusted ? "trusted Autopilot" : "Autopilot still learning");
    store_.doubles.preferences = std::make_shared<MemoryPreferences>();
    SystemMonitor &m = make();
    m.assignAiAutonomyMode(AIAutonomyMode::autopilot);
    m.setDiskAutopilotEnabled(true);
    if (trusted) trust(3, 3, 0);
    const QStringList shown = writeOldFiles(2, QStringLiteral("shown"));
    m.reviewEligibleCacheFiles();
    store_.settle();
    ASSERT_TRUE(m.pendingConfirmation());
    const QString message = m.pendingConfirmation()->message;
    EXPECT_TRUE(message.startsWith(u"Tarnwick found 2 regular files")) << message.toStdString();

    // While the dialog is open, space runs low and an automatic scan finds more.
    const QStringList later = writeOldFiles(5, QStringLiteral("later"));
    m.checkDiskAutopilot(snapshotWithFree(1));
    store_.settle();
    ASSERT_TRUE(m.pendingConfirmation());
    EXPECT_EQ(m.pendingConfirmation()->message, message);
    EXPECT_EQ(m.diskAutopilotStatus(), u"Ready: 2 files · 0.00 GB");
    for (const QString &path : shown + later)
      EXPECT_TRUE(QFile::exists(path)) << path.toStdString();

    m.confirmPendingAction();
    store_.settle();
    for (const QString &path : shown)
      EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
    for (const QString &path : later)
      EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
    EXPECT_EQ(m.diskAutopilotStatus(), u"Last cleanup moved 2 files (0.00 GB) to Trash.");
    store_.settle();
    store_.monitor.reset();
    ASSERT_TRUE(QDir(caches()).removeRecursively());
  }
}

TEST_F(DiskAutopilot, AReviewThatFindsNothingWithdrawsTheReviewStillOpen) {
  // Two reviews overlap: the first opens the dialog, the second finds the
  // files gone. The dialog must not stay up promising files the plan lacks.
  SystemMonitor &m = make();
  const QStringList files = writeOldFiles(2);
  m.reviewEligibleCacheFiles();
  store_.settle();
  ASSERT_TRUE(m.pendingConfirmation());
  for (const QString &path : files)
    ASSERT_TRUE(QFile::remove(path));

  m.reviewEligibleCacheFiles();
  store_.settle();
  EXPECT_FALSE(m.pendingConfirmation());
  EXPECT_EQ(m.diskAutopilotStatus(), u"No eligible cache files were found.");
  EXPECT_EQ(m.lastAction(), u"Disk review found no cache files older than 30 days.");
  EXPECT_EQ(m.aiTrustRecords().value(kCleanup).blockedCount, 0);
}
