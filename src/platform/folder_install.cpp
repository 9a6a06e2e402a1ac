#include "platform/folder_install.h"

#include "platform/file_copy.h"
#include "platform/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path toPath(const QString &path) {
  return fs::path(QFile::encodeName(path).toStdString());
}

QString errorText(const std::error_code &error) {
  return QString::fromLocal8Bit(error.message().c_str());
}

// Whether `inner` is `outer` or lies somewhere below it; both normalised.
bool isSameOrInside(const fs::path &inner, const fs::path &outer) {
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *i != *o) return false;
  }
  return true;
}

fs::path normalised(const fs::path &path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(path, error);
  if (error) resolved = path.lexically_normal();
  // A trailing separator leaves an empty last element that would spoil the
  // component comparison.
  if (!resolved.empty() && resolved.filename().empty()) resolved = resolved.parent_path();
  return resolved;
}

bool isPlainName(const QString &name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(u'/');
}

} // namespace

FolderInstallResult installFilesAsFolder(const QList<InstallFile> &files,
                                         const QString &destination, Trash &trash,
                                         const StagedFolderCheck &check) {
  FolderInstallResult result;
  if (files.isEmpty()) {
    result.error = QStringLiteral("There is nothing to install.");
    return result;
  }
  if (destination.isEmpty() || !QDir::isAbsolutePath(destination)) {
    result.error = QStringLiteral("The install folder is not an absolute path.");
    return result;
  }
  // The destination's own name is not resolved: a link there is replaced as
  // a link, never followed to wherever it points.
  fs::path requested = toPath(destination).lexically_normal();
  if (requested.filename().empty()) requested = requested.parent_path(); // "/a/b/" is "/a/b"
  if (requested == requested.root_path()) {
    result.error = QStringLiteral("Refusing to install over the root folder.");
    return result;
  }
  const fs::path to = normalised(requested.parent_path()) / requested.filename();
  const fs::path resolvedTo = normalised(to);
  for (const InstallFile &file : files) {
    if (!isPlainName(file.name)) {
      result.error = QStringLiteral("%1 is not a file name.").arg(file.name);
      return result;
    }
    const fs::path from = normalised(toPath(file.source));
    if (isSameOrInside(from, to) || isSameOrInside(from, resolvedTo)) {
      result.error = QStringLiteral("The program already runs from inside the install folder.");
      return result;
    }
  }

  std::error_code error;
  const QString parent = QFile::decodeName(to.parent_path().c_str());
  fs::create_directories(to.parent_path(), error);
  if (error) {
    result.error = QStringLiteral("Could not create %1: %2").arg(parent, errorText(error));
    return result;
  }
  QTemporaryDir staging(parent + u'/' + QFile::decodeName(to.filename().c_str()) +
                        QStringLiteral(".install-XXXXXX"));
  if (!staging.isValid()) {
    result.error =
        QStringLiteral("Could not create a folder in %1: %2").arg(parent, staging.errorString());
    return result;
  }
  // A failure must not delete: the staged folder goes to the Trash instead.
  staging.setAutoRemove(false);
  const QString stagingPath = staging.path();
  // A program folder others may read, as the system's own are.
  QFile::setPermissions(stagingPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                         QFile::ExeOther);

  for (const InstallFile &file : files) {
    // Only a regular file is a program's file; a FIFO would block the copy.
    struct stat info {};
    if (::lstat(QFile::encodeName(file.source).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
      result.error = QStringLiteral("%1 is not a regular file.").arg(file.source);
      trash.moveToTrash(stagingPath);
      return result;
    }
    if (const std::optional<QString> failed =
            copyFileWithoutReplacing(file.source, stagingPath + u'/' + file.name)) {
      result.error = QStringLiteral("Could not copy %1: %2").arg(file.source, *failed);
      trash.moveToTrash(stagingPath);
      return result;
    }
  }
  if (check) {
    if (const std::optional<QString> unfit = check(stagingPath)) {
      result.error = *unfit;
      trash.moveToTrash(stagingPath);
      return result;
    }
  }

  const QByteArray stagingName = QFile::encodeName(stagingPath);
  const QString destinationPath = QFile::decodeName(to.c_str());
  const QByteArray destinationName = QFile::encodeName(destinationPath);
  const bool replacing = fs::symlink_status(to, error).type() != fs::file_type::not_found;
  int renamed = -1;
  if (replacing) {
    // One step: the new copy takes the destination's name, the old one the
    // staging name.
    renamed = ::renameat2(AT_FDCWD, stagingName.constData(), AT_FDCWD, destinationName.constData(),
                          RENAME_EXCHANGE);
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the exchange: the old copy goes to the Trash
      // first, then the new one moves in.
      if (const TrashResult old = trash.moveToTrash(destinationPath); !old.moved) {
        result.error = QStringLiteral("Could not move the previous copy at %1 to the Trash: %2.")
                           .arg(destinationPath, old.errorDescription);
        trash.moveToTrash(stagingPath);
        return result;
      }
      renamed = ::rename(stagingName.constData(), destinationName.constData());
    } else if (renamed == 0) {
      if (!trash.moveToTrash(stagingPath).moved) result.keptPreviousCopy = stagingPath;
    }
  } else {
    renamed = ::renameat2(AT_FDCWD, stagingName.constData(), AT_FDCWD, destinationName.constData(),
                          RENAME_NOREPLACE);
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS))
      renamed = ::rename(stagingName.constData(), destinationName.constData());
  }
  if (renamed != 0) {
    const int code = errno;
    result.error = QStringLiteral("Could not move the copy into %1: %2")
                       .arg(destinationPath, qt_error_string(code));
    trash.moveToTrash(stagingPath);
    return result;
  }
  result.installed = QFileInfo(destinationPath).isDir();
  if (!result.installed)
    result.error = QStringLiteral("%1 is missing after the copy.").arg(destinationPath);
  return result;
}
