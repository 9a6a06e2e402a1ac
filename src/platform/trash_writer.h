#pragma once

#include <cstddef>
#include <sys/types.h>

struct statvfs;

// The writes a move to the Trash makes, each one call that answers as the
// kernel does (-1 with errno set on failure). The Trash makes them through
// this seam so that a full disk or a used-up quota at any one step can be
// had without a file system of its own.
class TrashWriter {
public:
  virtual ~TrashWriter() = default;
  // Creates the file `name` in the folder, write-only and owner-only: only
  // when nothing is at the name, and never through a link.
  virtual int createExclusive(int folderFd, const char *name) = 0;
  virtual ssize_t write(int fd, const char *data, std::size_t size) = 0;
  virtual int close(int fd) = 0;
  // Renames without ever replacing what is at the new name (EEXIST then).
  virtual int renameNoReplace(int fromFolderFd, const char *from, int toFolderFd,
                              const char *to) = 0;
  // The counts of the volume holding `fd`, to tell a disk out of inodes from
  // a full one.
  virtual int volumeStatus(int fd, struct statvfs *status) = 0;
};

// The kernel's own calls.
class SystemTrashWriter final : public TrashWriter {
public:
  int createExclusive(int folderFd, const char *name) override;
  ssize_t write(int fd, const char *data, std::size_t size) override;
  int close(int fd) override;
  // Where the file system has no no-replace rename, a taken name is looked
  // for first; a plain rename follows.
  int renameNoReplace(int fromFolderFd, const char *from, int toFolderFd, const char *to) override;
  int volumeStatus(int fd, struct statvfs *status) override;
};
