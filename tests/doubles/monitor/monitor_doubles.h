#pragma once

#include "ai/openai_client.h"
#include "monitor/monitor_services.h"
#include "platform/fixed_volume_source.h"
#include "platform/memory_clipboard.h"
#include "platform/memory_preferences.h"
#include "platform/memory_secret_store.h"
#include "platform/recorded_memory_source.h"
#include "platform/recorded_process_list_source.h"
#include "platform/recording_notification_center.h"
#include "platform/recording_opener.h"
#include "platform/recording_process_viewer.h"
#include "platform/recording_system_actions.h"
#include "platform/recording_trash.h"
#include "platform/scripted_cpu_ticks_source.h"
#include "platform/scripted_process_launcher.h"
#include "platform/settable_clock.h"

#include <memory>

// The store's services made of test doubles, each kept with its own type so
// a test can script it and look at what the store did. The defaults are a
// first run on this platform: empty preferences, no keychain item, no SSH key
// files, no launch arguments beyond the program name, the process list as
// the rows the /proc source gives and this desktop's protected processes.
struct MonitorDoubles {
  std::shared_ptr<SettableClock> clock = std::make_shared<SettableClock>();
  std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
  std::shared_ptr<ScriptedProcessLauncher> launcher = std::make_shared<ScriptedProcessLauncher>();
  std::shared_ptr<ScriptedCPUTicksSource> cpuTicks = std::make_shared<ScriptedCPUTicksSource>();
  // /proc/meminfo that could not be read.
  std::shared_ptr<RecordedMemorySource> memory = std::make_shared<RecordedMemorySource>(
      MemoryTexts{MemoryTextFormat::procMeminfo, {}, {}},
      MemoryPressureInput{MemoryTextFormat::procMeminfo, {}});
  std::shared_ptr<FixedVolumeSource> volume = std::make_shared<FixedVolumeSource>(std::nullopt);
  // Recorded rows, as the /proc source gives them; none until a test sets
  // them. The store reads `processList`, these rows unless a test hands in
  // another source.
  std::shared_ptr<RecordedProcessListSource> processRows =
      std::make_shared<RecordedProcessListSource>();
  std::shared_ptr<ProcessListSource> processList = processRows;
  // This desktop's core processes unless a test says otherwise.
  ProtectedProcessSet protectedProcesses = ProtectedProcessSet::linuxDesktop();
  std::shared_ptr<RecordingSystemActions> systemActions =
      std::make_shared<RecordingSystemActions>();
  std::shared_ptr<MemoryClipboard> clipboard = std::make_shared<MemoryClipboard>();
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  // No process viewer is installed unless a test says so.
  std::shared_ptr<RecordingProcessViewer> processViewer =
      std::make_shared<RecordingProcessViewer>();
  std::shared_ptr<RecordingNotificationCenter> notifications =
      std::make_shared<RecordingNotificationCenter>();
  // Nothing listens on this local port, so a request a test did not point at
  // its own server fails at once and never leaves the machine.
  std::shared_ptr<const OpenAIClient> openAI = std::make_shared<OpenAIClient>(
      QUrl(QStringLiteral("http://127.0.0.1:9")), std::chrono::milliseconds(2000));
  std::shared_ptr<RecordingTrash> trash = std::make_shared<RecordingTrash>();
  QStringList arguments{QStringLiteral("tarnwick")};
  // A folder that does not exist, so no SSH key is found unless a test
  // points this at a folder of its own.
  QString homePath = QStringLiteral("/nonexistent/tarnwick-test-home");
  QString documentsPath = QStringLiteral("/nonexistent/tarnwick-test-home/Documents");
  // Empty: ".cache" in the home folder.
  UserCachesFolder userCaches;
  QString userName = QStringLiteral("tester");
  QString operatingSystemName = QStringLiteral("Tarnwick Test Linux 1.0");
  QString applicationFilePath;
  int activeProcessorCount = 4;
  // Times read the same on every machine.
  QTimeZone timeZone = QTimeZone::utc();
  // Sampling loop: no optional client is installed unless a test says so.
  std::function<bool(const QString &)> isExecutableFile = [](const QString &) { return false; };

  MonitorServices services() const {
    MonitorServices services;
    services.clock = clock;
    services.preferences = preferences;
    services.secrets = secrets;
    services.launcher = launcher;
    services.cpuTicks = cpuTicks;
    services.memory = memory;
    services.volume = volume;
    services.processList = processList;
    services.protectedProcesses = protectedProcesses;
    services.systemActions = systemActions;
    services.clipboard = clipboard;
    services.opener = opener;
    services.processViewer = processViewer;
    services.notifications = notifications;
    services.openAI = openAI;
    services.trash = trash;
    services.arguments = arguments;
    services.homePath = homePath;
    services.applicationFilePath = applicationFilePath;
    services.documentsPath = documentsPath;
    services.userCaches = userCaches;
    services.userName = userName;
    services.operatingSystemName = operatingSystemName;
    services.activeProcessorCount = activeProcessorCount;
    services.timeZone = timeZone;
    services.isExecutableFile = isExecutableFile;
    return services;
  }
};
