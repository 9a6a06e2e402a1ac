#include "platform/file_copy.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errorText(int code) {
  return QString::fromLocal8Bit(std::strerror(code));
}

// Closes the descriptor when the copy ends, however it ends.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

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

} // namespace

std::optional<QString> copyFileWithoutReplacing(const QString &source, const QString &destination) {
  const QByteArray from = QFile::encodeName(source);
  const QByteArray to = QFile::encodeName(destination);
  const QByteArray folder = QFile::encodeName(QFileInfo(destination).absolutePath());

  Descriptor input;
  input.fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (input.fd < 0) return errorText(errno);
  struct stat info {};
  if (::fstat(input.fd, &info) != 0) return errorText(errno);
  if (!S_ISREG(info.st_mode)) return QStringLiteral("The item is not a regular file");
  const mode_t mode = info.st_mode & 07777;

  Descriptor output;
  output.fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  const bool unnamed = output.fd >= 0;
  if (!unnamed) {
    // File systems without unnamed files: create the name exclusively.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errorText(errno);
    output.fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (output.fd < 0) return errorText(errno);
  }

  int error = 0;
  if (!copyContents(input.fd, output.fd, &error)) return errorText(error);
  const struct timespec times[2] = {info.st_atim, info.st_mtim};
  ::futimens(output.fd, times);
  if (::fsync(output.fd) != 0) return errorText(errno);
  if (unnamed) {
    // linkat fails with EEXIST rather than replace what is at the name.
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(output.fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) != 0)
      return errorText(errno);
  }
  return std::nullopt;
}
