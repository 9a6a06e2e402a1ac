#include "model/home_path.h"
#include "monitor/system_monitor.h"
#include "platform/atomic_file.h"
#include "platform/desktop_entry.h"
#include "platform/xdg_paths.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>

// Linux reads $XDG_CONFIG_HOME/autostart at each login and starts every
// entry in it, so the entry's presence is the whole switch: there is nothing
// to load or unload in the running session.

QString SystemMonitor::launchAgentFolder() const {
  return xdgConfigHome(services_.homePath) + QStringLiteral("/autostart");
}

QString SystemMonitor::launchAgentPath() const {
  return launchAgentFolder() + u'/' + launchAgentLabel() + QStringLiteral(".desktop");
}

void SystemMonitor::enableLaunchAtLogin() {
  const QString folder = launchAgentFolder();
  const QString agent = launchAgentPath();
  // The installed copy when there is one, else wherever this one runs from.
  const QString installed = installedExecutablePath();
  const QString program = !installed.isEmpty() && QFileInfo(installed).isExecutable()
                              ? installed
                              : services_.applicationFilePath;

  if (QFileInfo(folder).isSymLink()) {
    report(QStringLiteral("Blocked launch-at-login setup because %1 is a symbolic link.")
               .arg(abbreviatingHome(folder, services_.homePath)));
    return;
  }
  std::error_code error;
  std::filesystem::create_directories(
      std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
  if (error) {
    report(QStringLiteral("Could not enable launch at login: ") +
           QString::fromLocal8Bit(error.message().c_str()));
    return;
  }
  if (QFileInfo(agent).isSymLink()) {
    report(QStringLiteral("Blocked launch-at-login setup because the agent file is a symbolic "
                          "link."));
    return;
  }
  if (program.isEmpty()) {
    report(QStringLiteral("Could not enable launch at login: the running program's path is "
                          "unknown."));
    return;
  }
  if (const std::optional<QString> failure =
          writeFileAtomically(agent, desktopApplicationEntry(installedAppName(), {program}))) {
    report(QStringLiteral("Could not enable launch at login: ") + *failure);
    return;
  }
  report(QStringLiteral("Enabled launch at login."));
}

void SystemMonitor::disableLaunchAtLogin() {
  const QString agent = launchAgentPath();
  const QFileInfo info(agent);
  if (info.isSymLink()) {
    report(QStringLiteral("Blocked launch-at-login removal because the agent file is a symbolic "
                          "link."));
    return;
  }
  if (info.exists()) {
    // Never deleted: the entry goes to the Trash, from where it can be put
    // back.
    QFile file(agent);
    if (!file.moveToTrash()) {
      report(QStringLiteral("Could not disable launch at login: ") + file.errorString());
      return;
    }
  }
  report(QStringLiteral("Disabled launch at login."));
}
