#include "platform/file_copy.h"

#include "platform/temporary_file.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool copyContents(int from, int to, int *error) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return false;
    }
    ssize_t written = 0;
    while (written < got) {
      const ssize_t put = ::write(to, buffer + written, static_cast<std::size_t>(got - written));
      if (put < 0) {
        if (errno == EINTR) continue;
        *error = errno;
        return false;
      }
      written += put;
    }
  }
}

// Gives the complete temporary file its name without replacing anything.
// Returns 0 or the error.
int placeWithoutReplacing(int folder, const QByteArray &temporary, const QByteArray &name) {
  if (::renameat2(folder, temporary.constData(), folder, name.constData(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  // No exclusive rename here: a hard link also fails rather than replace.
  if (::linkat(folder, temporary.constData(), folder, name.constData(), 0) == 0) {
    ::unlinkat(folder, temporary.constData(), 0);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  // No hard links either (FAT): claim the name exclusively, then move the
  // copy over that claim, which is the only thing it can replace.
  const int claim =
      ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (claim < 0) return errno;
  ::close(claim);
  if (::renameat(folder, temporary.constData(), folder, name.constData()) == 0) return 0;
  const int error = errno;
  ::unlinkat(folder, name.constData(), 0);
  return error;
}

} // namespace

std::optional<QString> copyFileWithoutReplacing(const QByteArray &source,
                                                const QByteArray &destination,
                                                UnnamedCopy unnamed) {
  FileDescriptor input;
  input.fd = ::open(source.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (input.fd < 0) return errnoText(errno);
  return copyOpenFileWithoutReplacing(input.fd, destination, unnamed);
}

std::optional<QString> copyOpenFileWithoutReplacing(int sourceFd, const QByteArray &destination,
                                                    UnnamedCopy unnamed) {
  const qsizetype slash = destination.lastIndexOf('/');
  const QByteArray name = destination.mid(slash + 1);
  if (slash < 0 || name.isEmpty() || name == "." || name == "..") return errnoText(EINVAL);
  const QByteArray folderPath = slash == 0 ? QByteArray("/") : destination.left(slash);

  struct stat info {};
  if (::fstat(sourceFd, &info) != 0) return errnoText(errno);
  if (!S_ISREG(info.st_mode)) return QStringLiteral("The item is not a regular file");
  // A regular file reads the same either way; blocking reads are simpler.
  ::fcntl(sourceFd, F_SETFL, ::fcntl(sourceFd, F_GETFL) & ~O_NONBLOCK);
  const mode_t mode = info.st_mode & 07777;

  FileDescriptor folder;
  folder.fd = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd < 0) return errnoText(errno);

  FileDescriptor output;
  TemporaryName temporary;
  if (unnamed == UnnamedCopy::whereSupported) {
    output.fd = ::openat(folder.fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (output.fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
      return errnoText(errno);
  }
  if (output.fd < 0) {
    if (const int failed =
            createTemporaryFile(folder.fd, ".tarnwick-backup-", mode, temporary, output))
      return errnoText(failed);
  }

  int error = 0;
  if (!copyContents(sourceFd, output.fd, &error)) return errnoText(error);
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  ::futimens(output.fd, times);
  if (::fsync(output.fd) != 0) return errnoText(errno);
  if (temporary.name.isEmpty()) {
    // linkat fails with EEXIST rather than replace what is at the name.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(output.fd);
    if (::linkat(AT_FDCWD, self.constData(), folder.fd, name.constData(), AT_SYMLINK_FOLLOW) != 0)
      return errnoText(errno);
    return std::nullopt;
  }
  if (const int placed = placeWithoutReplacing(folder.fd, temporary.name, name); placed != 0)
    return errnoText(placed);
  temporary.name.clear();
  return std::nullopt;
}

std::optional<QString> copyFileWithoutReplacing(const QString &source, const QString &destination) {
  return copyFileWithoutReplacing(QFile::encodeName(source), QFile::encodeName(destination));
}
