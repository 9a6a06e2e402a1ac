#include "platform/temporary_file.h"

#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A 64-bit random part makes a taken name a sign of something odd, not of
// bad luck; a few tries are plenty.
constexpr int kTemporaryNameAttempts = 16;

} // namespace

QString errnoText(int code) {
  return QString::fromLocal8Bit(std::strerror(code));
}

FileDescriptor::~FileDescriptor() {
  if (fd >= 0) ::close(fd);
}

TemporaryName::~TemporaryName() {
  if (!name.isEmpty()) ::unlinkat(folder, name.constData(), 0);
}

int createTemporaryFile(int folder, const QByteArray &prefix, mode_t mode, TemporaryName &temporary,
                        FileDescriptor &output) {
  temporary.folder = folder;
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    const QByteArray candidate =
        prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".part";
    output.fd = ::openat(folder, candidate.constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (output.fd >= 0) {
      temporary.name = candidate;
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}
