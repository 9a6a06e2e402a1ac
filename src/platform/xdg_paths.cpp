/*
 * Turns the environment and the account database into folder paths as text. homeFolderBytes finds
 * the home as bytes, and pathFromBytes accepts only bytes that survive a decode and encode round
 * trip. The XDG getters build on both and return empty text where no valid name exists.
 */
#include "platform/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace {

QString fromVariable(const char *name, const QString &home, const QString &fallback) {
  const QByteArray value = qgetenv(name);
  // An absolute value is used even when home is empty. Bytes that are not valid UTF-8 become empty
  // text, and cleanPath leaves that empty.
  if (value.startsWith('/')) return QDir::cleanPath(pathFromBytes(value).value_or(QString()));
  if (home.isEmpty()) return {};
  return QDir::cleanPath(home + u'/' + fallback);
}

} // namespace

std::optional<QString> pathFromBytes(const QByteArray &bytes) {
  QString path = QFile::decodeName(bytes);
  // If decoding and then encoding does not give back the same bytes, the text would name a
  // different file.
  if (QFile::encodeName(path) != bytes) return std::nullopt;
  return path;
}

QByteArray homeFolderBytes() {
  const QByteArray home = qgetenv("HOME");
  if (home.startsWith('/')) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it sets no limit, and 16384 bytes is used in that case.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd *found = nullptr;
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/')
    return QByteArray(found->pw_dir);
  return QByteArray("/");
}

QString homeFolderPath() {
  return QDir::cleanPath(pathFromBytes(homeFolderBytes()).value_or(QString()));
}

QString xdgConfigHome(const QString &home) {
  return fromVariable("XDG_CONFIG_HOME", home, QStringLiteral(".config"));
}

QString xdgDataHome(const QString &home) {
  return fromVariable("XDG_DATA_HOME", home, QStringLiteral(".local/share"));
}

QString xdgCacheHome(const QString &home) {
  return fromVariable("XDG_CACHE_HOME", home, QStringLiteral(".cache"));
}

QString unnamedFolderReason(const char *variable) {
  // The variable is read only when one is named. A relative value, or a valid one, falls through
  // to the message about HOME.
  if (const QByteArray value = variable ? qgetenv(variable) : QByteArray();
      value.startsWith('/') && !pathFromBytes(value))
    return QStringLiteral("the path in %1 is not valid UTF-8 text")
        .arg(QLatin1StringView(variable));
  return QStringLiteral("the home folder's path (HOME) is not valid UTF-8 text");
}
