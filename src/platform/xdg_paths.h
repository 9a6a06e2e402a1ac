#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A path as the kernel spells it, as text. Nothing when the bytes are not
// valid UTF-8: decoded, they read as U+FFFD, which encodes again as other
// bytes, so the text would name another file (beside the one meant).
std::optional<QString> pathFromBytes(const QByteArray &bytes);

// The home folder as the kernel spells it: HOME when it holds an absolute
// path, else the account database's entry, else "/".
QByteArray homeFolderBytes();

// The same as a clean text path; empty when it is not valid UTF-8 text.
// Every folder the program builds from the home folder comes from this, so
// an empty home makes nothing anywhere.
QString homeFolderPath();

// The XDG base folders of the user whose home is `home`, from the variable's
// bytes when it holds an absolute path, else its default below the home
// folder. Empty when that path is not valid UTF-8 text (the variable's bytes,
// or an empty `home`): the caller then reads and makes nothing. Read at each
// call, so a changed environment takes effect at once.
QString xdgConfigHome(const QString &home); // $XDG_CONFIG_HOME or ~/.config
QString xdgDataHome(const QString &home);   // $XDG_DATA_HOME or ~/.local/share
QString xdgCacheHome(const QString &home);  // $XDG_CACHE_HOME or ~/.cache

// Why a folder built as above has no name, as a clause for a sentence: the
// path in `variable` (the XDG variable the folder would come from) when that
// is absolute but not valid UTF-8 text, else the home folder's path.
QString unnamedFolderReason(const char *variable = nullptr);
