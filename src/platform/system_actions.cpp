#include "platform/system_actions.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

LinuxSystemActions::LinuxSystemActions(QString dropCachesPath)
    : dropCachesPath_(std::move(dropCachesPath)) {}

bool LinuxSystemActions::gracefulQuit(const QString &, double) {
  return false;
}

CachePurgeResult LinuxSystemActions::purgeCaches() {
  CachePurgeResult result;
  // Dirty pages are not dropped, so they are written out first.
  ::sync();
  const QByteArray path = QFile::encodeName(dropCachesPath_);
  int fd = -1;
  do {
    fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    result.errorDescription = qt_error_string(error);
    // A missing switch means this kernel offers no purge; anything else (no
    // root, a read-only /proc) is a refusal of one that exists.
    result.started = error != ENOENT && error != ENOTDIR;
    return result;
  }
  result.started = true;
  // "1" drops the clean page cache only; dentries and inodes stay.
  ssize_t written = -1;
  do {
    written = ::write(fd, "1", 1);
  } while (written < 0 && errno == EINTR);
  int error = written == 1 ? 0 : (written < 0 ? errno : EIO);
  if (::close(fd) != 0 && error == 0) error = errno;
  result.succeeded = error == 0;
  if (!result.succeeded) result.errorDescription = qt_error_string(error);
  return result;
}

std::shared_ptr<SystemActions> makeHostSystemActions() {
  return std::make_shared<LinuxSystemActions>();
}
