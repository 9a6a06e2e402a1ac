#include "platform/trash.h"

#include "platform/trash_folders.h"
#include "platform/trash_writer.h"
#include "platform/xdg_paths.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr qsizetype kNameMax = 255;
const QByteArray kInfoSuffix = ".trashinfo";

TrashResult failure(const QString &why) {
  TrashResult result;
  result.errorDescription = why;
  return result;
}

// What sets the item's name apart on the given attempt: nothing first, then
// ".2", ".3", …, and past a few numbers 64 random bits, which no name already
// in the Trash holds however many items of this name it keeps.
QByteArray distinction(int attempt) {
  if (attempt == 1) return {};
  if (attempt <= FreedesktopTrash::numberedAttempts) return '.' + QByteArray::number(attempt);
  return '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// The name the item takes in the Trash: its own with the distinction before
// the extension. Cut so that the info file's name still fits, and never
// inside a UTF-8 sequence.
QByteArray candidateName(const QByteArray &name, const QByteArray &distinct) {
  QByteArray base = name;
  QByteArray extension;
  const qsizetype dot = name.lastIndexOf('.');
  if (dot > 0 && name.size() - dot <= 16) {
    base = name.left(dot);
    extension = name.mid(dot);
  }
  const qsizetype room = kNameMax - kInfoSuffix.size() - distinct.size() - extension.size();
  if (base.size() > room) {
    qsizetype keep = room;
    while (keep > 0 && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80)
      --keep;
    base.truncate(keep);
  }
  return base + distinct + extension;
}

QByteArray localDeletionDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return QByteArray(text, static_cast<qsizetype>(length));
}

// The whole text, or the error of the write that fell short.
int writeAll(TrashWriter &writer, int fd, const QByteArray &data) {
  qsizetype written = 0;
  while (written < data.size()) {
    const ssize_t step = writer.write(fd, data.constData() + written, data.size() - written);
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) return step == 0 ? ENOSPC : errno;
    written += step;
  }
  return 0;
}

// Why a write into the Trash folder open at `folderFd` failed.
QString folderFailure(TrashWriter &writer, int code, const QByteArray &folderPath, int folderFd) {
  struct statvfs volume {};
  const bool known = code == ENOSPC && writer.volumeStatus(folderFd, &volume) == 0;
  return trashFolderFailure(code, folderPath, known ? &volume : nullptr);
}

// Moves the entry into one Trash folder. Sets `otherVolume` when the rename
// found the Trash on another mount than the entry; nothing is left behind.
TrashResult moveInto(TrashWriter &writer, const TrashFolder &trash, int folderFd,
                     const QByteArray &name, const QByteArray &recordedPath, bool *otherVolume) {
  const QByteArray info = "[Trash Info]\nPath=" + recordedPath.toPercentEncoding("/") +
                          "\nDeletionDate=" + localDeletionDate() + '\n';
  const QByteArray infoFolder = trash.path + "/info";
  const QByteArray filesFolder = trash.path + "/files";
  for (int attempt = 1; attempt <= FreedesktopTrash::nameAttempts; ++attempt) {
    const QByteArray candidate = candidateName(name, distinction(attempt));
    const QByteArray infoName = candidate + kInfoSuffix;
    const int fd = writer.createExclusive(trash.info.get(), infoName.constData());
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return failure(folderFailure(writer, errno, infoFolder, trash.info.get()));
    }
    int code = writeAll(writer, fd, info);
    if (writer.close(fd) != 0 && code == 0) code = errno;
    if (code != 0) {
      ::unlinkat(trash.info.get(), infoName.constData(), 0);
      return failure(folderFailure(writer, code, infoFolder, trash.info.get()));
    }

    // A file left in the Trash without its record is never replaced.
    const int moved = writer.renameNoReplace(folderFd, name.constData(), trash.files.get(),
                                             candidate.constData());
    code = moved == 0 ? 0 : errno;
    if (code == 0) {
      TrashResult result;
      result.moved = true;
      result.trashedPath = QFile::decodeName(filesFolder + '/' + candidate);
      return result;
    }
    ::unlinkat(trash.info.get(), infoName.constData(), 0);
    if (code == EEXIST || code == ENOTEMPTY) continue;
    if (code == EXDEV) {
      *otherVolume = true;
      return failure(QStringLiteral("The Trash at %1 is on another volume than the file")
                         .arg(QFile::decodeName(trash.path)));
    }
    if (code == ENOSPC || code == EDQUOT || code == EROFS)
      return failure(folderFailure(writer, code, filesFolder, trash.files.get()));
    return failure(qt_error_string(code));
  }
  return failure(QStringLiteral("No free name was found in %1 after %2 attempts")
                     .arg(QFile::decodeName(infoFolder))
                     .arg(FreedesktopTrash::nameAttempts));
}

// The path a volume's Trash records: relative to the volume's top folder
// when the original lies below it, so it restores wherever the volume is
// mounted next; else the absolute path.
QByteArray pathForVolume(const QByteArray &originalPath, const QByteArray &top) {
  if (top == "/") return originalPath.mid(1);
  if (originalPath.startsWith(top + '/')) return originalPath.mid(top.size() + 1);
  return originalPath;
}

} // namespace

FreedesktopTrash::FreedesktopTrash() : writer_(std::make_shared<SystemTrashWriter>()) {}

FreedesktopTrash::FreedesktopTrash(std::shared_ptr<TrashWriter> writer)
    : writer_(std::move(writer)) {}

TrashResult FreedesktopTrash::moveToTrash(const QString &path) {
  QByteArray bytes = QFile::encodeName(path);
  if (bytes.isEmpty()) return failure(qt_error_string(ENOENT));
  if (!bytes.startsWith('/')) bytes = QFile::encodeName(QDir::currentPath()) + '/' + bytes;
  while (bytes.size() > 1 && bytes.endsWith('/'))
    bytes.chop(1);
  const qsizetype slash = bytes.lastIndexOf('/');
  const QByteArray folder = slash == 0 ? QByteArray("/") : bytes.left(slash);
  const OwnedFd folderFd(::open(folder.constData(), O_DIRECTORY | O_RDONLY | O_CLOEXEC));
  if (!folderFd.valid()) return failure(qt_error_string(errno));
  return moveEntryToTrash(folderFd.get(), bytes.mid(slash + 1), bytes);
}

TrashResult FreedesktopTrash::moveEntryToTrash(int folderFd, const QByteArray &name,
                                               const QByteArray &originalPath) {
  if (name.isEmpty() || name == "." || name == ".." || name.contains('/') ||
      !originalPath.startsWith('/'))
    return failure(QStringLiteral("%1 is not an item that can be moved to the Trash")
                       .arg(QFile::decodeName(originalPath)));
  struct stat entry {};
  if (::fstatat(folderFd, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
    return failure(qt_error_string(errno));

  // The home Trash takes what lies on its volume. One file system mounted
  // twice shares a device number but no rename crosses the mounts: that
  // answers with EXDEV, and the volume's own Trash takes the file instead.
  if (deviceHolding(homeTrashPath()) == entry.st_dev) {
    QString why;
    const std::optional<TrashFolder> home = openHomeTrash(&why);
    if (!home) return failure(why);
    bool otherVolume = false;
    TrashResult result = moveInto(*writer_, *home, folderFd, name, originalPath, &otherVolume);
    if (!otherVolume) return result;
  }
  QString why;
  const std::optional<TrashFolder> volume = openVolumeTrash(folderFd, &why);
  if (!volume) return failure(why);
  bool otherVolume = false;
  return moveInto(*writer_, *volume, folderFd, name, pathForVolume(originalPath, volume->top),
                  &otherVolume);
}

QString homeTrashFolder(const QString &home) {
  const QString dataHome = xdgDataHome(home);
  return dataHome.isEmpty() ? QString() : QDir::cleanPath(dataHome + QStringLiteral("/Trash"));
}
