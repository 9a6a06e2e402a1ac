#include "platform/trash_folders.h"

#include "platform/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Deep enough for any real folder tree; a bound all the same.
constexpr int kMaxDepth = 4096;

QString shown(const QByteArray &path) {
  return QFile::decodeName(path);
}

// Every missing folder of `path`, made for the owner only.
bool makeFolders(const QByteArray &path, QString *why) {
  for (qsizetype from = 1;;) {
    const qsizetype slash = path.indexOf('/', from);
    const QByteArray prefix = slash == -1 ? path : path.left(slash);
    if (::mkdir(prefix.constData(), 0700) != 0 && errno != EEXIST) {
      *why = QStringLiteral("The Trash folder could not be made: ") +
             trashFolderFailure(errno, prefix, -1);
      return false;
    }
    if (slash == -1) return true;
    from = slash + 1;
  }
}

// The subfolder `name` of `parentFd`, made (0700) when missing. A link is
// refused when `noLinks` is set.
OwnedFd openSubfolder(int parentFd, const char *name, bool noLinks) {
  if (::mkdirat(parentFd, name, 0700) != 0 && errno != EEXIST) return OwnedFd();
  return OwnedFd(
      ::openat(parentFd, name, O_DIRECTORY | O_RDONLY | O_CLOEXEC | (noLinks ? O_NOFOLLOW : 0)));
}

std::optional<TrashFolder> withSubfolders(int trashFd, const QByteArray &path,
                                          const QByteArray &top, bool noLinks, QString *why) {
  TrashFolder folder;
  folder.path = path;
  folder.top = top;
  folder.files = openSubfolder(trashFd, "files", noLinks);
  if (!folder.files.valid()) {
    *why = trashFolderFailure(errno, path + "/files", trashFd);
    return std::nullopt;
  }
  folder.info = openSubfolder(trashFd, "info", noLinks);
  if (!folder.info.valid()) {
    *why = trashFolderFailure(errno, path + "/info", trashFd);
    return std::nullopt;
  }
  return folder;
}

// This user's own folder `name` in `parentFd`: made when missing, never a
// link, and owned by this user, so no one else can read what goes in.
OwnedFd ownFolder(int parentFd, const QByteArray &name, const QByteArray &path, QString *why) {
  OwnedFd folder = openSubfolder(parentFd, name.constData(), true);
  if (!folder.valid()) {
    *why = trashFolderFailure(errno, path, parentFd);
    return folder;
  }
  struct stat info {};
  if (::fstat(folder.get(), &info) != 0 || info.st_uid != ::geteuid()) {
    *why = QStringLiteral("%1 belongs to another user").arg(shown(path));
    return OwnedFd();
  }
  return folder;
}

struct Place {
  dev_t device = 0;
  ino_t inode = 0;
  // The mount, where the kernel tells it: one file system mounted twice
  // has one device number but two mounts, and no rename crosses them.
  std::optional<std::uint64_t> mount;
};

std::optional<Place> placeOf(int fd) {
  struct statx extended {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_MNT_ID, &extended) == 0) {
    Place place{makedev(extended.stx_dev_major, extended.stx_dev_minor), extended.stx_ino, {}};
    if (extended.stx_mask & STATX_MNT_ID) place.mount = extended.stx_mnt_id;
    return place;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::nullopt;
  return Place{info.st_dev, info.st_ino, {}};
}

// The top folder of the mount that holds the folder open at `folderFd`,
// found by walking up while ".." stays on the same mount.
OwnedFd mountTop(int folderFd) {
  OwnedFd current(::openat(folderFd, ".", O_DIRECTORY | O_RDONLY | O_CLOEXEC));
  std::optional<Place> here = current.valid() ? placeOf(current.get()) : std::nullopt;
  if (!here) return OwnedFd();
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    OwnedFd parent(::openat(current.get(), "..", O_DIRECTORY | O_RDONLY | O_CLOEXEC));
    const std::optional<Place> above = parent.valid() ? placeOf(parent.get()) : std::nullopt;
    if (!above) break;
    const bool sameMount = above->device == here->device &&
                           (!above->mount || !here->mount || *above->mount == *here->mount);
    // The root's ".." is the root itself.
    const bool atRoot = above->device == here->device && above->inode == here->inode;
    if (!sameMount || atRoot) break;
    current = std::move(parent);
    here = above;
  }
  return current;
}

// Where an open folder is, as the kernel names it now.
QByteArray pathOf(int fd) {
  const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
  QByteArray target(4096, '\0');
  const ssize_t length = ::readlink(link.constData(), target.data(), target.size());
  if (length <= 0 || length >= target.size()) return {};
  target.truncate(length);
  return target.startsWith('/') ? target : QByteArray();
}

} // namespace

void OwnedFd::reset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

QString trashFolderFailure(int errorCode, const QByteArray &folderPath, int folderFd) {
  struct statvfs volume {};
  const bool known =
      errorCode == ENOSPC && (folderFd >= 0 ? ::fstatvfs(folderFd, &volume)
                                            : ::statvfs(folderPath.constData(), &volume)) == 0;
  return trashFolderFailure(errorCode, folderPath, known ? &volume : nullptr);
}

QString trashFolderFailure(int errorCode, const QByteArray &folderPath,
                           const struct statvfs *volume) {
  const QString folder = shown(folderPath);
  switch (errorCode) {
  case ENOSPC:
    // One error for both: the counts tell a disk out of inodes from a full one.
    if (volume && volume->f_files > 0 && volume->f_ffree == 0)
      return QStringLiteral("No free inode is left on the disk of %1").arg(folder);
    return QStringLiteral("No space is left on the disk of %1").arg(folder);
  case EDQUOT:
    return QStringLiteral("The disk quota is used up on %1").arg(folder);
  case EACCES:
  case EPERM:
    return QStringLiteral("Permission denied on %1").arg(folder);
  case EROFS:
    return QStringLiteral("%1 is on a read-only file system").arg(folder);
  default:
    return QStringLiteral("%1 (%2)").arg(qt_error_string(errorCode), folder);
  }
}

QByteArray homeTrashPath() {
  QByteArray data = qgetenv("XDG_DATA_HOME");
  if (!data.startsWith('/')) data = homeFolderBytes() + "/.local/share";
  while (data.size() > 1 && data.endsWith('/'))
    data.chop(1);
  return (data == "/" ? QByteArray() : data) + "/Trash";
}

std::optional<dev_t> deviceHolding(const QByteArray &path) {
  QByteArray probe = path;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    struct stat info {};
    if (::stat(probe.constData(), &info) == 0) return info.st_dev;
    if (probe == "/") break;
    const qsizetype slash = probe.lastIndexOf('/');
    probe = slash <= 0 ? QByteArray("/") : probe.left(slash);
  }
  return std::nullopt;
}

std::optional<TrashFolder> openHomeTrash(QString *why) {
  const QByteArray path = homeTrashPath();
  if (!makeFolders(path, why)) return std::nullopt;
  // The user's own Trash may be a link they made; only volume Trash folders,
  // which others can write beside, refuse links.
  const OwnedFd trash(::open(path.constData(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
  if (!trash.valid()) {
    *why = trashFolderFailure(errno, path, -1);
    return std::nullopt;
  }
  return withSubfolders(trash.get(), path, QByteArray(), false, why);
}

std::optional<TrashFolder> openVolumeTrash(int folderFd, QString *why) {
  const OwnedFd top = mountTop(folderFd);
  const QByteArray topPath = top.valid() ? pathOf(top.get()) : QByteArray();
  if (topPath.isEmpty()) {
    *why = QStringLiteral("The top folder of the file's volume could not be found");
    return std::nullopt;
  }
  const QByteArray base = topPath == "/" ? QByteArray() : topPath;
  const QByteArray uid = QByteArray::number(::geteuid());

  // The shared .Trash counts only as a real, sticky folder: in any other
  // folder every user could take or replace the others' items.
  struct stat shared {};
  if (::fstatat(top.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX)) {
    const OwnedFd sharedFd(
        ::openat(top.get(), ".Trash", O_DIRECTORY | O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const QByteArray path = base + "/.Trash/" + uid;
    QString ignored;
    const OwnedFd own =
        sharedFd.valid() ? ownFolder(sharedFd.get(), uid, path, &ignored) : OwnedFd();
    if (own.valid()) {
      if (auto folder = withSubfolders(own.get(), path, topPath, true, &ignored)) return folder;
    }
  }

  const QByteArray path = base + "/.Trash-" + uid;
  QString reason;
  const OwnedFd own = ownFolder(top.get(), ".Trash-" + uid, path, &reason);
  std::optional<TrashFolder> folder;
  if (own.valid()) folder = withSubfolders(own.get(), path, topPath, true, &reason);
  if (!folder)
    *why = QStringLiteral("No Trash folder could be made on the volume at %1: %2")
               .arg(shown(topPath), reason);
  return folder;
}
