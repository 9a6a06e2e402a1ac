/*
 * Measures and ranks the space taken by the system's and the user's storage areas.
 * measureStorageAreas builds the table through linuxStorageAreas, with nested areas listed inside
 * their outer ones, copies the snapshot's disk figures and hands both to a long-job worker.
 * storageAreaMeasurementWorker runs du on up to three areas at a time, adds a remainder row for
 * used space on the home volume that no measured area explains, and sorts the rows.
 * storageAreasCompletion is posted back to publish the rows and the status. The scan-in-progress
 * flag keeps a second scan from starting until completion clears it.
 */
#include "actions/storage_areas.h"

#include "model/values.h"
#include "monitor/system_monitor.h"
#include "platform/trash.h"
#include "platform/xdg_paths.h"
#include "sampling/sort_orders.h"
#include "sampling/stable_merge_sort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <algorithm>
#include <limits>
#include <sys/stat.h>

namespace {

// Bytes in one GiB, used both to convert usedGB and as the remainder threshold.
constexpr std::int64_t kGiB = 1073741824;
// The time limit passed to runCommand for each du.
constexpr double kDuTimeoutSeconds = 60;
// At most this many du processes run at once.
constexpr int kConcurrentMeasurements = 3;

// stat follows links, so a link to an existing folder counts as present and a dangling link does
// not.
bool existsAt(const QString &path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

// Example: "  2048\t/usr\n" skips the leading blanks, stops at the tab, and gives 2048 KiB, that
// is 2097152 bytes.
std::optional<std::int64_t> duReportedBytes(const QString &output) {
  // du prints the total, a tab and the path: the total is the first word.
  qsizetype start = 0;
  while (start < output.size() && (output[start] == u' ' || output[start] == u'\t'))
    ++start;
  qsizetype end = start;
  while (end < output.size() && output[end] != u' ' && output[end] != u'\t')
    ++end;
  if (end == start) return std::nullopt;
  const std::optional<std::int64_t> kib = parseInt64(output.mid(start, end - start));
  // The bounds are checked before multiplying, so a KiB count whose byte value exceeds int64 gives
  // nothing and never overflows.
  if (!kib || *kib > std::numeric_limits<std::int64_t>::max() / 1024 ||
      *kib < std::numeric_limits<std::int64_t>::min() / 1024)
    return std::nullopt;
  return *kib * 1024;
}

std::optional<DiskStorageOffender> storageRemainderRow(double usedGB,
                                                       const QList<DiskStorageOffender> &rows,
                                                       const QString &volumeTop) {
  // A negative usedGB is clamped to 0; the 128-bit sum cannot overflow however many rows are
  // added.
  const std::int64_t used = truncateToInt64(std::max(usedGB, 0.0) * static_cast<double>(kGiB));
  __extension__ using Wide = __int128;
  Wide measured = 0;
  for (const DiskStorageOffender &row : rows)
    measured += row.bytes;
  const Wide remainder = Wide(used) - measured;
  // Example: 50 GiB used and 48.5 GiB measured leave 1.5 GiB, which gives a row; exactly 1 GiB or
  // less gives none.
  if (remainder <= kGiB) return std::nullopt;
  // Mostly readable data no area covers (the rest of the home folder, other
  // accounts, the temporary folder), so the name says both.
  return DiskStorageOffender(QStringLiteral("Other (not measured or unreadable)"), volumeTop,
                             static_cast<std::int64_t>(remainder));
}

QStringList storageAreaDuArguments(const QString &path, const QStringList &inside) {
  // -s gives one total, -k counts in KiB, and -x stays on the area's own file system.
  QStringList arguments{QStringLiteral("-sk"), QStringLiteral("-x")};
  for (const QString &area : inside) {
    // du matches the pattern against each path it meets, as a shell glob.
    QString pattern;
    for (const QChar c : area) {
      // Example: "/data/[old]" becomes "/data/\[old\]", so du excludes that exact folder instead
      // of reading the brackets as a character class.
      if (c == u'*' || c == u'?' || c == u'[' || c == u']' || c == u'\\') pattern += u'\\';
      pattern += c;
    }
    arguments.append(QStringLiteral("--exclude=") + pattern);
  }
  arguments.append(path);
  return arguments;
}

QList<StorageAreaEntry> linuxStorageAreas(const QString &home, const XdgUserFolders &userFolders,
                                          const QString &dataHome, const QString &caches,
                                          const QString &trash, const QString &systemRoot) {
  // A root of "/" becomes empty so that paths read "/usr" and not "//usr".
  const QString root = systemRoot == QLatin1String("/") ? QString() : systemRoot;
  // The system-wide areas first, then the user's; each only where present.
  const QList<std::pair<QString, QString>> areas{
      {QStringLiteral("System Software (/usr)"), root + QStringLiteral("/usr")},
      {QStringLiteral("System Data (/var)"), root + QStringLiteral("/var")},
      {QStringLiteral("Add-on Software (/opt)"), root + QStringLiteral("/opt")},
      {QStringLiteral("Flatpak Apps"), root + QStringLiteral("/var/lib/flatpak")},
      {QStringLiteral("Snap Apps"), root + QStringLiteral("/var/lib/snapd")},
      {QStringLiteral("Downloads"), userFolders.downloads},
      {QStringLiteral("Documents"), userFolders.documents},
      {QStringLiteral("Desktop"), userFolders.desktop},
      {QStringLiteral("Videos"), userFolders.videos},
      {QStringLiteral("Pictures"), userFolders.pictures},
      {QStringLiteral("Music"), userFolders.music},
      {QStringLiteral("App Data"), dataHome},
      {QStringLiteral("User Caches"), caches},
      {QStringLiteral("Trash"), trash},
  };
  const QString cleanHome = QDir::cleanPath(home);
  QList<StorageAreaEntry> table;
  for (const auto &[name, path] : areas) {
    // Paths are compared after cleanPath, so "/home/u/" and "/home/u" count as one folder.
    const QString cleaned = QDir::cleanPath(path);
    // One row per folder, and never the home folder as a whole.
    if (path.isEmpty() || cleaned == cleanHome) continue;
    if (std::any_of(table.cbegin(), table.cend(),
                    [&](const StorageAreaEntry &entry) { return entry.path == cleaned; }))
      continue;
    table.append({name, cleaned, {}});
  }
  // An area inside another is measured on its own and left out of the outer
  // one, so no byte is counted twice (the Trash inside ~/.local/share,
  // Flatpak inside /var).
  for (StorageAreaEntry &outer : table) {
    // The trailing slash keeps "/var/lib" from matching "/var/library", and an area never lists
    // itself. Example: /var gets /var/lib/flatpak and /var/lib/snapd.
    const QString prefix = outer.path.endsWith(u'/') ? outer.path : outer.path + u'/';
    for (const StorageAreaEntry &inner : table) {
      if (inner.path.startsWith(prefix)) outer.inside.append(inner.path);
    }
  }
  return table;
}

QString volumeTopFolder(const QString &folder) {
  // The canonical path resolves links; it is empty when the folder does not exist, which gives
  // "/".
  QString current = QFileInfo(folder).canonicalFilePath();
  if (current.isEmpty()) return QStringLiteral("/");
  struct stat info {};
  if (::stat(QFile::encodeName(current).constData(), &info) != 0) return QStringLiteral("/");
  // Climbs while the parent is on the same device, stopping at the mount point: for /home/u on its
  // own /home volume, "/home".
  while (current != QLatin1String("/")) {
    const qsizetype slash = current.lastIndexOf(u'/');
    const QString parent = slash <= 0 ? QStringLiteral("/") : current.left(slash);
    struct stat above {};
    if (::stat(QFile::encodeName(parent).constData(), &above) != 0 || above.st_dev != info.st_dev)
      break;
    current = parent;
  }
  return current;
}

QList<SystemMonitor::StorageArea> SystemMonitor::storageAreaTable() const {
  const QString home = services_.homePath;
  QList<StorageArea> table;
  for (const StorageAreaEntry &entry :
       linuxStorageAreas(home, readXdgUserFolders(home), xdgDataHome(home), userCachesFolderPath(),
                         homeTrashFolder(home), storageSystemRoot_))
    table.append({entry.name, entry.path, entry.inside});
  return table;
}

void SystemMonitor::measureStorageAreas() {
  if (diskStorageScanInProgress()) return;
  assignDiskStorageScanInProgress(true);
  assignDiskAutopilotStatus(
      QStringLiteral("Measuring storage areas; large folders can take up to a minute…"));
  const QList<StorageArea> table = storageAreaTable();
  std::optional<VolumeFigures> volume;
  // An unread volume explains nothing: no remainder row.
  if (snapshot() && snapshot()->disk.isKnown())
    volume =
        VolumeFigures{snapshot()->disk.totalGB, snapshot()->disk.freeGB, snapshot()->disk.usedGB};
  // `this` is captured because the worker calls measureFolderSize on it.
  longJobPool().start([this, handback = handback_, table, volume] {
    // At quit every du is stopped, so what it measured is no ranking.
    const QList<DiskStorageOffender> rows = storageAreaMeasurementWorker(table, volume);
    handback->post([rows](SystemMonitor &store) { store.storageAreasCompletion(rows); });
  });
}

QList<DiskStorageOffender>
SystemMonitor::storageAreaMeasurementWorker(const QList<StorageArea> &table,
                                            const std::optional<VolumeFigures> &volume) {
  // Guards `rows` against appends from several pool threads at once.
  QMutex lock;
  QList<DiskStorageOffender> rows;
  {
    // A local pool in its own scope: waitForDone returns only after every task has finished, and
    // the tasks hold references to `lock` and `rows`.
    QThreadPool queue;
    queue.setMaxThreadCount(kConcurrentMeasurements);
    for (const StorageArea &area : table) {
      // Missing areas are skipped without starting a du.
      if (!existsAt(area.path)) continue;
      queue.start([this, area, &lock, &rows] {
        if (std::optional<DiskStorageOffender> row = measureFolderSize(area)) {
          QMutexLocker locked(&lock);
          rows.append(*row);
        }
      });
    }
    queue.waitForDone();
  }
  if (volume) {
    // Only what lies on the home volume explains its used space; an area on
    // another volume (a separate /home, say) is shown but not subtracted.
    const QString home = services_.homePath;
    struct stat homeInfo {};
    QList<DiskStorageOffender> onVolume;
    // If the home folder cannot be stat-ed, onVolume stays empty and the remainder becomes the
    // whole used space.
    if (::stat(QFile::encodeName(home).constData(), &homeInfo) == 0) {
      for (const DiskStorageOffender &row : rows) {
        struct stat info {};
        if (::stat(QFile::encodeName(row.path).constData(), &info) == 0 &&
            info.st_dev == homeInfo.st_dev)
          onVolume.append(row);
      }
    }
    if (std::optional<DiskStorageOffender> rest =
            storageRemainderRow(volume->usedGB, onVolume, volumeTopFolder(home)))
      rows.append(*rest);
  }
  // Equal sizes keep the order in which their measurements finished.
  stableMergeSort(rows, StorageAreaOrder{});
  return rows;
}

// Output without a leading number yields no row, so that area is missing from the ranking.
std::optional<DiskStorageOffender> SystemMonitor::measureFolderSize(const StorageArea &area) {
  const QString output =
      runCommand(QStringLiteral("/usr/bin/du"), storageAreaDuArguments(area.path, area.inside),
                 kDuTimeoutSeconds);
  const std::optional<std::int64_t> bytes = duReportedBytes(output);
  if (!bytes) return std::nullopt;
  return DiskStorageOffender(area.name, area.path, *bytes);
}

void SystemMonitor::storageAreasCompletion(const QList<DiskStorageOffender> &rows) {
  // The rows are assigned before the busy flag is cleared, so a scan started afterwards replaces
  // complete results.
  assignDiskStorageOffenders(rows);
  assignDiskStorageScanInProgress(false);
  if (rows.isEmpty()) {
    assignDiskAutopilotStatus(
        QStringLiteral("Storage scan found no readable folders. Check the folders' permissions."));
  } else {
    // rows.first() is the first row in StorageAreaOrder, and its gigabytes() is shown to one
    // decimal.
    assignDiskAutopilotStatus(QStringLiteral("Storage scan complete. Largest: ") +
                              rows.first().name + QStringLiteral(" at ") +
                              formatFixed(rows.first().gigabytes(), 1) + QStringLiteral(" GB."));
  }
  recordActivity(QStringLiteral("Disk Storage"),
                 QStringLiteral("Ranked ") + QString::number(rows.size()) +
                     QStringLiteral(" volume and user storage areas. Data not measured or "
                                    "unreadable is shown as a remainder; no files were changed."));
}

void SystemMonitor::revealStorageArea(const DiskStorageOffender &offender) {
  // The report names the area by its display name, not by its path.
  if (!services_.opener->reveal(offender.path)) {
    report(QStringLiteral("Could not reveal ") + offender.name +
           QStringLiteral(": no file manager answered."));
    return;
  }
  report(QStringLiteral("Revealed ") + offender.name + QStringLiteral(" in the file manager."));
}
