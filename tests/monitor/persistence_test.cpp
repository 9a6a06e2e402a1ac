/*
 * Checks that monitor settings and stored lists survive on disk in the JSON preferences file: one
 * store writes, and a second store opened over the same file reads the same state back. The
 * Persistence fixture points XDG_CONFIG_HOME at a temporary folder for each test and restores the
 * previous value afterwards, so openStore builds a fresh SystemMonitor over the default file path
 * inside that folder. Other tests cover a truncated file being set aside, a save failure told once
 * along with its recovery, and history being written at most once per spacing and again when the
 * store is destroyed.
 */
#include "model/stored_json.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "platform/json_file_preferences.h"

#include "support/scratch_file_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stores over the real preferences file, in a config folder of the test's own.
class Persistence : public ::testing::Test {
protected:
  void SetUp() override {
    // A temporary folder that could not be created would leave every store without a real path, so
    // the test stops here.
    ASSERT_TRUE(config_.isValid());
    // Both the value and whether the variable was set at all are recorded, because an unset
    // variable and an empty one differ; TearDown uses the pair to put back exactly what was there.
    previous_ = qgetenv("XDG_CONFIG_HOME");
    hadPrevious_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    // This must happen before any store is opened, since defaultFilePath is what resolves inside
    // the temporary folder; the first test checks this against filePath.
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }
  void TearDown() override {
    // Unsetting, rather than writing back an empty value, keeps later tests from seeing
    // XDG_CONFIG_HOME as set.
    if (hadPrevious_)
      qputenv("XDG_CONFIG_HOME", previous_);
    else
      qunsetenv("XDG_CONFIG_HOME");
  }

  // A fresh file store per instance, reading the file as it is now.
  std::unique_ptr<SystemMonitor>
  openStore(std::shared_ptr<JsonFilePreferences> *filePreferences = nullptr) {
    auto preferences =
        std::make_shared<JsonFilePreferences>(JsonFilePreferences::defaultFilePath());
    MonitorServices services = doubles_.services();
    // Any problem met while loading the file is handed to the monitor as text, which lets a
    // damaged file show up in the monitor's log; with no problem an empty QString is passed.
    services.preferencesLoadProblem = preferences->takeLoadProblem().value_or(QString());
    services.preferences = preferences;
    // Callers that want to write raw keys get the very preferences object the monitor uses.
    if (filePreferences) *filePreferences = preferences;
    return std::make_unique<SystemMonitor>(services);
  }

  // This is built by hand rather than from defaultFilePath, so comparing the two confirms that the
  // environment override took effect.
  QString filePath() const { return config_.path() + "/tarnwick/preferences.json"; }

  QTemporaryDir config_;
  QByteArray previous_;
  bool hadPrevious_ = false;
  MonitorDoubles doubles_;
};

TEST_F(Persistence, TwoStoresOverOneFileSeeTheSameState) {
  std::shared_ptr<JsonFilePreferences> preferences;
  auto first = openStore(&preferences);
  ASSERT_EQ(JsonFilePreferences::defaultFilePath(), filePath());

  first->setWarningThreshold(70.5);
  first->setAutoPurgeSustainedMemory(true);
  first->setAutoSelectTopOffender(false);
  // The padded name is expected back trimmed, as the second store asserts.
  first->updateSSHUsername(" ann ");
  first->setAIAutonomyMode(AIAutonomyMode::trusted);
  first->recordAITrust("disk_cleanup", "run");
  first->recordActivity("Warning", "Memory pressure is high.");
  // The lists other parts of the program write, in their stored forms.
  const QList<HistoryPoint> history{HistoryPoint(newUuid(), 10.25, 33.5, 61.0)};
  const QMap<QString, RemoteProfile> profiles{
      {"studio", RemoteProfile("studio", "Studio", "Build box", 88, true)}};
  // These lists are written through the preferences object in their encoded forms, not through the
  // monitor, to check that the monitor reads what other writers stored.
  preferences->setValue(SystemMonitor::historyKey(), encodeHistoryPoints(history).value());
  preferences->setValue(SystemMonitor::remoteProfilesKey(), encodeRemoteProfiles(profiles).value());
  preferences->setValue(SystemMonitor::protectedAppsKey(), QStringList{"Safari", "Mail"});
  preferences->setValue(SystemMonitor::remoteTopAppsKey(),
                        QVariantMap{{"studio: Safari", qint64(4)}});
  // With the first-run flag stored, the second store should not offer the setup wizard.
  preferences->setValue(SystemMonitor::firstRunCompleteKey(), true);

  // The second store is opened while the first still exists, and no explicit flush is called in
  // between.
  auto second = openStore();
  EXPECT_EQ(second->warningThreshold(), 70.5);
  EXPECT_TRUE(second->autoPurgeSustainedMemory());
  EXPECT_FALSE(second->autoSelectTopOffender());
  EXPECT_EQ(second->sshUsername(), "ann");
  EXPECT_EQ(second->aiAutonomyMode(), AIAutonomyMode::trusted);
  EXPECT_EQ(second->aiTrustRecords(), first->aiTrustRecords());
  EXPECT_EQ(second->activityLog(), first->activityLog());
  EXPECT_EQ(second->history(), history);
  EXPECT_EQ(second->remoteProfiles(), profiles);
  EXPECT_EQ(second->protectedAppNames(), TextSet({"Safari", "Mail"}));
  EXPECT_EQ(second->remoteTopAppSamples(), AppSampleCounts({{"studio: Safari", 4}}));
  EXPECT_FALSE(second->showSetupWizard());
}

TEST_F(Persistence, TruncatedFileStartsFromDefaultsAndKeepsTheOldFileAside) {
  {
    // The store is destroyed at the end of this scope, before the file is touched.
    auto first = openStore();
    first->setWarningThreshold(70.0);
    first->recordActivity("Action", "Before the damage.");
  }
  QFile file(filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const QByteArray whole = file.readAll();
  // Cutting the file to half its length, for example from 200 bytes down to 100, leaves JSON that
  // cannot be parsed.
  ASSERT_TRUE(file.resize(whole.size() / 2));
  file.close();

  auto damaged = openStore();
  // The saved 70.0 is lost: the damaged store reports the default of 82.0 and a single Settings
  // event saying the file could not be read.
  EXPECT_EQ(damaged->warningThreshold(), 82.0);
  ASSERT_EQ(damaged->activityLog().size(), 1);
  EXPECT_EQ(damaged->activityLog().first().title, "Settings");
  EXPECT_TRUE(damaged->activityLog().first().detail.contains("could not be read"));

  // The damaged bytes must sit in exactly one file matching preferences.unreadable-*, holding the
  // truncated content unchanged.
  const QStringList aside =
      QDir(config_.path() + "/tarnwick").entryList({"preferences.unreadable-*"}, QDir::Files);
  ASSERT_EQ(aside.size(), 1);
  QFile kept(config_.path() + "/tarnwick/" + aside.first());
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), whole.left(whole.size() / 2));

  // Said once: the next start finds a sound file and adds nothing.
  auto next = openStore();
  EXPECT_EQ(next->activityLog(), damaged->activityLog());
}

// A settings file that cannot be saved is told once, in the status line and
// the activity log, with the system's reason; the next change tries again and
// the recovery is told too.
TEST(SettingsSaving, AFailureIsToldOnceAndTheRecoveryToo) {
  // ScratchFileSystem gives a folder whose writability the test can switch on and off.
  ScratchFileSystem disk;
  ASSERT_TRUE(disk.isValid());
  auto preferences = std::make_shared<JsonFilePreferences>(disk.filePath("preferences.json"));
  MonitorDoubles doubles;
  MonitorServices services = doubles.services();
  services.preferences = preferences;
  SystemMonitor monitor(services);
  // settle flushes pending preference writes and then delivers queued events, so save results and
  // their log entries are visible before the next check.
  const auto settle = [] {
    JsonFilePreferences::flush();
    QCoreApplication::sendPostedEvents();
  };
  // A first successful save puts 75.0 on disk; this is the value the read-only checks expect to
  // find still there.
  monitor.setWarningThreshold(75.0);
  settle();

  disk.setReadOnly(true);
  monitor.setWarningThreshold(76.0);
  settle();
  monitor.setAutoPurgeSustainedMemory(true); // a second failure is not told again
  settle();
  // The log is newest first: index 0 is the auto-purge event and index 1 the failure notice from
  // the 76.0 change.
  const QString failure = monitor.activityLog().at(1).detail;
  EXPECT_TRUE(failure.startsWith("Could not save settings: ")) << failure.toStdString();
  // The detail must be longer than the fixed wording alone, so a blank reason from the system
  // would fail this check.
  EXPECT_GT(failure.size(), QStringLiteral("Could not save settings: . Changes are kept until "
                                           "saving works again.")
                                .size());
  EXPECT_EQ(monitor.activityLog().first().detail, "Auto-purge for sustained high memory enabled.");
  EXPECT_EQ(monitor.activityLog().size(), 2);
  // The read-only disk kept 75.0: neither the 76.0 change nor the auto-purge change reached the
  // file.
  EXPECT_EQ(
      JsonFilePreferences(disk.filePath("preferences.json")).value(SystemMonitor::thresholdKey()),
      QVariant(75.0));

  disk.setReadOnly(false);
  monitor.setWarningThreshold(77.0);
  settle();
  // The recovery shows in lastAction after the first settle; the second settle lets its log entry
  // arrive, bringing the count to three.
  EXPECT_EQ(monitor.lastAction(), "Settings are saved again.");
  settle();
  EXPECT_EQ(monitor.activityLog().size(), 3);
  JsonFilePreferences reread(disk.filePath("preferences.json"));
  EXPECT_EQ(reread.value(SystemMonitor::thresholdKey()), QVariant(77.0));
  // The auto-purge change made while saving failed was kept in memory and written out with the
  // next successful save.
  EXPECT_EQ(reread.value(SystemMonitor::autoPurgeKey()), QVariant(true));
}

// The history changes with every pass, so it is written at most once per
// spacing, and what is left when the store goes.
TEST(HistorySaving, AtMostOncePerSpacingAndAtTheEnd) {
  // This test uses the preferences double, whose writtenKeys records each write by key.
  MonitorDoubles doubles;
  auto monitor = std::make_unique<SystemMonitor>(doubles.services());
  const auto savedPoints = [&] {
    return decodeHistoryPoints(
               doubles.preferences->value(SystemMonitor::historyKey()).toByteArray())
        .value_or(QList<HistoryPoint>())
        .size();
  };
  // Five passes arrive within one spacing: only the first one writes, so one point is saved and
  // one write is counted.
  for (int pass = 0; pass < 5; ++pass)
    monitor->appendHistoryPoint(SystemSnapshot{});
  EXPECT_EQ(savedPoints(), 1);
  EXPECT_EQ(doubles.preferences->writtenKeys().count(SystemMonitor::historyKey()), 1);
  // Destroying the store writes the history that remains, which brings the saved count to all five
  // points.
  monitor.reset();
  EXPECT_EQ(savedPoints(), 5);
}

} // namespace
