#include "platform/trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

TrashResult FreedesktopTrash::moveToTrash(const QString &path) {
  TrashResult result;
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
    result.errorDescription = QString::fromLocal8Bit(std::strerror(errno));
    return result;
  }
  // Qt makes the Trash folder only inside an existing data folder, and when
  // it cannot, it moves the file into "files" below the working directory
  // and reports success. A fresh account may have no data folder yet.
  const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (!QDir().mkpath(dataHome)) {
    result.errorDescription = QStringLiteral("The Trash folder could not be made in ") + dataHome;
    return result;
  }
  QFile file(path);
  if (!file.moveToTrash()) {
    result.errorDescription = file.errorString();
    if (result.errorDescription.isEmpty())
      result.errorDescription = QStringLiteral("The Trash refused the file");
    return result;
  }
  result.trashedPath = QFileInfo(file.fileName()).absoluteFilePath();
  // Told as it is: anywhere but a Trash folder is no move to the Trash.
  // Home Trash/files, or a volume's .Trash/<uid>/files or .Trash-<uid>/files.
  const bool inATrash = result.trashedPath.contains(QStringLiteral("Trash")) &&
                        result.trashedPath.contains(QStringLiteral("/files/"));
  result.moved = QFileInfo(file.fileName()).isAbsolute() && inATrash;
  if (!result.moved)
    result.errorDescription = QStringLiteral("The file was moved to ") + result.trashedPath +
                              QStringLiteral(" instead of the Trash");
  return result;
}

TrashResult FreedesktopTrash::moveEntryToTrash(int folderFd, const QByteArray &name,
                                              const QByteArray &originalPath) {
  // Until the Trash is written on descriptors, go through the folder's own
  // descriptor path so the entry is still found where it was checked.
  Q_UNUSED(originalPath);
  const QString viaFd = QStringLiteral("/proc/self/fd/%1/").arg(folderFd) + QFile::decodeName(name);
  return moveToTrash(QFileInfo(viaFd).canonicalFilePath());
}

TrashResult RecordingTrash::moveEntryToTrash(int folderFd, const QByteArray &name,
                                             const QByteArray &originalPath) {
  Q_UNUSED(folderFd);
  Q_UNUSED(name);
  const QString shown = QFile::decodeName(originalPath);
  TrashResult result = moveToTrash(shown);
  QMutexLocker lock(&mutex_);
  entryRequests_.append(originalPath);
  return result;
}

QList<QByteArray> RecordingTrash::entryRequests() const {
  QMutexLocker lock(&mutex_);
  return entryRequests_;
}

TrashResult RecordingTrash::moveToTrash(const QString &path) {
  QMutexLocker lock(&mutex_);
  requests_.append(path);
  TrashResult result;
  if (auto failure = failures_.constFind(path); failure != failures_.constEnd()) {
    result.errorDescription = *failure;
    return result;
  }
  result.moved = true;
  result.trashedPath = path;
  return result;
}

void RecordingTrash::failFor(const QString &path, const QString &description) {
  QMutexLocker lock(&mutex_);
  failures_.insert(path, description);
}

QStringList RecordingTrash::requests() const {
  QMutexLocker lock(&mutex_);
  return requests_;
}

QString homeTrashFolder(const QString &home) {
  const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
  if (QDir::isAbsolutePath(dataHome)) return QDir::cleanPath(dataHome + QStringLiteral("/Trash"));
  return QDir::cleanPath(home + QStringLiteral("/.local/share/Trash"));
}
