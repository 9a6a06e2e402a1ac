#include "platform/export_file.h"

#include "platform/temporary_file.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

mode_t modeOf(QFileDevice::Permissions permissions) {
  const std::pair<QFileDevice::Permission, mode_t> bits[] = {
      {QFileDevice::ReadOwner, S_IRUSR},  {QFileDevice::WriteOwner, S_IWUSR},
      {QFileDevice::ExeOwner, S_IXUSR},   {QFileDevice::ReadGroup, S_IRGRP},
      {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
      {QFileDevice::ReadOther, S_IROTH},  {QFileDevice::WriteOther, S_IWOTH},
      {QFileDevice::ExeOther, S_IXOTH},
  };
  mode_t mode = 0;
  for (const auto &[permission, bit] : bits)
    if (permissions.testFlag(permission)) mode |= bit;
  return mode;
}

int writeAll(int fd, const QByteArray &data) {
  qsizetype written = 0;
  while (written < data.size()) {
    const ssize_t step = ::write(fd, data.constData() + written, data.size() - written);
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) return step == 0 ? ENOSPC : errno;
    written += step;
  }
  return 0;
}

} // namespace

std::optional<QString> createFolderWithParents(const QString &path) {
  std::error_code error;
  const std::filesystem::path folder(QFile::encodeName(path).toStdString());
  std::filesystem::create_directories(folder, error);
  if (error) return QString::fromLocal8Bit(error.message());
  // An existing file of that name is no folder to write into.
  if (!std::filesystem::is_directory(folder, error))
    return QString::fromLocal8Bit(std::make_error_code(std::errc::not_a_directory).message());
  return std::nullopt;
}

std::optional<QString> writeExportedFile(const QString &filePath, const QByteArray &data,
                                         std::optional<QFileDevice::Permissions> permissions) {
  const QByteArray path = QFile::encodeName(filePath);
  const qsizetype slash = path.lastIndexOf('/');
  const QByteArray name = path.mid(slash + 1);
  if (slash < 0 || name.isEmpty() || name == "." || name == "..") return errnoText(EINVAL);
  FileDescriptor folder;
  folder.fd =
      ::open(slash == 0 ? "/" : path.left(slash).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd < 0) return errnoText(errno);

  // Made under a name of its own, in one step that neither follows nor
  // replaces anything, and written through that descriptor only.
  FileDescriptor output;
  TemporaryName temporary;
  if (const int failed =
          createTemporaryFile(folder.fd, ".tarnwick-export-", 0666, temporary, output))
    return errnoText(failed);
  if (const int failed = writeAll(output.fd, data)) return errnoText(failed);
  if (permissions && ::fchmod(output.fd, modeOf(*permissions)) != 0) return errnoText(errno);
  if (::fsync(output.fd) != 0) return errnoText(errno);
  const int closing = output.fd;
  output.fd = -1;
  if (::close(closing) != 0) return errnoText(errno);

  // A link at the name is left as it is. One planted after this look is
  // replaced by the rename, which never follows it: nothing is ever written
  // through a link.
  struct stat standing {};
  if (::fstatat(folder.fd, name.constData(), &standing, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISLNK(standing.st_mode))
    return filePath + QStringLiteral(" is a link; it was left as it is");
  if (::renameat(folder.fd, temporary.name.constData(), folder.fd, name.constData()) != 0)
    return errnoText(errno);
  temporary.name.clear();
  return std::nullopt;
}
