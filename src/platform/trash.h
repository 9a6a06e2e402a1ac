#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <memory>

// What one move to the Trash gave.
struct TrashResult {
  bool moved = false;
  // Where the item now lies in the Trash, when moved.
  QString trashedPath;
  // Why it was not moved, as one phrase for the user.
  QString errorDescription;
};

// Moves files into the user's Trash, from where the desktop can restore them.
// Nothing is ever deleted: a move that fails is reported and the file stays.
// Safe to call from any thread.
class Trash {
public:
  virtual ~Trash() = default;
  virtual TrashResult moveToTrash(const QString &path) = 0;
};

// The freedesktop Trash through QFile::moveToTrash: the file goes into
// Trash/files and a .trashinfo with its original path into Trash/info, so the
// file manager's Restore puts it back.
class FreedesktopTrash final : public Trash {
public:
  TrashResult moveToTrash(const QString &path) override;
};

// The test double: records every request; paths told to fail stay in place.
class RecordingTrash final : public Trash {
public:
  TrashResult moveToTrash(const QString &path) override;
  void failFor(const QString &path, const QString &description);
  QStringList requests() const;

private:
  mutable QMutex mutex_;
  QStringList requests_;
  QHash<QString, QString> failures_;
};

// The home Trash folder of the freedesktop layout: $XDG_DATA_HOME/Trash, or
// ~/.local/share/Trash.
QString homeTrashFolder(const QString &home);
