#include "platform/trash_writer.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

int SystemTrashWriter::createExclusive(int folderFd, const char *name) {
  return ::openat(folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

ssize_t SystemTrashWriter::write(int fd, const char *data, std::size_t size) {
  return ::write(fd, data, size);
}

int SystemTrashWriter::close(int fd) {
  return ::close(fd);
}

int SystemTrashWriter::renameNoReplace(int fromFolderFd, const char *from, int toFolderFd,
                                       const char *to) {
  if (::renameat2(fromFolderFd, from, toFolderFd, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  struct stat taken {};
  if (::fstatat(toFolderFd, to, &taken, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::renameat(fromFolderFd, from, toFolderFd, to);
}

int SystemTrashWriter::volumeStatus(int fd, struct statvfs *status) {
  return ::fstatvfs(fd, status);
}
