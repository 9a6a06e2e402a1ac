#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class TrashWriter;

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
  // Moves the entry `name` (the bytes the kernel gave, one component) of the
  // folder open at `folderFd` with one renameat from that descriptor, so a
  // folder swapped for a link after the caller checked the entry cannot send
  // the move elsewhere. `originalPath` is the absolute path, as bytes, that the
  // Trash records for Restore.
  virtual TrashResult moveEntryToTrash(int folderFd, const QByteArray &name,
                                       const QByteArray &originalPath) = 0;
};

// The freedesktop Trash, written on descriptors. The info file is made first
// (exclusively, with the original path percent-encoded, its write checked),
// then the item is moved beside it with one rename that never replaces; a
// failure removes the info file again and says why. A file on the home
// volume goes to $XDG_DATA_HOME/Trash, one on another volume to that
// volume's own Trash at its top folder ($topdir/.Trash/$uid when the shared
// folder is sticky and no link, else $topdir/.Trash-$uid); never anywhere
// else, and never copied. A taken name is tried again under a new one: a
// few numbered names, then names made unique by a random part, so the Trash
// never runs out of names for a name it already holds many times. The
// record keeps the original path, so Restore gives the item its own name
// back. The attempts are bounded all the same.
class FreedesktopTrash final : public Trash {
public:
  static constexpr int numberedAttempts = 10;
  static constexpr int nameAttempts = numberedAttempts + 20;

  FreedesktopTrash();
  // Writes through `writer`, the kernel's calls unless a test fails them.
  explicit FreedesktopTrash(std::shared_ptr<TrashWriter> writer);

  // Opens the path's folder and moves the entry as moveEntryToTrash does. A
  // relative path is taken from the working folder.
  TrashResult moveToTrash(const QString &path) override;
  TrashResult moveEntryToTrash(int folderFd, const QByteArray &name,
                               const QByteArray &originalPath) override;

private:
  std::shared_ptr<TrashWriter> writer_;
};

// The home Trash folder of the freedesktop layout: $XDG_DATA_HOME/Trash, or
// ~/.local/share/Trash; empty when that path is not valid UTF-8 text.
QString homeTrashFolder(const QString &home);
