#include "monitor/monitor_services.h"

#include "platform/freedesktop_notification_center.h"
#include "platform/json_file_preferences.h"
#include "platform/keychain_secret_store.h"
#include "platform/linux_process_launcher.h"
#include "platform/os_release.h"
#include "platform/user_caches.h"
#include "platform/xdg_paths.h"
#include "platform/xdg_user_dirs.h"

#include <QCoreApplication>
#include <QThread>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

// The login name of the account the program runs as; the environment only
// when the account database has no entry for it.
QString loginName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd *found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name)
    return QString::fromLocal8Bit(found->pw_name);
  return qEnvironmentVariable("USER");
}

QString documentsFolderForReports(const QString &home) {
  // Where user-dirs.dirs names no Documents folder (one set to the home
  // folder switches it off), the home folder; where it names one in no valid
  // text, none: as text it would be another folder.
  const XdgUserFolders personal = readXdgUserFolders(home);
  if (!personal.documents.isEmpty()) return personal.documents;
  if (personal.unnamed.contains(QStringLiteral("XDG_DOCUMENTS_DIR"))) return {};
  return home;
}

} // namespace

MonitorServices MonitorServices::production(const QStringList &arguments) {
  MonitorServices services;
  services.clock = std::make_shared<SystemClock>();
  auto preferences = std::make_shared<JsonFilePreferences>(JsonFilePreferences::defaultFilePath());
  services.preferencesLoadProblem = preferences->takeLoadProblem().value_or(QString());
  services.preferences = preferences;
  services.secrets = std::make_shared<KeychainSecretStore>();
  services.launcher = std::make_shared<LinuxProcessLauncher>();
  services.cpuTicks = makeHostCPUTicksSource();
  services.memory = makeHostMemorySource();
  services.volume = makeHomeVolumeSource();
  services.processList = makeHostProcessListSource();
  services.protectedProcesses = ProtectedProcessSet::host();
  services.systemActions = makeHostSystemActions();
  services.clipboard = std::make_shared<SystemClipboard>();
  services.opener = std::make_shared<DesktopOpener>();
  services.notifications = std::make_shared<FreedesktopNotificationCenter>();
  services.openAI = std::make_shared<OpenAIClient>();
  services.trash = std::make_shared<FreedesktopTrash>();
  services.arguments = arguments;
  services.homePath = homeFolderPath();
  services.homeBytes = homeFolderBytes();
  services.processViewer = std::make_shared<DesktopProcessViewer>(services.homePath);
  services.applicationFilePath = QCoreApplication::applicationFilePath();
  services.documentsPath = documentsFolderForReports(services.homePath);
  services.userCaches = userCachesFolder(services.homePath);
  services.userName = loginName();
  services.operatingSystemName = hostOperatingSystemName();
  services.activeProcessorCount = QThread::idealThreadCount();
  return services;
}
