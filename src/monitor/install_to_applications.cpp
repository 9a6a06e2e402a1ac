#include "model/home_path.h"
#include "monitor/system_monitor.h"
#include "platform/atomic_file.h"
#include "platform/desktop_entry.h"
#include "platform/folder_install.h"
#include "platform/xdg_paths.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QRunnable>
#include <filesystem>

namespace {

struct InstallOutcome {
  FolderInstallResult copy;
  // Why the launcher entry could not be written; empty when it was.
  QString launcherProblem;
};

// The desktop's launcher finds the installed copy through this entry. It is
// written only after the copy is in place, and never through a link.
QString writeLauncherEntry(const QString &entryPath, const QString &executable) {
  if (QFileInfo(entryPath).isSymLink())
    return QStringLiteral("%1 is a symbolic link").arg(entryPath);
  std::error_code error;
  std::filesystem::create_directories(
      std::filesystem::path(QFile::encodeName(QFileInfo(entryPath).absolutePath()).toStdString()),
      error);
  if (error) return QString::fromLocal8Bit(error.message().c_str());
  const QByteArray entry =
      desktopApplicationEntry(SystemMonitor::installedAppName(), QStringList{executable});
  return writeFileAtomically(entryPath, entry).value_or(QString());
}

} // namespace

QString SystemMonitor::applicationsFolder() const {
  return services_.homePath + QStringLiteral("/.local/opt");
}

QString SystemMonitor::installedAppPath() const {
  return applicationsFolder() + u'/' + installedAppName();
}

QString SystemMonitor::installedExecutablePath() const {
  const QString name = QFileInfo(services_.applicationFilePath).fileName();
  return name.isEmpty() ? QString() : installedAppPath() + u'/' + name;
}

QString SystemMonitor::launcherEntryPath() const {
  return xdgDataHome(services_.homePath) + QStringLiteral("/applications/") + launchAgentLabel() +
         QStringLiteral(".desktop");
}

void SystemMonitor::installToApplications() {
  if (services_.applicationFilePath.isEmpty()) {
    report(QStringLiteral("Could not locate the running app bundle."));
    return;
  }
  if (installInProgress_) {
    report(QStringLiteral("An install is already running."));
    return;
  }
  const QString source = QFileInfo(services_.applicationFilePath).absolutePath();
  const QString destination = installedAppPath();
  const QString executable = installedExecutablePath();
  const QString entryPath = launcherEntryPath();
  const QString shownFolder = abbreviatingHome(applicationsFolder(), services_.homePath);
  installInProgress_ = true;
  assignLastAction(QStringLiteral("Installing Tarnwick to %1…").arg(shownFolder));

  longJobPool().start(
      QRunnable::create([this, source, destination, executable, entryPath, shownFolder] {
        InstallOutcome outcome;
        outcome.copy = installFolderCopy(source, destination);
        if (outcome.copy.installed)
          outcome.launcherProblem = writeLauncherEntry(entryPath, executable);
        QMetaObject::invokeMethod(
            this,
            [this, outcome, shownFolder] {
              installInProgress_ = false;
              if (!outcome.copy.installed) {
                report(QStringLiteral("Install did not complete. ") + outcome.copy.error);
                return;
              }
              QString sentence = QStringLiteral("Installed Tarnwick to %1.").arg(shownFolder);
              if (!outcome.copy.keptPreviousCopy.isEmpty())
                sentence += QStringLiteral(" The previous copy could not be moved to the Trash and "
                                           "was kept at %1.")
                                .arg(outcome.copy.keptPreviousCopy);
              if (!outcome.launcherProblem.isEmpty())
                sentence += QStringLiteral(" The launcher entry could not be written: %1.")
                                .arg(outcome.launcherProblem);
              report(sentence);
            },
            Qt::QueuedConnection);
      }));
}
