#include "platform/user_caches.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString resolved(const QString &path) {
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// Whether `folder` is `inner` or holds it.
bool isOrHolds(const QString &folder, const QString &inner) {
  if (folder == inner) return true;
  const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
  return inner.startsWith(prefix);
}

} // namespace

UserCachesFolder chooseUserCachesFolder(const QString &configured, const QString &home,
                                        const XdgUserFolders &userFolders) {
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
      const std::pair<const QString *, const char *> roles[] = {
          {&userFolders.desktop, "Desktop"},     {&userFolders.documents, "Documents"},
          {&userFolders.downloads, "Downloads"}, {&userFolders.music, "Music"},
          {&userFolders.pictures, "Pictures"},   {&userFolders.videos, "Videos"},
      };
      for (const auto &[userFolder, role] : roles) {
        if (userFolder->isEmpty() || !isOrHolds(folder, resolved(*userFolder))) continue;
        why = QStringLiteral("it holds the ") + QLatin1String(role) + QStringLiteral(" folder");
        break;
      }
    }
  }
  if (why.isEmpty()) return {QDir::cleanPath(configured), {}, {}};
  return {fallback, configured, why};
}

UserCachesFolder userCachesFolder(const QString &home) {
  return chooseUserCachesFolder(qEnvironmentVariable("XDG_CACHE_HOME"), home,
                                readXdgUserFolders(home));
}
