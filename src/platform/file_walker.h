#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>

// The one walk over a folder tree that the cache review and the large-file
// analyzer share. It never follows a symbolic link: every entry is judged by
// lstat, and a folder is entered only when it is a real folder. Hidden entries
// (a name starting with ".") are neither listed nor entered. Packages, folders
// named like application bundles or photo libraries, are listed but never
// entered. A folder that cannot be read is skipped and the walk goes on.
// Blocking; run it on a worker thread.

enum class WalkEntryKind { regularFile, directory, symbolicLink, other };

struct WalkEntry {
  // Full path of the folder holding the entry (no trailing "/").
  std::string_view folder;
  std::string_view name;
  WalkEntryKind kind = WalkEntryKind::other;
  bool isPackage = false;
  std::int64_t size = 0;
  // Last content change, seconds since 2001-01-01 UTC.
  double modified = 0;
  // Last change of the file or its status (ctime), in nanoseconds since
  // 1970, exactly: a file rewritten with its old modification time put back
  // still moves it.
  std::int64_t changed = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  std::string path() const;
  // The path as the kernel's bytes; a name need not be valid UTF-8.
  QByteArray pathBytes() const;
  // The path decoded for showing: two names can decode to the same text.
  QString filePath() const;
};

// Answers whether the walk goes on; false ends it at once.
using WalkVisitor = std::function<bool(const WalkEntry &)>;

// A file's last content change from its stat, in seconds since 2001-01-01
// UTC, as the walk gives it; a later check compares like with like.
double modifiedSinceReference(const struct stat &info);
// The ctime as the walk gives it.
std::int64_t changeStamp(const struct stat &info);

// Whether a folder of this name is listed but never entered.
bool isPackageFolderName(std::string_view name);

// Walks everything below `root` (not the root itself), folders before their
// contents. Ends early when the visitor says so or when `cancelled` is set.
// Returns false when the root could not be opened.
bool walkFiles(const QString &root, const WalkVisitor &visit,
               const std::atomic<bool> *cancelled = nullptr);

// The root as the walk spells the start of every path it gives: its bytes
// without a trailing "/".
QByteArray walkRootBytes(const QString &root);

// Opens the folder that holds `relative` (a path below the open folder
// `rootFd`, as bytes) the way the walk reached it: one real folder at a time,
// never following a link, so a folder swapped for a link since the walk
// leads nowhere. The entry's own name goes to `name`. Returns the folder's
// descriptor, or -1 with errno set (ELOOP or ENOTDIR for a link or no folder
// on the way, EINVAL for an empty, "." or ".." step).
int openHoldingFolderBelow(int rootFd, const QByteArray &relative, QByteArray *name);
