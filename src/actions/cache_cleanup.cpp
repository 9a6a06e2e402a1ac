#include "actions/cache_cleanup.h"

#include "actions/disk_autopilot_safety_policy.h"
#include "platform/file_walker.h"

#include <QFile>
#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An open folder descriptor that closes itself.
class Folder {
public:
  explicit Folder(int fd = -1) : fd_(fd) {}
  Folder(const Folder &) = delete;
  Folder &operator=(const Folder &) = delete;
  ~Folder() { reset(-1); }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  int fd() const { return fd_; }

private:
  int fd_;
};

} // namespace

DiskCleanupPlan collectOldCacheFiles(const QString &cachesFolder, std::int64_t capBytes,
                                     double cutoff, const std::atomic<bool> *cancelled) {
  DiskCleanupPlan plan;
  // The walk opens every folder itself and never follows a link, so what it
  // lists lies inside the caches folder.
  walkFiles(
      cachesFolder,
      [&](const WalkEntry &entry) {
        if (entry.kind != WalkEntryKind::regularFile) return true;
        if (!(entry.modified < cutoff)) return true;
        if (entry.size < 1) return true;
        if (entry.size > capBytes - plan.bytes) return true;
        SeenFile file;
        file.path = entry.pathBytes();
        file.device = entry.device;
        file.inode = entry.inode;
        file.bytes = entry.size;
        file.modified = entry.modified;
        plan.urls.append(QUrl::fromLocalFile(entry.filePath()));
        plan.files.append(file);
        plan.bytes += entry.size;
        return plan.urls.size() < DiskAutopilotSafetyPolicy::maximumFilesPerRun;
      },
      cancelled);
  return plan;
}

CleanupMoveResult moveCleanupFiles(const QList<SeenFile> &files, const QString &cachesFolder,
                                   std::int64_t capBytes, Trash &trash,
                                   const std::atomic<bool> *cancelled) {
  CleanupMoveResult result;
  // The same spelling of the folder as the walk's paths begin with.
  QByteArray root = walkRootBytes(cachesFolder);
  // The caches folder is taken as configured (it may itself be a link, to
  // another disk); everything below it must be real folders.
  const Folder caches(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (caches.fd() < 0) return result;
  if (root != "/") root.append('/');
  for (const SeenFile &file : files) {
    if (cancelled && cancelled->load()) break;
    if (!file.path.startsWith(root)) continue;
    QByteArray name;
    const Folder holding(openHoldingFolderBelow(caches.fd(), file.path.mid(root.size()), &name));
    if (holding.fd() < 0) continue;
    struct stat info {};
    if (::fstatat(holding.fd(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode)) continue;
    const std::int64_t size = info.st_size;
    if (size < 1 || size > capBytes - result.bytes) continue;
    // A file rewritten or replaced since the scan is no longer the old file
    // that was shown.
    if (file.inode != 0 && (static_cast<std::uint64_t>(info.st_dev) != file.device ||
                            static_cast<std::uint64_t>(info.st_ino) != file.inode ||
                            modifiedSinceReference(info) != file.modified))
      continue;
    if (!trash.moveEntryToTrash(holding.fd(), name, file.path).moved) continue;
    ++result.moved;
    result.bytes += size;
  }
  return result;
}
