#pragma once

#include <QSet>
#include <QString>
#include <cstdint>
#include <optional>

// The one place that decides which executables may be started, what an SSH
// user, host and destination may look like, how a word is quoted for a remote
// shell, which process numbers may be signalled and whether a file lies in the
// user's caches folder. Stateless; callable from any thread.
class CommandSafetyPolicy {
public:
  CommandSafetyPolicy() = delete;

  // The exact absolute paths that may ever be started as a child process.
  static const QSet<QString> &allowedExecutables();
  // Exact comparison: no trimming, case folding or path resolution, so
  // "/bin/ps/" and "/BIN/PS" are refused.
  static bool isAllowedExecutable(const QString &path);

  // The trimmed user, the empty text (no user), or absent when invalid.
  static std::optional<QString> validatedSSHUser(const QString &user);
  static std::optional<QString> validatedSSHUsername(const QString &user) {
    return validatedSSHUser(user);
  }
  // The trimmed host, or absent when invalid (a leading "-" would read as an
  // ssh option).
  static std::optional<QString> validatedSSHHost(const QString &host);
  static std::optional<QString> validatedHost(const QString &host) {
    return validatedSSHHost(host);
  }
  // "user@host", or the host alone for an empty user; absent if either is invalid.
  static std::optional<QString> sshTarget(const QString &user, const QString &host);

  // One single-quoted word for a POSIX shell: a'b becomes 'a'\''b'.
  static QString shellQuoted(const QString &text);

  // 2 ... 2147483647; 0 and 1 (init) and anything negative would signal a
  // process group or every process.
  static std::optional<int> validatedPID(std::int64_t pid);
  static std::optional<QString> remoteQuitCommand(std::int64_t pid);

  // The caches folder below a home folder: "Library/Caches" on macOS, ".cache"
  // here (the XDG default).
  static QString userCachesRelativePath();
  // Whether the file lies strictly inside the caches folder of `home`, both
  // judged after dropping "." and ".." and resolving symbolic links. The folder
  // itself is not inside. A link must both sit inside and point inside.
  static bool isInsideUserCaches(const QString &path, const QString &home);
  // The same test against any folder (for example an XDG_CACHE_HOME elsewhere).
  static bool isStrictlyInsideFolder(const QString &path, const QString &folder);
};
