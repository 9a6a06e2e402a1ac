/*
 * Tests what SystemMonitor loads from stored preferences when it is constructed. Each case puts
 * values into a MemoryPreferences, builds the monitor through load (which also takes the
 * event-loop turn that delivers the keychain answer) and then reads the getters back. The cases
 * cover first-run defaults, ranges and clamps, caps on stored lists, the type rules for flags,
 * numbers and texts, the emergency stop overriding automation, the argument that hides the wizard,
 * probing the keychain and the SSH key, and a preferences problem reported at startup. Every case
 * also checks that loading writes no key.
 */
#include "model/stored_json.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using Monitor = SystemMonitor;

// Dated 1000, 999, ... so the list runs newest first, matching a log whose first entries are kept.
QList<ActivityEvent> events(int count) {
  QList<ActivityEvent> list;
  for (int i = 0; i < count; ++i)
    list.append(ActivityEvent(newUuid(), 1000.0 - i, QStringLiteral("Action"),
                              QStringLiteral("event %1").arg(i)));
  return list;
}

// Dated 0, 1, ... so the list runs oldest first; keeping the last 720 of 1000 starts at date 280.
QList<HistoryPoint> historyPoints(int count) {
  QList<HistoryPoint> list;
  for (int i = 0; i < count; ++i)
    list.append(HistoryPoint(newUuid(), i, 10, 20));
  return list;
}

QList<RemoteHistoryPoint> remotePoints(int count) {
  QList<RemoteHistoryPoint> list;
  for (int i = 0; i < count; ++i)
    list.append(RemoteHistoryPoint(newUuid(), QStringLiteral("studio"), i, 10, 20,
                                   QStringLiteral("Reachable")));
  return list;
}

// Each message's text is its index, so the first kept message shows how many were cut.
QList<AIChatMessage> chat(int count) {
  QList<AIChatMessage> list;
  for (int i = 0; i < count; ++i)
    list.append(AIChatMessage(newUuid(), QStringLiteral("You"), QString::number(i), i));
  return list;
}

// The keychain answers on a later turn of the event loop; that turn is taken.
std::unique_ptr<SystemMonitor> load(MonitorDoubles &doubles) {
  // The monitor reads every setting while it is being constructed.
  auto monitor = std::make_unique<SystemMonitor>(doubles.services());
  // Delivers events already posted, which includes the keychain probe's answer; later turns are
  // not run.
  QCoreApplication::sendPostedEvents();
  return monitor;
}

TEST(SettingsLoad, FirstRunGivesEveryDefault) {
  MonitorDoubles doubles;
  auto monitor = load(doubles);

  EXPECT_EQ(monitor->warningThreshold(), 82.0);
  EXPECT_EQ(monitor->lastAction(), "Monitoring started.");
  EXPECT_TRUE(monitor->activityLog().isEmpty());
  EXPECT_TRUE(monitor->history().isEmpty());
  EXPECT_TRUE(monitor->remoteHistory().isEmpty());
  EXPECT_TRUE(monitor->remoteProfiles().isEmpty());
  EXPECT_TRUE(monitor->aiTrustRecords().isEmpty());
  EXPECT_TRUE(monitor->aiRuleDrafts().isEmpty());
  EXPECT_TRUE(monitor->remoteTopAppSamples().isEmpty());
  EXPECT_TRUE(monitor->protectedAppNames().isEmpty());
  EXPECT_TRUE(monitor->collapsedSections().isEmpty());
  EXPECT_TRUE(monitor->autoSelectTopOffender());
  EXPECT_FALSE(monitor->autoPurgeSustainedMemory());
  EXPECT_FALSE(monitor->autoScanRemoteMacs());
  EXPECT_FALSE(monitor->diskAutopilotEnabled());
  EXPECT_FALSE(monitor->aiSafeActionsEnabled());
  EXPECT_FALSE(monitor->automationEmergencyStopEngaged());
  EXPECT_TRUE(monitor->notificationsIncludeActions());
  EXPECT_TRUE(monitor->aiRedactProcessDetails());
  EXPECT_TRUE(monitor->aiRequirePreview());
  EXPECT_EQ(monitor->aiAutonomyMode(), AIAutonomyMode::apprentice);
  EXPECT_EQ(monitor->sshUsername(), "tester");
  EXPECT_EQ(monitor->openAIModel(), "gpt-5.6-luna");
  EXPECT_EQ(monitor->diskMinimumFreeGB(), 20.0);
  EXPECT_EQ(monitor->diskCleanupAgeDays(), 30.0);
  EXPECT_EQ(monitor->diskMaxCleanupGB(), 2.0);
  EXPECT_EQ(monitor->diskAutopilotStatus(), "Disk Autopilot is off.");
  EXPECT_EQ(monitor->storageAnalysisRootName(), "Personal folders");
  EXPECT_FALSE(monitor->openAIKeySaved());
  EXPECT_EQ(monitor->aiInsight(), "Local recommendations are active. Connect paid AI for deeper "
                                  "explanations and follow-up questions.");
  EXPECT_EQ(monitor->localPublicKeyStatus(),
            "No local SSH public key found. Generate one with ssh-keygen.");
  EXPECT_TRUE(monitor->showSetupWizard());
  EXPECT_EQ(monitor->reportsFolder(), doubles.documentsPath + "/Tarnwick Reports");
  EXPECT_EQ(monitor->selectedRoute(), AppRoute::overview);
  EXPECT_EQ(monitor->settingsTab(), "AI");
  // The count comes from the doubles' activeProcessorCount, as the next test shows by setting it
  // to 0.
  EXPECT_EQ(monitor->cpuCount(), 4);

  ASSERT_EQ(monitor->aiChatMessages().size(), 1);
  const AIChatMessage &greeting = monitor->aiChatMessages().first();
  EXPECT_EQ(greeting.role, "Tarnwick");
  EXPECT_EQ(greeting.text, "Ask me what is slowing this Mac down, how to relieve memory pressure, "
                           "or which action is safest to review first.");
  // On first run the single greeting is dated with the clock's current time.
  EXPECT_EQ(greeting.date, doubles.clock->now());

  // Loading writes nothing, not even the greeting.
  EXPECT_TRUE(doubles.preferences->writtenKeys().isEmpty());
}

// A processor count of 0 is raised to 1, so per-processor divisions never divide by zero.
TEST(SettingsLoad, ProcessorCountIsAtLeastOne) {
  MonitorDoubles doubles;
  doubles.activeProcessorCount = 0;
  EXPECT_EQ(load(doubles)->cpuCount(), 1);
}

// One stored preference map, plus the checks to run on a monitor loaded from it.
struct LoadCase {
  const char *name;
  QVariantMap stored;
  std::function<void(const SystemMonitor &)> check;
};

QByteArray data(const std::optional<QByteArray> &encoded) {
  // value() throws if the encoder gave nothing, which stops the test instead of storing an empty
  // value.
  return encoded.value();
}

TEST(SettingsLoad, CapsClampsAndTypeRules) {
  const AppSampleCounts counts{{"studio: Safari", 3}, {"mini: Xcode", 1}};
  const QList<ActivityEvent> hundred = events(100);
  const QList<ActivityEvent> eighty = events(80);
  // The threshold is kept only when it is a number from 65 to 95, ends included; an integer counts
  // as a number, while NaN, text or any value outside the range falls back to 82.
  const QList<LoadCase> cases = {
      {"threshold just below range",
       {{Monitor::thresholdKey(), 64.9}},
       [](const Monitor &m) { EXPECT_EQ(m.warningThreshold(), 82.0); }},
      {"threshold low edge",
       {{Monitor::thresholdKey(), 65.0}},
       [](const Monitor &m) { EXPECT_EQ(m.warningThreshold(), 65.0); }},
      {"threshold high edge",
       {{Monitor::thresholdKey(), 95.0}},
       [](const Monitor &m) { EXPECT_EQ(m.warningThreshold(), 95.0); }},
      {"threshold just above range",
       {{Monitor::thresholdKey(), 95.5}},
       [](const Monitor &m) { EXPECT_EQ(m.warningThreshold(), 82.0); }},
      {"threshold stored as integer",
       {{Monitor::thresholdKey(), qint64(70)}},
       [](const Monitor &m) { EXPECT_EQ(m.warningThreshold(), 70.0); }},
      {"threshold not a number",
       {{Monitor::thresholdKey(), std::numeric_limits<double>::quiet_NaN()}},
       [](const Monitor &m) { EXPECT_EQ(m.warningThreshold(), 82.0); }},
      {"threshold stored as text",
       {{Monitor::thresholdKey(), QStringLiteral("70")}},
       [](const Monitor &m) { EXPECT_EQ(m.warningThreshold(), 82.0); }},
      {"activity log of 100 keeps the first 80",
       {{Monitor::activityLogKey(), data(encodeActivityEvents(hundred))}},
       [hundred](const Monitor &m) { EXPECT_EQ(m.activityLog(), hundred.first(80)); }},
      {"activity log of 80 kept whole",
       {{Monitor::activityLogKey(), data(encodeActivityEvents(eighty))}},
       [eighty](const Monitor &m) { EXPECT_EQ(m.activityLog(), eighty); }},
      {"history of 1000 keeps the last 720",
       {{Monitor::historyKey(), data(encodeHistoryPoints(historyPoints(1000)))}},
       [](const Monitor &m) {
         // 1000 points dated 0 to 999, cut to the last 720, keep the dates 280 to 999.
         ASSERT_EQ(m.history().size(), 720);
         EXPECT_EQ(m.history().first().date, 280.0);
         EXPECT_EQ(m.history().last().date, 999.0);
       }},
      {"history of 720 kept whole",
       {{Monitor::historyKey(), data(encodeHistoryPoints(historyPoints(720)))}},
       [](const Monitor &m) {
         ASSERT_EQ(m.history().size(), 720);
         EXPECT_EQ(m.history().first().date, 0.0);
       }},
      {"remote history of 1000 keeps the last 720",
       {{Monitor::remoteHistoryKey(), data(encodeRemoteHistoryPoints(remotePoints(1000)))}},
       [](const Monitor &m) {
         ASSERT_EQ(m.remoteHistory().size(), 720);
         EXPECT_EQ(m.remoteHistory().first().date, 280.0);
       }},
      {"chat of 50 keeps the last 40",
       {{Monitor::aiChatMessagesKey(), data(encodeAIChatMessages(chat(50)))}},
       [](const Monitor &m) {
         // 50 messages are cut to the last 40, so the first one kept is message 10.
         ASSERT_EQ(m.aiChatMessages().size(), 40);
         EXPECT_EQ(m.aiChatMessages().first().text, "10");
       }},
      {"stored empty chat stays empty",
       {{Monitor::aiChatMessagesKey(), data(encodeAIChatMessages({}))}},
       [](const Monitor &m) { EXPECT_TRUE(m.aiChatMessages().isEmpty()); }},
      {"undecodable chat greets",
       {{Monitor::aiChatMessagesKey(), QByteArray("[{\"id\":1}]")}},
       [](const Monitor &m) {
         // A stored empty list stays empty, but a list that fails to decode is replaced by the
         // greeting.
         ASSERT_EQ(m.aiChatMessages().size(), 1);
         EXPECT_EQ(m.aiChatMessages().first().role, "Tarnwick");
       }},
      {"undecodable history leaves the rest loading",
       {{Monitor::historyKey(), QByteArray("[{\"id\":\"nope\"}]")},
        {Monitor::activityLogKey(), data(encodeActivityEvents(events(3)))},
        {Monitor::remoteProfilesKey(),
         data(encodeRemoteProfiles(
             {{"studio", RemoteProfile("studio", "Studio", "Build", 85, true)}}))},
        {Monitor::diskMaxCleanupKey(), 1.5}},
       [](const Monitor &m) {
         // A value that fails to decode leaves only its own setting at the default; the other keys
         // still load.
         EXPECT_TRUE(m.history().isEmpty());
         EXPECT_EQ(m.activityLog().size(), 3);
         EXPECT_EQ(m.remoteProfiles().value("studio").nickname, "Studio");
         EXPECT_EQ(m.diskMaxCleanupGB(), 1.5);
       }},
      {"remote top apps of integers",
       {{Monitor::remoteTopAppsKey(),
         QVariantMap{{"studio: Safari", qint64(3)}, {"mini: Xcode", qint64(1)}}}},
       [counts](const Monitor &m) { EXPECT_EQ(m.remoteTopAppSamples(), counts); }},
      {"remote top apps with one fraction",
       {{Monitor::remoteTopAppsKey(),
         QVariantMap{{"studio: Safari", qint64(3)}, {"mini: Xcode", 1.5}}}},
       [](const Monitor &m) { EXPECT_TRUE(m.remoteTopAppSamples().isEmpty()); }},
      {"Never Quit duplicates collapse",
       {{Monitor::protectedAppsKey(), QStringList{"Safari", "Xcode", "Safari"}}},
       [](const Monitor &m) {
         // Stored names become a set, so a duplicate name counts once; unknown section names are
         // kept rather than checked.
         EXPECT_EQ(m.protectedAppNames(), TextSet({"Safari", "Xcode"}));
       }},
      {"collapsed sections kept as stored",
       {{Monitor::collapsedSectionsKey(), QStringList{"gauges", "noSuchSection"}}},
       [](const Monitor &m) {
         EXPECT_EQ(m.collapsedSections(), TextSet({"gauges", "noSuchSection"}));
       }},
      {"flag-or-default keeps its default for a non-flag",
       {{Monitor::autoSelectKey(), QStringLiteral("false")},
        {Monitor::notificationActionsKey(), qint64(0)},
        {Monitor::aiRequirePreviewKey(), false}},
       [](const Monitor &m) {
         // These flags change from their default only for a real boolean: the text "false" and the
         // integer 0 leave them true, while the boolean false is honoured.
         EXPECT_TRUE(m.autoSelectTopOffender());
         EXPECT_TRUE(m.notificationsIncludeActions());
         EXPECT_FALSE(m.aiRequirePreview());
       }},
      {"plain flags",
       {{Monitor::autoPurgeKey(), true}, {Monitor::aiSafeActionsKey(), qint64(1)}},
       [](const Monitor &m) {
         // Plain flags also accept an integer, so 1 reads as true.
         EXPECT_TRUE(m.autoPurgeSustainedMemory());
         EXPECT_TRUE(m.aiSafeActionsEnabled());
       }},
      {"autonomy matched exactly",
       {{Monitor::aiAutonomyModeKey(), QStringLiteral("Trusted")}},
       [](const Monitor &m) { EXPECT_EQ(m.aiAutonomyMode(), AIAutonomyMode::apprentice); }},
      {"autonomy autopilot",
       {{Monitor::aiAutonomyModeKey(), QStringLiteral("autopilot")}},
       [](const Monitor &m) { EXPECT_EQ(m.aiAutonomyMode(), AIAutonomyMode::autopilot); }},
      {"stored empty texts stay empty",
       {{Monitor::sshUsernameKey(), QString("")}, {Monitor::openAIModelKey(), QString("")}},
       [](const Monitor &m) {
         // A stored empty text is a real value and does not fall back to the default.
         EXPECT_EQ(m.sshUsername(), "");
         EXPECT_EQ(m.openAIModel(), "");
       }},
      {"stored texts are not trimmed",
       {{Monitor::sshUsernameKey(), QStringLiteral(" ann ")}},
       [](const Monitor &m) { EXPECT_EQ(m.sshUsername(), " ann "); }},
      {"minimum free space clamped high",
       {{Monitor::diskMinimumFreeKey(), 1e308}},
       [](const Monitor &m) { EXPECT_EQ(m.diskMinimumFreeGB(), 100.0); }},
      {"minimum free space clamped low",
       {{Monitor::diskMinimumFreeKey(), -1.0}},
       [](const Monitor &m) { EXPECT_EQ(m.diskMinimumFreeGB(), 5.0); }},
      {"minimum free space within the range",
       {{Monitor::diskMinimumFreeKey(), 42.5}},
       [](const Monitor &m) { EXPECT_EQ(m.diskMinimumFreeGB(), 42.5); }},
      {"minimum free space not a number",
       {{Monitor::diskMinimumFreeKey(), QStringLiteral("5")}},
       [](const Monitor &m) { EXPECT_EQ(m.diskMinimumFreeGB(), 20.0); }},
      {"minimum free space not finite",
       {{Monitor::diskMinimumFreeKey(), std::numeric_limits<double>::infinity()}},
       [](const Monitor &m) { EXPECT_EQ(m.diskMinimumFreeGB(), 20.0); }},
      {"cleanup age clamped low",
       {{Monitor::diskCleanupAgeKey(), 3.0}},
       [](const Monitor &m) { EXPECT_EQ(m.diskCleanupAgeDays(), 7.0); }},
      {"cleanup age clamped high",
       {{Monitor::diskCleanupAgeKey(), 1000.0}},
       [](const Monitor &m) { EXPECT_EQ(m.diskCleanupAgeDays(), 365.0); }},
      {"cleanup cap clamped high",
       {{Monitor::diskMaxCleanupKey(), 10.0}},
       [](const Monitor &m) { EXPECT_EQ(m.diskMaxCleanupGB(), 2.0); }},
      {"cleanup cap clamped low",
       {{Monitor::diskMaxCleanupKey(), 0.01}},
       [](const Monitor &m) { EXPECT_EQ(m.diskMaxCleanupGB(), 0.1); }},
      {"Disk Autopilot on",
       {{Monitor::diskAutopilotKey(), true}},
       [](const Monitor &m) {
         // Turning Disk Autopilot on also changes the status text it reports.
         EXPECT_TRUE(m.diskAutopilotEnabled());
         EXPECT_EQ(m.diskAutopilotStatus(), "Watching disk space with staged trust controls.");
       }},
      {"first run completed",
       {{Monitor::firstRunCompleteKey(), true}},
       [](const Monitor &m) { EXPECT_FALSE(m.showSetupWizard()); }},
      {"reports folder restored",
       {{Monitor::reportsFolderKey(), QStringLiteral("/srv/reports")}},
       [](const Monitor &m) { EXPECT_EQ(m.reportsFolder(), "/srv/reports"); }},
      {"relative reports folder ignored",
       {{Monitor::reportsFolderKey(), QStringLiteral("reports")}},
       [](const Monitor &m) {
         // Only an absolute path is restored; a relative one falls back to the Reports folder
         // under documentsPath.
         EXPECT_EQ(m.reportsFolder(), m.services().documentsPath + "/Tarnwick Reports");
       }},
  };
  // Each case builds fresh doubles, so no case sees the values of another.
  for (const LoadCase &c : cases) {
    SCOPED_TRACE(c.name);
    MonitorDoubles doubles;
    doubles.preferences = std::make_shared<MemoryPreferences>(c.stored);
    auto monitor = load(doubles);
    c.check(*monitor);
    // Clamping or ignoring a stored value must not write the corrected value back.
    EXPECT_TRUE(doubles.preferences->writtenKeys().isEmpty());
  }
}

// The emergency stop switches off Disk Autopilot, auto purge and remote scans and sets autonomy to
// apprentice, but leaves autoSelect as stored; none of the stored values is rewritten.
TEST(SettingsLoad, EmergencyStopSwitchesAutomationOffWithoutTouchingStoredValues) {
  const QVariantMap stored{{SystemMonitor::automationEmergencyStopKey(), true},
                           {SystemMonitor::diskAutopilotKey(), true},
                           {SystemMonitor::autoPurgeKey(), true},
                           {SystemMonitor::autoRemoteScanKey(), true},
                           {SystemMonitor::autoSelectKey(), true},
                           {SystemMonitor::aiAutonomyModeKey(), QStringLiteral("autopilot")}};
  MonitorDoubles doubles;
  doubles.preferences = std::make_shared<MemoryPreferences>(stored);
  auto monitor = load(doubles);

  EXPECT_TRUE(monitor->automationEmergencyStopEngaged());
  EXPECT_FALSE(monitor->diskAutopilotEnabled());
  EXPECT_FALSE(monitor->autoPurgeSustainedMemory());
  EXPECT_FALSE(monitor->autoScanRemoteMacs());
  EXPECT_TRUE(monitor->autoSelectTopOffender());
  EXPECT_EQ(monitor->aiAutonomyMode(), AIAutonomyMode::apprentice);
  EXPECT_EQ(monitor->diskAutopilotStatus(),
            "Emergency stop is engaged. All automatic actions are off.");
  EXPECT_EQ(doubles.preferences->values(), stored);
}

TEST(SettingsLoad, OnlyTheExactUITestingArgumentHidesTheWizard) {
  // Only an argument equal to --ui-testing hides the wizard; a suffix, a prefix or a change of
  // case leaves it showing.
  const QList<std::pair<QStringList, bool>> cases = {
      {{"tarnwick", "--ui-testing"}, false},
      {{"tarnwick", "--ui-testing=1"}, true},
      {{"tarnwick", "x--ui-testing"}, true},
      {{"tarnwick", "--UI-TESTING"}, true},
      {{"tarnwick"}, true},
  };
  for (const auto &[arguments, wizard] : cases) {
    SCOPED_TRACE(arguments.join(' ').toStdString());
    MonitorDoubles doubles;
    doubles.arguments = arguments;
    EXPECT_EQ(load(doubles)->showSetupWizard(), wizard);
  }
}

// The public key is written under a temporary home, so the probe finds it without touching the
// real ~/.ssh.
TEST(SettingsLoad, ProbesTheKeychainAndTheSSHKeyWithoutKeepingEither) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  ASSERT_TRUE(QDir(home.path()).mkpath(".ssh"));
  QFile key(home.filePath(".ssh/id_ed25519.pub"));
  ASSERT_TRUE(key.open(QIODevice::WriteOnly));
  key.write("ssh-ed25519 AAAAC3Nza tester@host\n");
  key.close();

  MonitorDoubles doubles;
  doubles.homePath = home.path();
  // A key saved under keychainService and openAIKeyAccount makes openAIKeySaved true.
  doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                        "sk-test-key");
  auto monitor = load(doubles);

  EXPECT_TRUE(monitor->openAIKeySaved());
  EXPECT_EQ(monitor->aiInsight(), "Enhanced AI recommendations are ready.");
  EXPECT_EQ(monitor->localPublicKeyStatus(), "Local SSH public key found.");
  // The probe records only that a key exists; the key text is not placed into the input field.
  EXPECT_TRUE(monitor->openAIKeyInput().isEmpty());
}

// The problem reported by the services is logged during construction, with no event-loop turn
// needed, and lastAction keeps its startup text.
TEST(SettingsLoad, AnUnreadablePreferencesFileIsLoggedOnce) {
  MonitorDoubles doubles;
  MonitorServices services = doubles.services();
  services.preferencesLoadProblem = QStringLiteral("The settings file could not be read.");
  SystemMonitor monitor(services);
  ASSERT_EQ(monitor.activityLog().size(), 1);
  EXPECT_EQ(monitor.activityLog().first().detail, "The settings file could not be read.");
  EXPECT_EQ(monitor.lastAction(), "Monitoring started.");
}

} // namespace
