/*
 * Walks a folder tree depth first, one descriptor per level: walkFiles opens the root, and
 * Walker::walk lists each folder with readdir and judges every name by fstatat without following
 * links. Each name becomes a WalkEntry for the visitor, and real folders that are not packages are
 * then opened with openat and entered. The walker's path_ grows by "/name" on the way down and is
 * cut back on the way up. An entry's folder and name views point into path_ and the current
 * dirent, so they hold only during the visitor call. openHoldingFolderBelow retraces a relative
 * path the same link-refusing way.
 */
#include "platform/file_walker.h"

#include <QFile>
#include <QList>
#include <array>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Seconds from the Unix epoch to 2001-01-01 00:00:00 UTC.
constexpr double kReferenceOffset = 978307200.0;

} // namespace

namespace {

// Only the text's letters are folded to lower case, so the suffix must already be lower case.
bool endsWithNoCase(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  const std::string_view tail = text.substr(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = tail[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

WalkEntryKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return WalkEntryKind::regularFile;
  if (S_ISDIR(mode)) return WalkEntryKind::directory;
  if (S_ISLNK(mode)) return WalkEntryKind::symbolicLink;
  return WalkEntryKind::other;
}

class Walker {
public:
  Walker(const WalkVisitor &visit, const std::atomic<bool> *cancelled)
      : visit_(visit), cancelled_(cancelled) {}

  // Walks the open folder `fd` whose path is `path_`; takes ownership of fd.
  // Returns false when the walk must end.
  bool walk(int fd) {
    // On failure fdopendir leaves the descriptor with us, so it is closed here; the folder is
    // skipped and the walk goes on.
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      return true;
    }
    bool goOn = true;
    while (goOn) {
      // Checked once per entry; a false goOn is passed up so every enclosing level stops too.
      if (cancelled_ && cancelled_->load(std::memory_order_relaxed)) {
        goOn = false;
        break;
      }
      errno = 0;
      const dirent *item = ::readdir(dir);
      if (!item) break; // the end, or a read error: the folder is done either way
      const char *name = item->d_name;
      if (name[0] == '.') continue; // hidden, and "." and ".."
      struct stat info {};
      // A name removed since readdir fails here and is skipped; with AT_SYMLINK_NOFOLLOW a link
      // reports itself, not its target.
      if (::fstatat(::dirfd(dir), name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;

      WalkEntry entry;
      entry.folder = path_;
      entry.name = name;
      entry.kind = kindOf(info.st_mode);
      entry.isPackage = entry.kind == WalkEntryKind::directory && isPackageFolderName(entry.name);
      entry.size = static_cast<std::int64_t>(info.st_size);
      entry.modified = modifiedSinceReference(info);
      entry.changed = changeStamp(info);
      entry.device = static_cast<std::uint64_t>(info.st_dev);
      entry.inode = static_cast<std::uint64_t>(info.st_ino);
      if (!visit_(entry)) {
        goOn = false;
        break;
      }
      if (entry.kind != WalkEntryKind::directory || entry.isPackage) continue;

      // O_NOFOLLOW and O_DIRECTORY: a folder swapped for a link since the
      // lstat is refused rather than followed.
      const int child =
          ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) continue; // unreadable: skipped
      // One buffer serves the whole recursion: "/home/a" becomes "/home/a/b" for the child and is
      // cut back to its 7 bytes after.
      const std::size_t length = path_.size();
      path_.push_back('/');
      path_.append(name);
      goOn = walk(child);
      path_.resize(length);
    }
    ::closedir(dir);
    return goOn;
  }

  std::string path_;

private:
  const WalkVisitor &visit_;
  const std::atomic<bool> *cancelled_;
};

} // namespace

std::string WalkEntry::path() const {
  std::string full;
  full.reserve(folder.size() + 1 + name.size());
  full.append(folder);
  full.push_back('/');
  full.append(name);
  return full;
}

QByteArray WalkEntry::pathBytes() const {
  const std::string full = path();
  return QByteArray(full.data(), static_cast<qsizetype>(full.size()));
}

double modifiedSinceReference(const struct stat &info) {
  // For example, an mtime of 978307260 s and 250000000 ns gives 60.25.
  return static_cast<double>(info.st_mtim.tv_sec) - kReferenceOffset +
         static_cast<double>(info.st_mtim.tv_nsec) * 1e-9;
}

std::int64_t changeStamp(const struct stat &info) {
  // A disk image can carry any time; past the year 2262 the stamp saturates.
  std::int64_t stamp = 0;
  // tv_sec of 10000000000 (year 2286) times 1e9 exceeds the int64 range, so the stamp saturates at
  // the maximum; a negative tv_sec saturates at the minimum.
  if (__builtin_mul_overflow(static_cast<std::int64_t>(info.st_ctim.tv_sec), 1'000'000'000,
                             &stamp) ||
      __builtin_add_overflow(stamp, static_cast<std::int64_t>(info.st_ctim.tv_nsec), &stamp))
    return info.st_ctim.tv_sec < 0 ? std::numeric_limits<std::int64_t>::min()
                                   : std::numeric_limits<std::int64_t>::max();
  return stamp;
}

QString WalkEntry::filePath() const {
  const std::string full = path();
  // fromRawData borrows full's bytes without copying; full lives until decodeName has built the
  // QString.
  return QFile::decodeName(QByteArray::fromRawData(full.data(), static_cast<int>(full.size())));
}

bool isPackageFolderName(std::string_view name) {
  static constexpr std::array<std::string_view, 5> kPackageSuffixes{".app", ".bundle", ".framework",
                                                                    ".plugin", ".photoslibrary"};
  for (std::string_view suffix : kPackageSuffixes) {
    // A name that is only the suffix is hidden anyway, and no package.
    if (name.size() > suffix.size() && endsWithNoCase(name, suffix)) return true;
  }
  return false;
}

QByteArray walkRootBytes(const QString &root) {
  QByteArray encoded = QFile::encodeName(root);
  // "/a//" becomes "/a", but "/" stays as it is.
  while (encoded.size() > 1 && encoded.endsWith('/'))
    encoded.chop(1);
  return encoded;
}

int openHoldingFolderBelow(int rootFd, const QByteArray &relative, QByteArray *name) {
  const QList<QByteArray> parts = relative.split('/');
  for (const QByteArray &part : parts) {
    // Every step is checked before any folder is opened, so "a/../b" fails with EINVAL and no
    // descriptor is used.
    if (part.isEmpty() || part == "." || part == "..") {
      errno = EINVAL;
      return -1;
    }
  }
  // The root is duplicated so the caller's descriptor stays open. For "x/y/z", x and then y are
  // opened and y is returned with name "z".
  int current = ::fcntl(rootFd, F_DUPFD_CLOEXEC, 0);
  for (qsizetype i = 0; current >= 0 && i + 1 < parts.size(); ++i) {
    const int next =
        ::openat(current, parts[i].constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // close can overwrite errno, so openat's error is kept and put back.
    const int error = errno;
    ::close(current);
    current = next;
    errno = error;
  }
  if (current >= 0) *name = parts.last();
  return current;
}

bool walkFiles(const QString &root, const WalkVisitor &visit, const std::atomic<bool> *cancelled) {
  const QByteArray encoded = walkRootBytes(root);
  const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  Walker walker(visit, cancelled);
  // An empty path_ for "/" makes the children read "/name" rather than "//name".
  walker.path_ = encoded == "/" ? std::string() : encoded.toStdString();
  walker.walk(fd);
  return true;
}
