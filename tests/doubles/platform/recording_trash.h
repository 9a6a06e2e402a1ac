#pragma once

#include "platform/trash.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

// The test double: records every request; paths told to fail stay in place.
class RecordingTrash final : public Trash {
public:
  TrashResult moveToTrash(const QString &path) override;
  // Recorded under the original path, decoded for display.
  TrashResult moveEntryToTrash(int folderFd, const QByteArray &name,
                               const QByteArray &originalPath) override;
  // The original paths of the entry moves, as the bytes given.
  QList<QByteArray> entryRequests() const;
  void failFor(const QString &path, const QString &description);
  QStringList requests() const;

private:
  mutable QMutex mutex_;
  QStringList requests_;
  QList<QByteArray> entryRequests_;
  QHash<QString, QString> failures_;
};
