#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

// What the C library says of an errno value, in the user's language.
QString errnoText(int code);

// A descriptor closed however the work that opened it ends.
struct FileDescriptor {
  int fd = -1;
  FileDescriptor() = default;
  FileDescriptor(const FileDescriptor &) = delete;
  FileDescriptor &operator=(const FileDescriptor &) = delete;
  ~FileDescriptor();
};

// A file written under a name of its own before it takes its real one; the
// name is removed again unless it was cleared once the file was placed.
struct TemporaryName {
  int folder = -1;
  QByteArray name;
  TemporaryName() = default;
  TemporaryName(const TemporaryName &) = delete;
  TemporaryName &operator=(const TemporaryName &) = delete;
  ~TemporaryName();
};

// Creates "<prefix><random>.part" in `folder` in one step that neither
// follows nor replaces anything, open for writing into `output`, and records
// its name in `temporary`. Returns 0 or the errno value.
int createTemporaryFile(int folder, const QByteArray &prefix, mode_t mode, TemporaryName &temporary,
                        FileDescriptor &output);
