#include "platform/set_aside.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace {

// preferences.json -> preferences.unreadable-20240131-120000.json, with a
// counter when that name is taken.
QString asideCandidate(const QFileInfo &file, const QString &stamp, int attempt) {
  QString name = file.completeBaseName() + QStringLiteral(".unreadable-") + stamp;
  if (attempt > 1) name += QLatin1Char('-') + QString::number(attempt);
  if (!file.suffix().isEmpty()) name += QLatin1Char('.') + file.suffix();
  return file.dir().filePath(name);
}

} // namespace

std::optional<QString> setAsideUnreadable(const QString &path) {
  const QFileInfo info(path);
  const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QByteArray from = QFile::encodeName(path);
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const QString aside = asideCandidate(info, stamp, attempt);
    const QByteArray to = QFile::encodeName(aside);
    int renamed =
        ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
      // A file system without the no-replace rename.
      if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink()) continue;
      renamed = ::rename(from.constData(), to.constData());
    }
    if (renamed == 0) return aside;
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}
