#pragma once

#include "platform/xdg_user_dirs.h"

#include <QString>

// The folder whose old files the cache cleanup may move to the Trash, and
// why $XDG_CACHE_HOME was passed over when it was.
struct UserCachesFolder {
  QString path;
  // When the setting was passed over: its value as given, and why, as a
  // phrase that follows "because" ("it is the home folder or holds it").
  // Both empty when the setting was used or not set.
  QString passedOverSetting;
  QString passedOverBecause;
};

// $XDG_CACHE_HOME (`configured`) when it names a dedicated cache folder, else
// ~/.cache. Passed over: a relative value (the basedir rules ignore it), the
// home folder or a folder that holds it, a folder that is or holds one of the
// user's personal folders (as user-dirs.dirs names them, or by their English
// names below the home folder), and one that is or holds the app data or
// settings folder (`dataHome`, `configHome`; the Trash lies in the former),
// since a cleanup there would reach the user's own files. Folders are
// compared after resolving links where they exist. An empty `home` (one
// whose path is not valid UTF-8 text) names no caches folder at all: neither
// the default nor the checks of the setting can be made.
UserCachesFolder chooseUserCachesFolder(const QString &configured, const QString &home,
                                        const XdgUserFolders &userFolders, const QString &dataHome,
                                        const QString &configHome);

// The same for the running user: $XDG_CACHE_HOME, the personal folders as
// user-dirs.dirs names them, and the XDG data and settings folders. A
// setting whose path is not valid UTF-8 text is passed over too: as text it
// would name another folder.
UserCachesFolder userCachesFolder(const QString &home);
