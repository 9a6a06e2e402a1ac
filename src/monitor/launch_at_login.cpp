#include "model/home_path.h"
#include "monitor/system_monitor.h"
#include "platform/atomic_file.h"
#include "platform/desktop_entry.h"
#include "platform/xdg_paths.h"

#include <QFile>
#include <QFileInfo>
#include <filesystem>

namespace {

// The entry's folder (or the entry) and the program it starts, each named by
// a path that must mean the file it names.
std::optional<QString> undecodablePath(const QStringList &paths) {
  if (paths.first().isEmpty())
    return QStringLiteral("the autostart folder cannot be named, because ") +
           unnamedFolderReason("XDG_CONFIG_HOME") + u'.';
  for (const QString &path : paths)
    if (lostBytesInDecoding(path))
      return QStringLiteral("the path %1 is not valid UTF-8 text.").arg(path);
  return std::nullopt;
}

} // namespace

// Linux reads $XDG_CONFIG_HOME/autostart at each login and starts every
// entry in it, so the entry's presence is the whole switch: there is nothing
// to load or unload in the running session.

// Both empty when the settings folder cannot be named.

QString SystemMonitor::launchAgentFolder() const {
  const QString config = xdgConfigHome(services_.homePath);
  return config.isEmpty() ? QString() : config + QStringLiteral("/autostart");
}

QString SystemMonitor::launchAgentPath() const {
  const QString folder = launchAgentFolder();
  return folder.isEmpty() ? QString()
                          : folder + u'/' + launchAgentLabel() + QStringLiteral(".desktop");
}

void SystemMonitor::enableLaunchAtLogin() {
  const QString folder = launchAgentFolder();
  const QString agent = launchAgentPath();
  // The installed copy when there is one, else wherever this one runs from.
  const QString installed = installedExecutablePath();
  const QString program = !installed.isEmpty() && QFileInfo(installed).isExecutable()
                              ? installed
                              : services_.applicationFilePath;

  if (const std::optional<QString> undecodable = undecodablePath({folder, program})) {
    report(QStringLiteral("Could not enable launch at login: ") + *undecodable);
    return;
  }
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
           QString::fromLocal8Bit(error.message().c_str()) + u'.');
    return;
  }
  if (QFileInfo(agent).isSymLink()) {
    report(QStringLiteral("Blocked launch-at-login setup because the autostart entry is a "
                          "symbolic link."));
    return;
  }
  if (program.isEmpty()) {
    report(QStringLiteral("Could not enable launch at login: the running program's path is "
                          "unknown."));
    return;
  }
  if (const std::optional<QString> failure =
          writeFileAtomically(agent, desktopApplicationEntry(installedAppName(), {program}))) {
    report(QStringLiteral("Could not enable launch at login: ") + *failure + u'.');
    return;
  }
  report(QStringLiteral("Enabled launch at login."));
}

void SystemMonitor::disableLaunchAtLogin() {
  const QString agent = launchAgentPath();
  if (const std::optional<QString> undecodable = undecodablePath({agent})) {
    report(QStringLiteral("Could not disable launch at login: ") + *undecodable);
    return;
  }
  const QFileInfo info(agent);
  if (info.isSymLink()) {
    report(QStringLiteral("Blocked launch-at-login removal because the autostart entry is a "
                          "symbolic link."));
    return;
  }
  if (info.exists()) {
    // Never deleted: the entry goes to the Trash, from where it can be put
    // back.
    const TrashResult moved = services_.trash->moveToTrash(agent);
    if (!moved.moved) {
      report(QStringLiteral("Could not disable launch at login: ") + moved.errorDescription + u'.');
      return;
    }
  }
  report(QStringLiteral("Disabled launch at login."));
}
