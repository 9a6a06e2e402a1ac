#include "actions/cache_cleanup.h"

#include "actions/disk_autopilot_safety_policy.h"
#include "platform/file_walker.h"
#include "sampling/command_safety_policy.h"

#include <QFile>
#include <sys/stat.h>

DiskCleanupPlan collectOldCacheFiles(const QString &cachesFolder, std::int64_t capBytes,
                                     double cutoff, const std::atomic<bool> *cancelled) {
  DiskCleanupPlan plan;
  walkFiles(
      cachesFolder,
      [&](const WalkEntry &entry) {
        // Cheap tests first; the containment test resolves every folder of
        // the path and runs only for files that would be taken.
        if (entry.kind != WalkEntryKind::regularFile) return true;
        if (!(entry.modified < cutoff)) return true;
        if (entry.size < 1) return true;
        if (entry.size > capBytes - plan.bytes) return true;
        const QString path = entry.filePath();
        if (!CommandSafetyPolicy::isStrictlyInsideFolder(path, cachesFolder)) return true;
        plan.urls.append(QUrl::fromLocalFile(path));
        plan.bytes += entry.size;
        return plan.urls.size() < DiskAutopilotSafetyPolicy::maximumFilesPerRun;
      },
      cancelled);
  return plan;
}

CleanupMoveResult moveCleanupFiles(const QList<QUrl> &urls, const QString &cachesFolder,
                                   std::int64_t capBytes, Trash &trash,
                                   const std::atomic<bool> *cancelled) {
  CleanupMoveResult result;
  for (const QUrl &url : urls) {
    if (cancelled && cancelled->load()) break;
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    if (!CommandSafetyPolicy::isStrictlyInsideFolder(path, cachesFolder)) continue;
    // lstat: a file that became a link since the scan is not a regular file.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) continue;
    if (!S_ISREG(info.st_mode)) continue;
    const std::int64_t size = info.st_size;
    if (size < 1 || size > capBytes - result.bytes) continue;
    if (!trash.moveToTrash(path).moved) continue;
    ++result.moved;
    result.bytes += size;
  }
  return result;
}
