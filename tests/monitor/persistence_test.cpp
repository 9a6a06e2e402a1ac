#include "model/stored_json.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "platform/json_file_preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stores over the real preferences file, in a config folder of the test's own.
class Persistence : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(config_.isValid());
    previous_ = qgetenv("XDG_CONFIG_HOME");
    hadPrevious_ = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
  }
  void TearDown() override {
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
    services.preferencesLoadProblem = preferences->takeLoadProblem().value_or(QString());
    services.preferences = preferences;
    if (filePreferences) *filePreferences = preferences;
    return std::make_unique<SystemMonitor>(services);
  }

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
  first->updateSSHUsername(" ann ");
  first->setAIAutonomyMode(AIAutonomyMode::trusted);
  first->recordAITrust("disk_cleanup", "run");
  first->recordActivity("Warning", "Memory pressure is high.");
  // The lists other parts of the program write, in their stored forms.
  const QList<HistoryPoint> history{HistoryPoint(newUuid(), 10.25, 33.5, 61.0)};
  const QMap<QString, RemoteProfile> profiles{
      {"studio", RemoteProfile("studio", "Studio", "Build box", 88, true)}};
  preferences->setValue(SystemMonitor::historyKey(), encodeHistoryPoints(history).value());
  preferences->setValue(SystemMonitor::remoteProfilesKey(), encodeRemoteProfiles(profiles).value());
  preferences->setValue(SystemMonitor::protectedAppsKey(), QStringList{"Safari", "Mail"});
  preferences->setValue(SystemMonitor::remoteTopAppsKey(),
                        QVariantMap{{"studio: Safari", qint64(4)}});
  preferences->setValue(SystemMonitor::firstRunCompleteKey(), true);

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
    auto first = openStore();
    first->setWarningThreshold(70.0);
    first->recordActivity("Action", "Before the damage.");
  }
  QFile file(filePath());
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const QByteArray whole = file.readAll();
  ASSERT_TRUE(file.resize(whole.size() / 2));
  file.close();

  auto damaged = openStore();
  EXPECT_EQ(damaged->warningThreshold(), 82.0);
  ASSERT_EQ(damaged->activityLog().size(), 1);
  EXPECT_EQ(damaged->activityLog().first().title, "Settings");
  EXPECT_TRUE(damaged->activityLog().first().detail.contains("could not be read"));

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

} // namespace
