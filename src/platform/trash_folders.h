#pragma once

// The folders of the freedesktop Trash, found and opened on descriptors for
// FreedesktopTrash (src/platform/trash.cpp).

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/types.h>
#include <utility>

struct statvfs;

// An open file descriptor, closed when it goes.
class OwnedFd {
public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  ~OwnedFd() { reset(); }
  OwnedFd(OwnedFd &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedFd &operator=(OwnedFd &&other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  OwnedFd(const OwnedFd &) = delete;
  OwnedFd &operator=(const OwnedFd &) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset();

private:
  int fd_ = -1;
};

// One Trash folder with its two subfolders open.
struct TrashFolder {
  OwnedFd files;
  OwnedFd info;
  // The Trash folder's path, for messages and the trashed item's new path.
  QByteArray path;
  // The folder relative paths are recorded against ("" for the home Trash,
  // whose records hold absolute paths).
  QByteArray top;
};

// Why a folder operation failed, as one phrase: a full disk tells blocks
// from inodes, the rest names the folder.
QString trashFolderFailure(int errorCode, const QByteArray &folderPath, int folderFd);
// The same with the volume's counts already read (none: not known).
QString trashFolderFailure(int errorCode, const QByteArray &folderPath,
                           const struct statvfs *volume);

// $XDG_DATA_HOME/Trash or ~/.local/share/Trash, as bytes.
QByteArray homeTrashPath();

// The device of the folder at `path`, or of its nearest existing parent.
std::optional<dev_t> deviceHolding(const QByteArray &path);

// The home Trash, its missing folders made (0700). Empty with the reason set
// when it cannot be used.
std::optional<TrashFolder> openHomeTrash(QString *why);

// The Trash of the volume that holds the folder open at `folderFd`, at the
// top folder of that folder's mount. Empty with the reason set when neither
// of the volume's Trash folders can be used.
std::optional<TrashFolder> openVolumeTrash(int folderFd, QString *why);
