#include "sampling/command_safety_policy.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isAsciiLetter(QChar c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool isAsciiDigit(QChar c) {
  return c >= u'0' && c <= u'9';
}

// True when every character after the first is a letter, a digit or one of `extra`.
bool restIsMadeOf(const QString &text, QStringView extra) {
  for (qsizetype i = 1; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (!isAsciiLetter(c) && !isAsciiDigit(c) && !extra.contains(c)) return false;
  }
  return true;
}

// Resolves symbolic links along an absolute path whose "." and ".." have been
// dropped, following dangling links as well so a link is always judged by its
// target. Components that do not exist are kept as written. Absent on a loop.
std::optional<QString> resolvingSymbolicLinks(const QString &absolutePath) {
  QStringList pending = absolutePath.split(u'/', Qt::SkipEmptyParts);
  QString current; // empty stands for the root
  int expansions = 0;
  while (!pending.isEmpty()) {
    const QString part = pending.takeFirst();
    if (part == u".") continue;
    if (part == u"..") {
      if (!current.isEmpty()) current.truncate(current.lastIndexOf(u'/'));
      continue;
    }
    const QString candidate = current + u'/' + part;
    const QByteArray encoded = QFile::encodeName(candidate);
    struct stat info {};
    if (::lstat(encoded.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      current = candidate;
      continue;
    }
    if (++expansions > 40) return std::nullopt;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(encoded.constData(), target, sizeof target);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) return std::nullopt;
    const QString targetText = QFile::decodeName(QByteArray(target, static_cast<int>(length)));
    // A relative target continues from the folder holding the link.
    if (targetText.startsWith(u'/')) current.clear();
    pending = targetText.split(u'/', Qt::SkipEmptyParts) + pending;
  }
  return current.isEmpty() ? QStringLiteral("/") : current;
}

} // namespace

const QSet<QString> &CommandSafetyPolicy::allowedExecutables() {
  // A function-local static: built once, safely when several threads race here.
  static const QSet<QString> paths{
      QStringLiteral("/bin/kill"),
      QStringLiteral("/bin/launchctl"),
      QStringLiteral("/bin/ps"),
      QStringLiteral("/usr/bin/du"),
      QStringLiteral("/usr/bin/memory_pressure"),
      QStringLiteral("/usr/bin/osascript"),
      QStringLiteral("/usr/bin/rsync"),
      QStringLiteral("/usr/bin/ssh"),
      QStringLiteral("/usr/bin/vm_stat"),
      QStringLiteral("/usr/local/bin/tailscale"),
      QStringLiteral("/usr/sbin/purge"),
      QStringLiteral("/usr/sbin/sysctl"),
  };
  return paths;
}

bool CommandSafetyPolicy::isAllowedExecutable(const QString &path) {
  return allowedExecutables().contains(path);
}

std::optional<QString> CommandSafetyPolicy::validatedSSHUser(const QString &user) {
  const QString trimmed = user.trimmed();
  if (trimmed.isEmpty()) return QString();
  // Only ASCII passes below, where one character is one user-perceived character.
  if (trimmed.size() > 32) return std::nullopt;
  const QChar first = trimmed.front();
  if (!isAsciiLetter(first) && first != u'_') return std::nullopt;
  if (!restIsMadeOf(trimmed, u"._-")) return std::nullopt;
  return trimmed;
}

std::optional<QString> CommandSafetyPolicy::validatedSSHHost(const QString &host) {
  const QString trimmed = host.trimmed();
  if (trimmed.isEmpty() || trimmed.size() > 253) return std::nullopt;
  const QChar first = trimmed.front();
  if (!isAsciiLetter(first) && !isAsciiDigit(first)) return std::nullopt;
  if (!restIsMadeOf(trimmed, u".:%_-")) return std::nullopt;
  return trimmed;
}

std::optional<QString> CommandSafetyPolicy::sshTarget(const QString &user, const QString &host) {
  const auto validUser = validatedSSHUser(user);
  if (!validUser) return std::nullopt;
  const auto validHost = validatedSSHHost(host);
  if (!validHost) return std::nullopt;
  if (validUser->isEmpty()) return *validHost;
  return *validUser + u'@' + *validHost;
}

QString CommandSafetyPolicy::shellQuoted(const QString &text) {
  QString quoted = text;
  quoted.replace(u'\'', QStringLiteral("'\\''"));
  return u'\'' + quoted + u'\'';
}

std::optional<int> CommandSafetyPolicy::validatedPID(std::int64_t pid) {
  if (pid < 2 || pid > INT_MAX) return std::nullopt;
  return static_cast<int>(pid);
}

std::optional<QString> CommandSafetyPolicy::remoteQuitCommand(std::int64_t pid) {
  const auto valid = validatedPID(pid);
  if (!valid) return std::nullopt;
  return QStringLiteral("/bin/kill -TERM %1 && /bin/echo quit_ok").arg(*valid);
}

QString CommandSafetyPolicy::userCachesRelativePath() {
#ifdef Q_OS_MACOS
  return QStringLiteral("Library/Caches");
#else
  return QStringLiteral(".cache");
#endif
}

bool CommandSafetyPolicy::isInsideUserCaches(const QString &path, const QString &home) {
  if (!QDir::isAbsolutePath(home)) return false;
  return isStrictlyInsideFolder(path, home + u'/' + userCachesRelativePath());
}

bool CommandSafetyPolicy::isStrictlyInsideFolder(const QString &path, const QString &folder) {
  if (!QDir::isAbsolutePath(path)) return false;
  const QString cleaned = QDir::cleanPath(path);
  const auto root = resolvingSymbolicLinks(QDir::cleanPath(folder));
  const auto target = resolvingSymbolicLinks(cleaned);
  // Where the entry itself sits: its folders resolved, its own name not
  // followed. A link outside the caches that points in must not pass, since
  // whatever acts on the path (a move to the Trash) acts on the link.
  const qsizetype slash = cleaned.lastIndexOf(u'/');
  const auto parent = resolvingSymbolicLinks(cleaned.left(std::max<qsizetype>(slash, 1)));
  if (!QDir::isAbsolutePath(folder) || !root || !target || !parent) return false;
  const QString location =
      parent->endsWith(u'/') ? *parent + cleaned.mid(slash + 1) : *parent + cleaned.mid(slash);
  // The trailing slash keeps a sibling such as "CachesOld" and the folder itself out.
  const QString prefix = root->endsWith(u'/') ? *root : *root + u'/';
  return target->startsWith(prefix) && location.startsWith(prefix);
}
