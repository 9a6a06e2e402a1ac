/*
 * Shortens a path under the home folder to a "~" form for display, and tells whether a path
 * decoded from file-name bytes holds U+FFFD.
 */
#include "model/home_path.h"

QString abbreviatingHome(const QString &path, const QString &home) {
  QString root = home;
  while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
  if (root.isEmpty() || root == QLatin1String("/")) return path;
  if (path == root) return QStringLiteral("~");
  // startsWith together with path != root means path is longer than root, so at(root.size()) is in
  // range; "/home/bob/x" gives "~/x".
  if (path.startsWith(root) && path.at(root.size()) == QLatin1Char('/'))
    return QStringLiteral("~") + path.mid(root.size());
  return path;
}

bool lostBytesInDecoding(const QString &path) {
  return path.contains(QChar::ReplacementCharacter);
}
