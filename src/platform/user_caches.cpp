#include "platform/user_caches.h"

#include <QDir>

QString userCachesFolder(const QString &home) {
  // The basedir rules ignore a relative value.
  const QString configured = qEnvironmentVariable("XDG_CACHE_HOME");
  if (QDir::isAbsolutePath(configured)) return QDir::cleanPath(configured);
  return QDir::cleanPath(home + QStringLiteral("/.cache"));
}
