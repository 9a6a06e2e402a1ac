/*
 * Reaches a file that the large-file analysis listed again and confirms that it is still the same
 * file before an action reads it. openShownFileForReading opens the holding folder through
 * openShownFolder, opens the entry with openat without following a link and without blocking, and
 * compares fstat of that descriptor through shownFileDifference. Every failure closes what was
 * opened and sets a one-phrase reason.
 */
#include "actions/shown_file.h"

#include "platform/file_walker.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString shownFileChangedReason() {
  return QStringLiteral("it changed after the analysis; analyze again");
}

int openShownFolder(const SeenFile &file, QByteArray *name) {
  QByteArray prefix = file.root;
  // A root of "/" is used as its own prefix, so "/x" keeps "x" rather than expecting "//".
  if (prefix != "/") prefix.append('/');
  if (file.root.isEmpty() || !file.path.startsWith(prefix)) {
    const qsizetype slash = file.path.lastIndexOf('/');
    *name = file.path.mid(slash + 1);
    if (slash < 0 || name->isEmpty()) {
      errno = EINVAL;
      return -1;
    }
    const QByteArray folder = slash == 0 ? QByteArray("/") : file.path.left(slash);
    return ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  const int root = ::open(file.root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return -1;
  const int fd = openHoldingFolderBelow(root, file.path.mid(prefix.size()), name);
  // errno is saved before close and restored after it, so the caller sees the walk's error and not
  // close's.
  const int error = errno;
  ::close(root);
  errno = error;
  return fd;
}

std::optional<QString> shownFileDifference(const struct stat &info, const SeenFile &file) {
  if (!S_ISREG(info.st_mode)) return QStringLiteral("the item is no longer a regular file");
  // An inode of 0 means the walk recorded no identity, so only the file type and size are
  // compared.
  if (info.st_size != file.bytes ||
      (file.inode != 0 &&
       (static_cast<std::uint64_t>(info.st_dev) != file.device ||
        static_cast<std::uint64_t>(info.st_ino) != file.inode ||
        modifiedSinceReference(info) != file.modified || changeStamp(info) != file.changed)))
    return shownFileChangedReason();
  return std::nullopt;
}

QString shownFolderFailure(int errorCode) {
  // ELOOP or ENOTDIR means a folder on the way became a link or a non-folder, which is reported as
  // a change.
  return errorCode == ELOOP || errorCode == ENOTDIR
             ? shownFileChangedReason()
             : QString::fromLocal8Bit(std::strerror(errorCode));
}

int openShownFileForReading(const SeenFile &file, QString *why, struct stat *checked) {
  QByteArray name;
  const int folder = openShownFolder(file, &name);
  if (folder < 0) {
    *why = shownFolderFailure(errno);
    return -1;
  }
  // Without waiting: a FIFO put in the file's place would block the reader.
  const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  const int error = errno;
  ::close(folder);
  if (fd < 0) {
    *why = error == ELOOP ? QStringLiteral("the item is no longer a regular file")
                          : QString::fromLocal8Bit(std::strerror(error));
    return -1;
  }
  struct stat info {};
  std::optional<QString> difference;
  if (::fstat(fd, &info) != 0)
    difference = QString::fromLocal8Bit(std::strerror(errno));
  else
    difference = shownFileDifference(info, file);
  if (difference) {
    ::close(fd);
    *why = *difference;
    return -1;
  }
  *checked = info;
  return fd;
}
