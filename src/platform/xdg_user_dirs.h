#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <utility>

// The user's personal folders as xdg-user-dirs names them in
// $XDG_CONFIG_HOME/user-dirs.dirs, localised names included ("$HOME/Vidéos").
// A folder the file does not name takes its English default below the home
// folder; a folder set to the home folder itself, the root folder or a folder
// above the home folder is switched off and left empty, since it holds every
// other folder (and other accounts' files) and is no personal folder of that
// kind, and so is one whose name is not valid UTF-8 text. That is judged here
// by the written path; where a folder really leads is judged by
// FoldersHoldingTheHome, where the folders are searched.
struct XdgUserFolders {
  QString desktop;
  QString documents;
  QString downloads;
  QString music;
  QString pictures;
  QString videos;
  // The lines (XDG_DOCUMENTS_DIR, …) whose path is not valid UTF-8 text, so
  // that a caller can tell such a folder from one switched off.
  QStringList unnamed;

  // The folders that are on, in the order above.
  QStringList all() const;
};

// Reads the lines `XDG_<NAME>_DIR="$HOME/<path>"` or `XDG_<NAME>_DIR="/<path>"`
// of a user-dirs.dirs text, with the backslash escapes the shell form allows;
// any other line is passed over. The last line for a name wins.
XdgUserFolders xdgUserFoldersFromText(const QByteArray &text, const QString &home);

// The folders of the user whose home is `home`, from the file when it can be
// read, else the English defaults; none for an empty `home`. Blocking only
// for one small file read.
XdgUserFolders readXdgUserFolders(const QString &home);

// The home folder and every folder above it up to the root, by the home's
// path as written and with its links resolved, each known by device and
// inode. A personal folder that is one of them (a link to "..", to "/" or to
// the home itself, or a second mount of one) holds the home folder, and other
// accounts' files with it, wherever its path text points. Looks at the file
// system, which can block (a home on a network disk): never on the UI thread.
class FoldersHoldingTheHome {
public:
  explicit FoldersHoldingTheHome(const QString &home);
  // Whether the folder `info` describes (links followed) is one of them.
  bool contains(const struct stat &info) const;

private:
  QList<std::pair<dev_t, ino_t>> folders_;
};
