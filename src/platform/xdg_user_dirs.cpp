#include "platform/xdg_user_dirs.h"

#include "platform/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file far larger than any user-dirs.dirs is not one.
constexpr qint64 kMaximumFileBytes = 64 * 1024;

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

struct Entry {
  QByteArray name;
  QByteArray value;
  bool relative = false;
};

// One line in the shell form the file uses; nothing for anything else.
std::optional<Entry> parseLine(const QByteArray &line) {
  qsizetype i = 0;
  const qsizetype n = line.size();
  while (i < n && isBlank(line[i]))
    ++i;
  if (!line.mid(i).startsWith("XDG_")) return std::nullopt;
  i += 4;
  const qsizetype nameStart = i;
  const qsizetype equals = line.indexOf('=', i);
  if (equals < 0) return std::nullopt;
  qsizetype nameEnd = equals;
  while (nameEnd > nameStart && isBlank(line[nameEnd - 1]))
    --nameEnd;
  const QByteArray key = line.mid(nameStart, nameEnd - nameStart);
  if (!key.endsWith("_DIR") || key.size() <= 4) return std::nullopt;
  Entry entry;
  entry.name = key.chopped(4);
  i = equals + 1;
  while (i < n && isBlank(line[i]))
    ++i;
  if (i >= n || line[i] != '"') return std::nullopt;
  ++i;
  if (line.mid(i).startsWith("$HOME")) {
    entry.relative = true;
    i += 5;
    // "$HOMEx" names no folder below the home folder.
    if (i < n && line[i] != '/' && line[i] != '"') return std::nullopt;
  } else if (i >= n || line[i] != '/') {
    return std::nullopt;
  }
  bool closed = false;
  for (; i < n; ++i) {
    char c = line[i];
    if (c == '"') {
      closed = true;
      break;
    }
    if (c == '\\' && i + 1 < n) c = line[++i];
    entry.value.append(c);
  }
  if (!closed) return std::nullopt;
  return entry;
}

QString cleaned(const QString &path) {
  return QDir::cleanPath(path);
}

// The root folder, the home folder and every folder above it hold all the
// other folders, and other accounts' files too: no personal folder of one
// kind. Both paths are clean.
bool holdsTheHome(const QString &path, const QString &home) {
  return path == u"/" || path == home || home.startsWith(path + u'/');
}

} // namespace

QStringList XdgUserFolders::all() const {
  QStringList folders;
  for (const QString *folder : {&desktop, &documents, &downloads, &music, &pictures, &videos}) {
    if (!folder->isEmpty()) folders.append(*folder);
  }
  return folders;
}

XdgUserFolders xdgUserFoldersFromText(const QByteArray &text, const QString &home) {
  const QString root = cleaned(home);
  XdgUserFolders folders{root + QStringLiteral("/Desktop"),
                         root + QStringLiteral("/Documents"),
                         root + QStringLiteral("/Downloads"),
                         root + QStringLiteral("/Music"),
                         root + QStringLiteral("/Pictures"),
                         root + QStringLiteral("/Videos"),
                         {}};
  const struct {
    const char *name;
    QString XdgUserFolders::*folder;
  } roles[] = {
      {"DESKTOP", &XdgUserFolders::desktop},    {"DOCUMENTS", &XdgUserFolders::documents},
      {"DOWNLOAD", &XdgUserFolders::downloads}, {"MUSIC", &XdgUserFolders::music},
      {"PICTURES", &XdgUserFolders::pictures},  {"VIDEOS", &XdgUserFolders::videos},
  };
  for (const QByteArray &line : text.split('\n')) {
    const std::optional<Entry> entry = parseLine(line);
    if (!entry) continue;
    for (const auto &role : roles) {
      if (entry->name != role.name) continue;
      // A name that is not valid UTF-8 would, as text, be another folder's.
      const std::optional<QString> value = pathFromBytes(entry->value);
      const QString path =
          value ? cleaned(entry->relative ? root + u'/' + *value : *value) : QString();
      folders.*role.folder = !value || holdsTheHome(path, root) ? QString() : path;
      const QString variable = QStringLiteral("XDG_%1_DIR").arg(QLatin1StringView(role.name));
      folders.unnamed.removeAll(variable);
      if (!value) folders.unnamed.append(variable);
    }
  }
  return folders;
}

XdgUserFolders readXdgUserFolders(const QString &home) {
  // A home that cannot be named holds no folder that can.
  if (home.isEmpty()) return {};
  const QString config = xdgConfigHome(home);
  const QByteArray path = config.isEmpty()
                              ? QByteArray()
                              : QFile::encodeName(config + QStringLiteral("/user-dirs.dirs"));
  QByteArray text;
  // Non-blocking, and only a regular file is read: a FIFO planted at the
  // name must not hold the caller for ever. A link is fine (dotfile managers).
  const int fd = path.isEmpty() ? -1 : ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
      text.resize(kMaximumFileBytes);
      qsizetype filled = 0;
      while (filled < text.size()) {
        const ssize_t got =
            ::read(fd, text.data() + filled, static_cast<std::size_t>(text.size() - filled));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        filled += got;
      }
      text.truncate(filled);
    }
    ::close(fd);
  }
  return xdgUserFoldersFromText(text, home);
}

FoldersHoldingTheHome::FoldersHoldingTheHome(const QString &home) {
  const QString written = cleaned(home);
  const QString real = QFileInfo(written).canonicalFilePath();
  for (QString folder : {written, real}) {
    while (folder.startsWith(u'/')) {
      struct stat info {};
      if (::stat(QFile::encodeName(folder).constData(), &info) == 0 && !contains(info))
        folders_.append({info.st_dev, info.st_ino});
      if (folder == u"/") break;
      const qsizetype slash = folder.lastIndexOf(u'/');
      folder = slash == 0 ? QStringLiteral("/") : folder.left(slash);
    }
  }
}

bool FoldersHoldingTheHome::contains(const struct stat &info) const {
  return folders_.contains(std::pair<dev_t, ino_t>{info.st_dev, info.st_ino});
}
