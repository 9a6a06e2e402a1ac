#include "platform/folder_install.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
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

bool moveToTrash(const QString &path) {
  return QFile::moveToTrash(path);
}

} // namespace

FolderInstallResult installFolderCopy(const QString &source, const QString &destination) {
  FolderInstallResult result;
  if (source.isEmpty()) {
    result.error = QStringLiteral("The program's own folder is unknown.");
    return result;
  }
  if (destination.isEmpty() || !QDir::isAbsolutePath(destination)) {
    result.error = QStringLiteral("The install folder is not an absolute path.");
    return result;
  }
  const fs::path from = normalised(toPath(source));
  // The destination's own name is not resolved: a link there is replaced as
  // a link, never followed to wherever it points.
  fs::path requested = toPath(destination).lexically_normal();
  if (requested.filename().empty()) requested = requested.parent_path(); // "/a/b/" is "/a/b"
  const fs::path to = requested == requested.root_path()
                          ? requested
                          : normalised(requested.parent_path()) / requested.filename();
  const fs::path resolvedTo = normalised(to);
  if (from == from.root_path()) {
    result.error = QStringLiteral("Refusing to copy the root folder.");
    return result;
  }
  if (to == to.root_path()) {
    result.error = QStringLiteral("Refusing to install over the root folder.");
    return result;
  }
  if (isSameOrInside(from, to) || isSameOrInside(from, resolvedTo)) {
    result.error = QStringLiteral("The program already runs from inside the install folder.");
    return result;
  }
  if (isSameOrInside(to, from) || isSameOrInside(resolvedTo, from)) {
    result.error = QStringLiteral("The install folder lies inside the program's own folder.");
    return result;
  }
  std::error_code error;
  if (!fs::is_directory(from, error)) {
    result.error = QStringLiteral("The program's folder %1 is not a readable folder.").arg(source);
    return result;
  }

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
  // A failure must not delete: the partial copy goes to the Trash instead.
  staging.setAutoRemove(false);
  const QString stagingPath = staging.path();
  const fs::path stagingDir = toPath(stagingPath);

  fs::copy(from, stagingDir, fs::copy_options::recursive | fs::copy_options::copy_symlinks, error);
  if (!error) {
    fs::permissions(stagingDir, fs::status(from, error).permissions(), error);
  }
  if (error) {
    result.error = QStringLiteral("Could not copy %1: %2").arg(source, errorText(error));
    moveToTrash(stagingPath);
    return result;
  }

  const QByteArray stagingName = QFile::encodeName(stagingPath);
  const QByteArray destinationName = QFile::encodeName(QFile::decodeName(to.c_str()));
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
      if (!moveToTrash(QFile::decodeName(destinationName))) {
        result.error = QStringLiteral("Could not move the previous copy at %1 to the Trash.")
                           .arg(QFile::decodeName(destinationName));
        moveToTrash(stagingPath);
        return result;
      }
      renamed = ::rename(stagingName.constData(), destinationName.constData());
    } else if (renamed == 0) {
      if (!moveToTrash(stagingPath)) result.keptPreviousCopy = stagingPath;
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
                       .arg(QFile::decodeName(destinationName), qt_error_string(code));
    moveToTrash(stagingPath);
    return result;
  }
  result.installed = QFileInfo(QFile::decodeName(destinationName)).isDir();
  if (!result.installed)
    result.error =
        QStringLiteral("%1 is missing after the copy.").arg(QFile::decodeName(destinationName));
  return result;
}
