#pragma once

// A folder on a small file system of the test's own, to see what saving does
// when the disk is full or read-only. As root (as in CI) it is a tmpfs the
// test mounts; otherwise a temporary folder where "full" is a file-size limit
// of a few bytes on this process (writes fail with EFBIG) and "read-only" a
// folder without write permission.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

class ScratchFileSystem {
public:
  ScratchFileSystem() {
    if (::geteuid() == 0)
      mounted_ = ::mount("tarnwick-test", dir_.path().toLocal8Bit().constData(), "tmpfs", 0,
                         "size=256k,mode=0755") == 0;
  }
  ~ScratchFileSystem() {
    release();
    setReadOnly(false);
    if (mounted_) ::umount2(dir_.path().toLocal8Bit().constData(), MNT_DETACH);
  }
  ScratchFileSystem(const ScratchFileSystem &) = delete;
  ScratchFileSystem &operator=(const ScratchFileSystem &) = delete;

  bool isValid() const { return dir_.isValid(); }
  QString path() const { return dir_.path(); }
  QString filePath(const QString &name) const { return dir_.filePath(name); }

  // Leaves no room for another byte.
  void fill() {
    if (mounted_) {
      QFile filler(dir_.filePath(QStringLiteral(".filler")));
      if (!filler.open(QIODevice::WriteOnly)) return;
      const QByteArray block(4096, 'x');
      while (filler.write(block) == block.size() && filler.flush()) {
      }
      // The last partial block.
      while (filler.write("x", 1) == 1 && filler.flush()) {
      }
      return;
    }
    ::getrlimit(RLIMIT_FSIZE, &savedLimit_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = savedLimit_;
    tiny.rlim_cur = 8;
    ::setrlimit(RLIMIT_FSIZE, &tiny);
    limited_ = true;
  }

  // Gives the room back.
  void release() {
    if (mounted_) QFile::remove(dir_.filePath(QStringLiteral(".filler")));
    if (limited_) {
      ::setrlimit(RLIMIT_FSIZE, &savedLimit_);
      std::signal(SIGXFSZ, previousHandler_);
      limited_ = false;
    }
  }

  void setReadOnly(bool readOnly) {
    if (readOnly == readOnly_) return;
    readOnly_ = readOnly;
    if (mounted_) {
      ::mount("tarnwick-test", dir_.path().toLocal8Bit().constData(), "tmpfs",
              MS_REMOUNT | (readOnly ? MS_RDONLY : 0), "size=256k,mode=0755");
      return;
    }
    QFile::setPermissions(dir_.path(),
                          readOnly ? QFile::ReadOwner | QFile::ExeOwner
                                   : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

private:
  QTemporaryDir dir_;
  bool mounted_ = false;
  bool limited_ = false;
  bool readOnly_ = false;
  rlimit savedLimit_{};
  void (*previousHandler_)(int) = SIG_DFL;
};
