/*
 * Implements the trash double: every move is logged under a mutex and reports success, with the
 * same path as its trashed path, unless failFor registered that exact path, in which case the
 * stored description comes back and moved is not set.
 */
#include "platform/recording_trash.h"

#include <QFile>
#include <QMutexLocker>

TrashResult RecordingTrash::moveEntryToTrash(int folderFd, const QByteArray &name,
                                             const QByteArray &originalPath) {
  Q_UNUSED(folderFd);
  Q_UNUSED(name);
  const QString shown = QFile::decodeName(originalPath);
  // The entry form goes through moveToTrash on the decoded path, so it also shows up in requests()
  // and obeys failFor; the folder descriptor and name play no part.
  TrashResult result = moveToTrash(shown);
  // moveToTrash has released its lock by here; taking the lock only now avoids locking the
  // non-recursive QMutex twice in one thread.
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
