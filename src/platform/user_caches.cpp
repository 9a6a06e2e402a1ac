/*
 * Picks the folder the cache cleanup works in. chooseUserCachesFolder checks a given
 * $XDG_CACHE_HOME text against the home, personal, data and settings folders, and falls back to
 * home/.cache with the setting and a reason when the setting is rejected. userCachesFolder gathers
 * those inputs for the running user and also rejects a setting whose bytes are not valid UTF-8.
 * Every path passes through resolved() before isOrHolds compares it, so both sides are spelled
 * alike.
 */
#include "platform/user_caches.h"

#include "platform/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Gives the canonical path, with links resolved, when the path exists. For a missing path
// canonicalFilePath is empty, so the cleaned written path is used instead: "/tmp/x/../c" gives
// "/tmp/c".
QString resolved(const QString &path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// Whether `folder` is `inner` or holds it.
bool isOrHolds(const QString &folder, const QString &inner) {
  if (folder == inner) return true;
  // The added slash keeps a sibling that shares a prefix out of the match: "/home/a" does not hold
  // "/home/ab".
  const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
  return inner.startsWith(prefix);
}

} // namespace

UserCachesFolder chooseUserCachesFolder(const QString &configured, const QString &home,
                                        const XdgUserFolders &userFolders, const QString &dataHome,
                                        const QString &configHome) {
  if (home.isEmpty()) return {};
  const QString fallback = QDir::cleanPath(home + QStringLiteral("/.cache"));
  if (configured.isEmpty()) return {fallback, {}, {}};
  QString why;
  if (!QDir::isAbsolutePath(configured)) {
    why = QStringLiteral("it is a relative path, which the XDG rules ignore");
  } else {
    const QString folder = resolved(configured);
    if (isOrHolds(folder, resolved(home))) {
      why = QStringLiteral("it is the home folder or holds it");
    } else {
      // A personal folder by the name user-dirs.dirs gives it, and by its
      // English name too: files may still lie there after a change of
      // language.
      const XdgUserFolders english = xdgUserFoldersFromText({}, home);
      const std::pair<QStringList, QString> roles[] = {
          {{userFolders.desktop, english.desktop}, QStringLiteral("the Desktop folder")},
          {{userFolders.documents, english.documents}, QStringLiteral("the Documents folder")},
          {{userFolders.downloads, english.downloads}, QStringLiteral("the Downloads folder")},
          {{userFolders.music, english.music}, QStringLiteral("the Music folder")},
          {{userFolders.pictures, english.pictures}, QStringLiteral("the Pictures folder")},
          {{userFolders.videos, english.videos}, QStringLiteral("the Videos folder")},
          {{dataHome}, QStringLiteral("the app data folder")},
          {{configHome}, QStringLiteral("the settings folder")},
      };
      for (const auto &[candidates, role] : roles) {
        for (const QString &candidate : candidates) {
          if (candidate.isEmpty()) continue;
          const QString inner = resolved(candidate);
          if (!isOrHolds(folder, inner)) continue;
          // For example, "it holds the Music folder".
          why = (folder == inner ? QStringLiteral("it is ") : QStringLiteral("it holds ")) + role;
          break;
        }
        // The first match found wins, and the remaining roles are not checked.
        if (!why.isEmpty()) break;
      }
    }
  }
  // The setting passed every check, so it is used as written (cleaned but not resolved), and
  // nothing is recorded as passed over.
  if (why.isEmpty()) return {QDir::cleanPath(configured), {}, {}};
  return {fallback, configured, why};
}

UserCachesFolder userCachesFolder(const QString &home) {
  const QByteArray configured = qgetenv("XDG_CACHE_HOME");
  const std::optional<QString> named = pathFromBytes(configured);
  UserCachesFolder folder =
      chooseUserCachesFolder(named.value_or(QString()), home, readXdgUserFolders(home),
                             xdgDataHome(home), xdgConfigHome(home));
  // A setting that pathFromBytes rejected reached chooseUserCachesFolder as empty text and so got
  // the default. Its raw bytes are recorded here only when home named a folder at all.
  if (!named && !folder.path.isEmpty()) {
    folder.passedOverSetting = QFile::decodeName(configured);
    folder.passedOverBecause = QStringLiteral("its path is not valid UTF-8 text");
  }
  return folder;
}
