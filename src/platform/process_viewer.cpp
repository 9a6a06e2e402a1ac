/*
 * Finds the desktop's process viewer among freedesktop entry files and starts it.
 * xdgApplicationFolders gives the folders in priority order. findProcessViewer reads each entry id
 * once, from the first folder that has it, and ranks the candidates: first the known viewers, then
 * other System+Monitor entries. It returns the first candidate that usable accepts.
 * DesktopProcessViewer::open builds a fresh ProcessViewerSearch from the environment on every call
 * and hands the chosen program to its Starter; nothing is cached between calls.
 */
#include "platform/process_viewer.h"

#include "platform/desktop_entry.h"
#include "platform/executable_locations.h"
#include "platform/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <utility>

namespace {

// The viewers a desktop ships, with the desktop (as $XDG_CURRENT_DESKTOP
// names it) whose own each is.
struct KnownViewer {
  const char *id;
  const char *desktop;
};
// Within each group (the current desktop's own viewers, then the rest), findProcessViewer keeps
// this table's order, so the order here is the preference among peers.
constexpr KnownViewer knownViewers[] = {
    {"org.gnome.SystemMonitor.desktop", "GNOME"},    {"gnome-system-monitor.desktop", "GNOME"},
    {"org.kde.plasma-systemmonitor.desktop", "KDE"}, {"xfce4-taskmanager.desktop", "XFCE"},
    {"mate-system-monitor.desktop", "MATE"},         {"lxtask.desktop", "LXDE"},
};

// An entry file holds a few keys; anything larger is not one.
constexpr qint64 entryFileLimit = 256 * 1024;

// Only the file name is compared, and case matters, so "/usr/bin/bash" and "/bin/sh" both count,
// but "/usr/bin/Bash" does not.
bool namesAShell(const QString &program) {
  static const QStringList shells{QStringLiteral("sh"),   QStringLiteral("bash"),
                                  QStringLiteral("dash"), QStringLiteral("zsh"),
                                  QStringLiteral("ksh"),  QStringLiteral("mksh"),
                                  QStringLiteral("csh"),  QStringLiteral("tcsh"),
                                  QStringLiteral("fish"), QStringLiteral("busybox")};
  return shells.contains(QFileInfo(program).fileName());
}

// Case-insensitive, so OnlyShowIn=gnome matches XDG_CURRENT_DESKTOP=GNOME. An empty `items` gives
// false, which is why usable tests onlyShowIn for emptiness before calling this.
bool containsAny(const QStringList &items, const QStringList &wanted) {
  for (const QString &item : items)
    if (wanted.contains(item, Qt::CaseInsensitive)) return true;
  return false;
}

// The program's absolute path: an absolute name as it is, a bare name from
// the executable folders; a relative path with a folder in it is refused.
std::optional<QString> resolvedProgram(const QString &program, const ProcessViewerSearch &search) {
  if (program.isEmpty()) return std::nullopt;
  if (program.contains(u'/')) {
    if (!QDir::isAbsolutePath(program) || !search.isExecutable(program)) return std::nullopt;
    return program;
  }
  // Folders are tried in $PATH order and the first executable hit wins. Relative folders are
  // skipped, so the result is always absolute: "foo" with PATH "bin:/usr/bin" only tries
  // "/usr/bin/foo".
  for (const QString &folder : search.executableFolders) {
    if (!QDir::isAbsolutePath(folder)) continue;
    const QString candidate = QDir(folder).filePath(program);
    if (search.isExecutable(candidate)) return candidate;
  }
  return std::nullopt;
}

// `entry` is also empty when the file could not be read or parsed. Such an id is still recorded,
// so it masks copies of the same id in later folders just as Hidden does.
struct FoundEntry {
  QString filePath;
  std::optional<DesktopEntryFile> entry; // nothing: hidden
};

std::optional<DesktopEntryFile> readEntryFile(const QString &filePath) {
  // Only a regular file: a FIFO would block the read.
  if (!QFileInfo(filePath).isFile()) return std::nullopt;
  QFile file(filePath);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Asking for one byte past the limit tells an oversized file from one exactly at the limit: a
  // read of 262145 bytes is refused.
  const QByteArray text = file.read(entryFileLimit + 1);
  if (text.size() > entryFileLimit) return std::nullopt;
  return parseDesktopEntryFile(text);
}

// The checks run in order: Type, Hidden and Terminal; then OnlyShowIn, which, when present, needs
// a current desktop in it; then any NotShowIn match refuses; then TryExec must resolve. Last, Exec
// must parse to at least a program, and that program must resolve and not be a shell.
std::optional<ProcessViewerEntry> usable(const QString &id, const FoundEntry &found,
                                         const ProcessViewerSearch &search) {
  if (!found.entry) return std::nullopt;
  const DesktopEntryFile &entry = *found.entry;
  if (entry.type != u"Application" || entry.hidden || entry.terminal) return std::nullopt;
  if (!entry.onlyShowIn.isEmpty() && !containsAny(entry.onlyShowIn, search.currentDesktops))
    return std::nullopt;
  if (containsAny(entry.notShowIn, search.currentDesktops)) return std::nullopt;
  if (!entry.tryExec.isEmpty() && !resolvedProgram(entry.tryExec, search)) return std::nullopt;
  std::optional<QStringList> arguments = desktopLaunchArguments(entry, found.filePath);
  if (!arguments || arguments->isEmpty()) return std::nullopt;
  // takeFirst removes the program, so `*arguments` is left holding only what is passed to it.
  const std::optional<QString> program = resolvedProgram(arguments->takeFirst(), search);
  if (!program || namesAShell(*program)) return std::nullopt;
  return ProcessViewerEntry{id, entry.name, found.filePath, *program, *arguments, entry.path};
}

// Example: "/opt/share:rel::/usr/share" with "applications" gives "/opt/share/applications" and
// "/usr/share/applications"; the empty and relative entries are dropped.
QStringList absoluteFolders(const QString &list, const QString &suffix) {
  QStringList folders;
  for (const QString &folder : list.split(u':', Qt::SkipEmptyParts))
    if (QDir::isAbsolutePath(folder)) folders.append(QDir(folder).filePath(suffix));
  return folders;
}

} // namespace

QStringList xdgApplicationFolders(const QString &home) {
  QStringList folders;
  // Left out when its path is not valid text: as text it names another folder.
  if (const QString dataHome = xdgDataHome(home); !dataHome.isEmpty())
    folders.append(QDir(dataHome).filePath(QStringLiteral("applications")));
  QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
  QStringList system = absoluteFolders(dataDirs, QStringLiteral("applications"));
  // This covers XDG_DATA_DIRS being unset or empty, and also the case where it names only relative
  // folders.
  if (system.isEmpty())
    system = absoluteFolders(QStringLiteral("/usr/local/share:/usr/share"),
                             QStringLiteral("applications"));
  // The data home comes first, so a user's entry shadows a system entry with the same id.
  folders.append(system);
  return folders;
}

std::optional<ProcessViewerEntry> findProcessViewer(const ProcessViewerSearch &search) {
  // Desktop file id -> its entry in the first folder that holds it.
  QMap<QString, FoundEntry> entries;
  for (const QString &folder : search.applicationFolders) {
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files);
    for (const QString &name : names) {
      if (entries.contains(name)) continue;
      const QString filePath = QDir(folder).filePath(name);
      FoundEntry found{filePath, readEntryFile(filePath)};
      // The Hidden entry is stored emptied rather than skipped, so the id is still taken and later
      // folders' copies are never read.
      if (found.entry && found.entry->hidden) found.entry.reset();
      entries.insert(name, std::move(found));
    }
  }

  QStringList order;
  // Two passes over the table: first the viewers whose desktop is in currentDesktops, then the
  // others. With ["ubuntu", "GNOME"], both GNOME ids come first.
  for (const bool own : {true, false}) {
    for (const KnownViewer &viewer : knownViewers) {
      const bool isOwn =
          search.currentDesktops.contains(QLatin1String(viewer.desktop), Qt::CaseInsensitive);
      if (isOwn == own) order.append(QLatin1String(viewer.id));
    }
  }
  // QMap iterates by sorted key, so these extra entries follow in id order. The NoDisplay filter
  // applies only to these extra entries, not to the known viewers.
  for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
    if (order.contains(it.key()) || !it->entry || it->entry->noDisplay) continue;
    // This program's own entries are not the desktop's viewer.
    if (it.key().contains(QLatin1String("tarnwick"), Qt::CaseInsensitive)) continue;
    if (it->entry->categories.contains(QLatin1String("System")) &&
        it->entry->categories.contains(QLatin1String("Monitor")))
      order.append(it.key());
  }
  // A preferred id with no file, or one that usable refuses, falls through to the next id in the
  // order.
  for (const QString &id : std::as_const(order)) {
    const auto found = entries.constFind(id);
    if (found == entries.constEnd()) continue;
    if (std::optional<ProcessViewerEntry> entry = usable(id, *found, search)) return entry;
  }
  return std::nullopt;
}

// All three standard streams go to the null device. `error` is written only on failure and only
// when a pointer is given.
bool DesktopProcessViewer::startDetached(const QString &program, const QStringList &arguments,
                                         const QString &workingFolder, QString *error) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  if (!workingFolder.isEmpty()) process.setWorkingDirectory(workingFolder);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  if (process.startDetached()) return true;
  if (error) *error = process.errorString();
  return false;
}

DesktopProcessViewer::DesktopProcessViewer(QString home, Starter starter)
    : home_(std::move(home)), starter_(std::move(starter)) {}

// When nothing is found, the outcome keeps its default kind, notInstalled. When the entry's Name
// is empty, the id is shown instead.
ProcessViewerOutcome DesktopProcessViewer::open() {
  ProcessViewerSearch search;
  search.applicationFolders = xdgApplicationFolders(home_);
  search.currentDesktops =
      qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts);
  search.executableFolders = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
  search.isExecutable = isExecutableFileAt;
  const std::optional<ProcessViewerEntry> entry = findProcessViewer(search);
  ProcessViewerOutcome outcome;
  if (!entry) return outcome;
  outcome.name = entry->name.isEmpty() ? entry->id : entry->name;
  QString error;
  if (starter_(entry->program, entry->arguments, entry->workingFolder, &error)) {
    outcome.kind = ProcessViewerOutcome::Kind::opened;
  } else {
    outcome.kind = ProcessViewerOutcome::Kind::failed;
    outcome.error = error;
  }
  return outcome;
}
