/*
 * Installs the running program for the current user. It refuses a program under a system folder,
 * runs the program with --version, copies only the executable into a folder under ~/.local/opt,
 * requires the staged copy to answer --version as well, and then writes a desktop entry and icon
 * under the XDG data folder. The checks run on the calling thread. The copy and the launcher
 * writes run on the long-job pool with copied values, and the result is posted back to the store
 * through the handback. installInProgress_ keeps a second install from starting until that posted
 * callback runs.
 */
#include "model/home_path.h"
#include "monitor/system_monitor.h"
#include "platform/atomic_file.h"
#include "platform/desktop_entry.h"
#include "platform/folder_install.h"
#include "platform/xdg_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QRunnable>
#include <filesystem>

namespace {

// How long the program gets to answer --version; it prints one line and
// ends before any window or service starts.
constexpr double kStartCheckSeconds = 10.0;

// Folders that the system's packages own: a program there is already
// installed for every user, and copying its folder would copy theirs.
const char *const kSystemFolders[] = {"/usr",   "/bin",   "/sbin",      "/lib",
                                      "/lib32", "/lib64", "/libx32",    "/opt",
                                      "/snap",  "/app",   "/nix/store", "/var/lib/flatpak"};

// The launcher's picture: a gauge on a rounded tile, drawn at any size.
const QByteArray kLauncherIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 128 128">
<rect x="8" y="8" width="112" height="112" rx="26" fill="#1f5fbf"/>
<path d="M30 86a34 34 0 1 1 68 0" fill="none" stroke="#ffffff" stroke-width="10" stroke-linecap="round"/>
<path d="M64 86L84 56" stroke="#ffcf3f" stroke-width="8" stroke-linecap="round"/>
<circle cx="64" cy="86" r="8" fill="#ffffff"/>
</svg>
)";

// Travels by value from the pool thread to the posted callback. launcherProblem is filled only
// when the copy installed.
struct InstallOutcome {
  FolderInstallResult copy;
  // Why the launcher entry or its icon could not be written; empty when they were.
  QString launcherProblem;
};

std::optional<QString> systemFolderHolding(const QString &program) {
  const QString canonical = QFileInfo(program).canonicalFilePath();
  // Both the cleaned path and the link-resolved path are checked, so a link in the home folder
  // that points into /usr is refused too. A missing file has an empty canonical path and is
  // skipped. Appending '/' keeps "/optional/x" from matching "/opt".
  for (const QString &path : {QDir::cleanPath(program), canonical}) {
    if (path.isEmpty()) continue;
    // The folder returned is the one holding the program, such as /usr/bin for /usr/bin/tarnwick,
    // not the matched prefix.
    for (const char *folder : kSystemFolders)
      if (path.startsWith(QLatin1String(folder) + u'/')) return QFileInfo(program).absolutePath();
  }
  return std::nullopt;
}

// Why the program at `path` is not a Tarnwick that starts, or nothing when
// it answered --version as Tarnwick does.
std::optional<QString> startProblem(ProcessLauncher &launcher, const QString &path) {
  // The checks go from launch to time-out to exit status to output, so each reason names the first
  // thing that went wrong. The output must begin with "Tarnwick ", space included.
  const LaunchResult run = launcher.run(path, {QStringLiteral("--version")}, kStartCheckSeconds);
  if (!run.launched) return QStringLiteral("it could not be started");
  if (run.timedOut)
    return QStringLiteral("it did not answer within %1 seconds").arg(kStartCheckSeconds);
  if (run.exitCode != 0) return QStringLiteral("it ended with status %1").arg(run.exitCode);
  if (!run.standardOutput.startsWith("Tarnwick "))
    return QStringLiteral("it did not answer --version as Tarnwick does");
  return std::nullopt;
}

std::optional<QString> makeParentFolder(const QString &filePath) {
  std::error_code error;
  // Creates every missing parent folder; a folder that already exists is not an error.
  std::filesystem::create_directories(
      std::filesystem::path(QFile::encodeName(QFileInfo(filePath).absolutePath()).toStdString()),
      error);
  if (error) return QString::fromLocal8Bit(error.message().c_str());
  return std::nullopt;
}

// The desktop's launcher finds the installed copy through this entry, and
// shows it with the icon beside the theme's others. Both are written only
// after the copy is in place, and never through a link.
QString writeLauncherEntry(const QString &entryPath, const QString &iconPath,
                           const QString &executable) {
  // Both destinations are checked and their folders made before anything is written. The icon goes
  // first, so the entry is written only after the icon write succeeded.
  for (const QString &path : {iconPath, entryPath}) {
    if (QFileInfo(path).isSymLink()) return QStringLiteral("%1 is a symbolic link").arg(path);
    if (const std::optional<QString> failed = makeParentFolder(path)) return *failed;
  }
  if (const std::optional<QString> failed = writeFileAtomically(iconPath, kLauncherIcon))
    return *failed;
  const QByteArray entry =
      desktopApplicationEntry(SystemMonitor::installedAppName(), QStringList{executable},
                              SystemMonitor::launchAgentLabel());
  // An empty string means both files were written.
  return writeFileAtomically(entryPath, entry).value_or(QString());
}

} // namespace

// Each of these is empty when the folder it lies in cannot be named.

QString SystemMonitor::applicationsFolder() const {
  // With home /home/u, the install folder is /home/u/.local/opt/<installedAppName> and the
  // executable inside it is named tarnwick. An empty home empties all three paths.
  if (services_.homePath.isEmpty()) return {};
  return services_.homePath + QStringLiteral("/.local/opt");
}

QString SystemMonitor::installedAppPath() const {
  const QString folder = applicationsFolder();
  return folder.isEmpty() ? QString() : folder + u'/' + installedAppName();
}

QString SystemMonitor::installedExecutablePath() const {
  const QString app = installedAppPath();
  return app.isEmpty() ? QString() : app + QStringLiteral("/tarnwick");
}

QString SystemMonitor::launcherEntryPath() const {
  const QString data = xdgDataHome(services_.homePath);
  if (data.isEmpty()) return {};
  return data + QStringLiteral("/applications/") + launchAgentLabel() + QStringLiteral(".desktop");
}

QString SystemMonitor::launcherIconPath() const {
  const QString data = xdgDataHome(services_.homePath);
  if (data.isEmpty()) return {};
  return data + QStringLiteral("/icons/hicolor/scalable/apps/") + launchAgentLabel() +
         QStringLiteral(".svg");
}

void SystemMonitor::installToApplications() {
  const QString program = services_.applicationFilePath;
  if (program.isEmpty()) {
    report(QStringLiteral("Could not locate the running program."));
    return;
  }
  if (installInProgress_) {
    report(QStringLiteral("An install is already running."));
    return;
  }
  const QString destination = installedAppPath();
  const QString entryPath = launcherEntryPath();
  const QString iconPath = launcherIconPath();
  // The icon path shares the entry path's base folder and so needs no test of its own.
  // XDG_DATA_HOME is named as the cause only when the install folder itself could be named.
  if (destination.isEmpty() || entryPath.isEmpty()) {
    report(QStringLiteral("Install did not complete. The folders to install into cannot be named, "
                          "because ") +
           unnamedFolderReason(destination.isEmpty() ? nullptr : "XDG_DATA_HOME") + u'.');
    return;
  }
  for (const QString &path : {program, destination, entryPath}) {
    if (lostBytesInDecoding(path)) {
      report(QStringLiteral("Install did not complete. The path %1 is not valid UTF-8 text.")
                 .arg(path));
      return;
    }
  }
  if (const std::optional<QString> folder = systemFolderHolding(program)) {
    report(QStringLiteral("Install did not complete. The running program %1 is in the system "
                          "folder %2, where it is already installed for every user.")
               .arg(program, *folder));
    return;
  }
  const QString shownFolder = abbreviatingHome(applicationsFolder(), services_.homePath);
  const QString executable = installedExecutablePath();
  const QString executableName = QFileInfo(executable).fileName();
  // Everything the job needs is captured by value, including shared owners of the launcher and the
  // trash, so the pool thread never reads the store.
  const std::shared_ptr<ProcessLauncher> launcher = services_.launcher;
  const std::shared_ptr<Trash> trash = services_.trash;
  // Set before the job starts and cleared first in the posted callback, whatever the outcome.
  installInProgress_ = true;
  assignLastAction(QStringLiteral("Installing Tarnwick to %1…").arg(shownFolder));

  longJobPool().start(
      QRunnable::create([handback = handback_, program, destination, executable, executableName,
                         entryPath, iconPath, shownFolder, launcher, trash] {
        InstallOutcome outcome;
        // The running program is tested before copying, so a file at the program's path that is
        // not a working Tarnwick never gets copied.
        if (const std::optional<QString> notOurs = startProblem(*launcher, program)) {
          outcome.copy.error =
              QStringLiteral("%1 is not a Tarnwick program: %2.").arg(program, *notOurs);
        } else {
          // Only the executable: the libraries it needs come from the system.
          outcome.copy = installFilesAsFolder(
              {InstallFile{program, executableName}}, destination, *trash,
              [&](const QString &staged) -> std::optional<QString> {
                // Runs the executable in the staged folder and returns a sentence when it does not
                // start as Tarnwick.
                if (const std::optional<QString> problem =
                        startProblem(*launcher, staged + u'/' + executableName))
                  return QStringLiteral("The installed copy did not start: %1.").arg(*problem);
                return std::nullopt;
              });
        }
        // Launcher files are written only after the copy is installed, still on the pool thread.
        if (outcome.copy.installed)
          outcome.launcherProblem = writeLauncherEntry(entryPath, iconPath, executable);
        // Runs later on the store's side, with the outcome and the shown folder captured by value.
        handback->post([outcome, shownFolder](SystemMonitor &store) {
          store.installInProgress_ = false;
          if (!outcome.copy.installed) {
            store.report(QStringLiteral("Install did not complete. ") + outcome.copy.error);
            return;
          }
          QString sentence = QStringLiteral("Installed Tarnwick to %1.").arg(shownFolder);
          // The install still counts as done; the previous copy's location is added to the
          // sentence so it can be found.
          if (!outcome.copy.keptPreviousCopy.isEmpty())
            sentence += QStringLiteral(" The previous copy could not be moved to the Trash and "
                                       "was kept at %1.")
                            .arg(outcome.copy.keptPreviousCopy);
          if (!outcome.launcherProblem.isEmpty())
            sentence += QStringLiteral(" The launcher entry could not be written: %1.")
                            .arg(outcome.launcherProblem);
          store.report(sentence);
        });
      }));
}
