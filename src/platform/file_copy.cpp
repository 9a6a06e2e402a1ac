#include "platform/file_copy.h"

#include "platform/temporary_file.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Copies the first `expected` bytes of `from`, no more: a file still being
// written would otherwise keep the copy going for as long as it grows.
// Returns how many bytes were copied (fewer when the file ended early), or -1
// with the error set (ECANCELED when stopped).
std::int64_t copyContents(int from, int to, std::int64_t expected, const CopyProgress &progress,
                          const std::atomic<bool> *stop, int *error) {
  char buffer[1 << 16];
  std::int64_t copied = 0;
  while (copied < expected) {
    if (stop && stop->load(std::memory_order_relaxed)) {
      *error = ECANCELED;
      return -1;
    }
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(sizeof buffer), expected - copied));
    const ssize_t got = ::pread(from, buffer, wanted, static_cast<off_t>(copied));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = errno;
      return -1;
    }
    ssize_t written = 0;
    while (written < got) {
      const ssize_t put = ::write(to, buffer + written, static_cast<std::size_t>(got - written));
      if (put < 0) {
        if (errno == EINTR) continue;
        *error = errno;
        return -1;
      }
      written += put;
    }
    copied += got;
    if (progress) progress(copied);
  }
  return copied;
}

bool sameTime(const struct timespec &a, const struct timespec &b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the open source is still as it was when the copy began: a write,
// even one that puts the old modification time back, moves the change time.
bool unchangedSince(int sourceFd, const struct stat &before) {
  struct stat now {};
  return ::fstat(sourceFd, &now) == 0 && now.st_size == before.st_size &&
         sameTime(now.st_mtim, before.st_mtim) && sameTime(now.st_ctim, before.st_ctim);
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
                                                const QByteArray &destination, UnnamedCopy unnamed,
                                                const CopyProgress &progress,
                                                const std::atomic<bool> *stop) {
  FileDescriptor input;
  input.fd = ::open(source.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (input.fd < 0) return errnoText(errno);
  return copyOpenFileWithoutReplacing(input.fd, destination, unnamed, progress, stop);
}

std::optional<QString> copyOpenFileWithoutReplacing(int sourceFd, const QByteArray &destination,
                                                    UnnamedCopy unnamed,
                                                    const CopyProgress &progress,
                                                    const std::atomic<bool> *stop) {
  struct stat info {};
  if (::fstat(sourceFd, &info) != 0) return errnoText(errno);
  return copyOpenFileWithoutReplacing(sourceFd, info, destination, unnamed, progress, stop);
}

std::optional<QString> copyOpenFileWithoutReplacing(int sourceFd, const struct stat &info,
                                                    const QByteArray &destination,
                                                    UnnamedCopy unnamed,
                                                    const CopyProgress &progress,
                                                    const std::atomic<bool> *stop) {
  const qsizetype slash = destination.lastIndexOf('/');
  const QByteArray name = destination.mid(slash + 1);
  if (slash < 0 || name.isEmpty() || name == "." || name == "..") return errnoText(EINVAL);
  const QByteArray folderPath = slash == 0 ? QByteArray("/") : destination.left(slash);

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
  const std::int64_t copied =
      copyContents(sourceFd, output.fd, info.st_size, progress, stop, &error);
  if (copied == -1 && error == ECANCELED)
    return QStringLiteral("the copy was stopped; no copy was kept");
  if (copied < 0) return errnoText(error);
  // Before the copy takes its name it is only ours (unnamed, or under the
  // temporary name removed on the way out), so a refused copy never stands
  // where the user would find it and trust it.
  if (copied != info.st_size || !unchangedSince(sourceFd, info))
    return QStringLiteral("it changed while it was copied; no copy was kept");
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  ::futimens(output.fd, times);
  if (::fsync(output.fd) != 0) return errnoText(errno);
  struct stat written {};
  if (::fstat(output.fd, &written) != 0) return errnoText(errno);
  if (written.st_size != copied) return errnoText(EIO);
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
