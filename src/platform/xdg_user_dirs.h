#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The user's personal folders as xdg-user-dirs names them in
// $XDG_CONFIG_HOME/user-dirs.dirs, localised names included ("$HOME/Vidéos").
// A folder the file does not name takes its English default below the home
// folder; a folder set to the home folder itself, the root folder or a folder
// above the home folder is switched off and left empty, since it holds every
// other folder (and other accounts' files) and is no personal folder of that
// kind.
struct XdgUserFolders {
  QString desktop;
  QString documents;
  QString downloads;
  QString music;
  QString pictures;
  QString videos;

  // The folders that are on, in the order above.
  QStringList all() const;
};

// Reads the lines `XDG_<NAME>_DIR="$HOME/<path>"` or `XDG_<NAME>_DIR="/<path>"`
// of a user-dirs.dirs text, with the backslash escapes the shell form allows;
// any other line is passed over. The last line for a name wins.
XdgUserFolders xdgUserFoldersFromText(const QByteArray &text, const QString &home);

// The folders of the user whose home is `home`, from the file when it can be
// read, else the English defaults. Blocking only for one small file read.
XdgUserFolders readXdgUserFolders(const QString &home);
