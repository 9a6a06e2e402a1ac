#include "actions/storage_areas.h"

#include "model/values.h"
#include "monitor/system_monitor.h"
#include "platform/trash.h"
#include "sampling/sort_orders.h"
#include "sampling/stable_merge_sort.h"

#include <QFile>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <algorithm>
#include <limits>
#include <sys/stat.h>

namespace {

constexpr std::int64_t kGiB = 1073741824;
constexpr double kDuTimeoutSeconds = 60;
constexpr int kConcurrentMeasurements = 3;

bool existsAt(const QString &path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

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
  if (!kib || *kib > std::numeric_limits<std::int64_t>::max() / 1024 ||
      *kib < std::numeric_limits<std::int64_t>::min() / 1024)
    return std::nullopt;
  return *kib * 1024;
}

std::optional<DiskStorageOffender> storageRemainderRow(double totalGB, double freeGB,
                                                       const QList<DiskStorageOffender> &rows) {
  const std::int64_t used =
      truncateToInt64(std::max(totalGB - freeGB, 0.0) * static_cast<double>(kGiB));
  __extension__ using Wide = __int128;
  Wide measured = 0;
  for (const DiskStorageOffender &row : rows)
    measured += row.bytes;
  const Wide remainder = Wide(used) - measured;
  if (remainder <= kGiB) return std::nullopt;
  return DiskStorageOffender(QStringLiteral("Other / inaccessible APFS data"), QStringLiteral("/"),
                             static_cast<std::int64_t>(remainder));
}

QList<SystemMonitor::StorageArea> SystemMonitor::storageAreaTable() const {
  const QString home = services_.homePath;
  const auto inHome = [&home](const char *relative) {
    return home + u'/' + QLatin1String(relative);
  };
  // The caches and the Trash are where this system really keeps them.
  return {
      {QStringLiteral("Applications"), QStringLiteral("/Applications")},
      {QStringLiteral("System Library"), QStringLiteral("/Library")},
      {QStringLiteral("System Data (/private/var)"), QStringLiteral("/private/var")},
      {QStringLiteral("macOS System"), QStringLiteral("/System")},
      {QStringLiteral("Downloads"), inHome("Downloads")},
      {QStringLiteral("Documents"), inHome("Documents")},
      {QStringLiteral("Desktop"), inHome("Desktop")},
      {QStringLiteral("Movies"), inHome("Movies")},
      {QStringLiteral("Pictures"), inHome("Pictures")},
      {QStringLiteral("Music"), inHome("Music")},
      {QStringLiteral("Application Support"), inHome("Library/Application Support")},
      {QStringLiteral("App Containers"), inHome("Library/Containers")},
      {QStringLiteral("Shared App Data"), inHome("Library/Group Containers")},
      {QStringLiteral("Developer Data"), inHome("Library/Developer")},
      {QStringLiteral("User Caches"), userCachesFolderPath()},
      {QStringLiteral("iCloud Drive Data"), inHome("Library/Mobile Documents")},
      {QStringLiteral("Mail"), inHome("Library/Mail")},
      {QStringLiteral("Messages"), inHome("Library/Messages")},
      {QStringLiteral("Trash"), homeTrashFolder(home)},
  };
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
    volume = VolumeFigures{snapshot()->disk.totalGB, snapshot()->disk.freeGB};
  longJobPool().start([this, table, volume] {
    const QList<DiskStorageOffender> rows = storageAreaMeasurementWorker(table, volume);
    QMetaObject::invokeMethod(
        this, [this, rows] { storageAreasCompletion(rows); }, Qt::QueuedConnection);
  });
}

QList<DiskStorageOffender>
SystemMonitor::storageAreaMeasurementWorker(const QList<StorageArea> &table,
                                            const std::optional<VolumeFigures> &volume) {
  QMutex lock;
  QList<DiskStorageOffender> rows;
  {
    QThreadPool queue;
    queue.setMaxThreadCount(kConcurrentMeasurements);
    for (const StorageArea &area : table) {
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
    if (std::optional<DiskStorageOffender> rest =
            storageRemainderRow(volume->totalGB, volume->freeGB, rows))
      rows.append(*rest);
  }
  // Equal sizes keep the order in which their measurements finished.
  stableMergeSort(rows, StorageAreaOrder{});
  return rows;
}

std::optional<DiskStorageOffender> SystemMonitor::measureFolderSize(const StorageArea &area) {
  const QString output =
      runCommand(QStringLiteral("/usr/bin/du"),
                 {QStringLiteral("-sk"), QStringLiteral("-x"), area.path}, kDuTimeoutSeconds);
  const std::optional<std::int64_t> bytes = duReportedBytes(output);
  if (!bytes) return std::nullopt;
  return DiskStorageOffender(area.name, area.path, *bytes);
}

void SystemMonitor::storageAreasCompletion(const QList<DiskStorageOffender> &rows) {
  assignDiskStorageOffenders(rows);
  assignDiskStorageScanInProgress(false);
  if (rows.isEmpty()) {
    assignDiskAutopilotStatus(
        QStringLiteral("Storage scan found no readable folders. Check Full Disk Access."));
  } else {
    assignDiskAutopilotStatus(QStringLiteral("Storage scan complete. Largest: ") +
                              rows.first().name + QStringLiteral(" at ") +
                              formatFixed(rows.first().gigabytes(), 1) + QStringLiteral(" GB."));
  }
  recordActivity(QStringLiteral("Disk Storage"),
                 QStringLiteral("Ranked ") + QString::number(rows.size()) +
                     QStringLiteral(" volume and user storage areas. Unreadable APFS data is "
                                    "shown as a remainder; no files were changed."));
}

void SystemMonitor::revealStorageArea(const DiskStorageOffender &offender) {
  if (!services_.opener->reveal(offender.path)) {
    report(QStringLiteral("Could not reveal ") + offender.name +
           QStringLiteral(": no file manager answered."));
    return;
  }
  report(QStringLiteral("Revealed ") + offender.name + QStringLiteral(" in Finder."));
}
