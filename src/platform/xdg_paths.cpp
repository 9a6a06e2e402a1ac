#include "platform/xdg_paths.h"

#include <QDir>

namespace {

QString fromVariable(const char *name, const QString &home, const QString &fallback) {
  const QString value = qEnvironmentVariable(name);
  if (!value.isEmpty() && QDir::isAbsolutePath(value)) return QDir::cleanPath(value);
  return QDir::cleanPath(home + u'/' + fallback);
}

} // namespace

QString xdgConfigHome(const QString &home) {
  return fromVariable("XDG_CONFIG_HOME", home, QStringLiteral(".config"));
}

QString xdgDataHome(const QString &home) {
  return fromVariable("XDG_DATA_HOME", home, QStringLiteral(".local/share"));
}

QString xdgCacheHome(const QString &home) {
  return fromVariable("XDG_CACHE_HOME", home, QStringLiteral(".cache"));
}
