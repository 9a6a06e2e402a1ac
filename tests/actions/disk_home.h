#pragma once

// A store whose home folder is a fresh temporary folder, with HOME pointing
// there too, so the real freedesktop Trash lands inside it.

#include "action_store.h"
#include "model/values.h"
#include "platform/file_walker.h"
#include "platform/trash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

class DiskHome : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    savedHome_ = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home()));
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("XDG_CONFIG_HOME");
    store_.doubles.homePath = home();
    store_.doubles.documentsPath = home() + QStringLiteral("/Documents");
  }
  void TearDown() override {
    if (store_.monitor) {
      store_.settle();
      store_.monitor.reset();
    }
    qputenv("HOME", savedHome_);
    // By bytes: QTemporaryDir cannot remove a name that is not valid UTF-8.
    ::nftw(
        QFile::encodeName(home()).constData(),
        [](const char *path, const struct stat *, int, struct FTW *) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }

  QString home() const { return home_.path(); }
  QString caches() const { return home() + QStringLiteral("/.cache"); }
  QString trashFiles() const { return home() + QStringLiteral("/.local/share/Trash/files"); }
  QString trashInfo() const { return home() + QStringLiteral("/.local/share/Trash/info"); }

  // The store on the real Trash, or on the recording double.
  SystemMonitor &make(bool realTrash = true) {
    MonitorServices services = store_.doubles.services();
    if (realTrash) services.trash = std::make_shared<FreedesktopTrash>();
    store_.monitor = std::make_unique<SystemMonitor>(std::move(services));
    return *store_.monitor;
  }

  double now() const { return store_.doubles.clock->now(); }

  // A file of `size` bytes (sparse beyond the first byte) last changed at
  // `modified` seconds since 2001. Folders are made as needed.
  static void writeFile(const QString &path, std::int64_t size, double modified) {
    ASSERT_TRUE(QDir().mkpath(path.section(u'/', 0, -2)));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    if (size > 0) {
      ASSERT_TRUE(file.write("x", 1) == 1);
      ASSERT_TRUE(file.resize(size));
    }
    file.close();
    setModified(path, modified);
  }
  static void setModified(const QString &path, double modified) {
    const double unix = unixSecondsFromReference(modified);
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(floorToInt64(unix));
    times[0].tv_nsec = times[1].tv_nsec =
        static_cast<long>(roundHalfAwayToInt64((unix - std::floor(unix)) * 1e9));
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
  }

  // The file at `path` as a walk of the home would have seen it.
  static SeenFile seen(const QString &path) {
    const QByteArray bytes = QFile::encodeName(path);
    struct stat info {};
    EXPECT_EQ(::lstat(bytes.constData(), &info), 0);
    SeenFile file;
    file.path = bytes;
    file.device = info.st_dev;
    file.inode = info.st_ino;
    file.bytes = info.st_size;
    file.modified = modifiedSinceReference(info);
    file.changed = changeStamp(info);
    return file;
  }

  QStringList activityDetails(const QString &title) const {
    QStringList details;
    for (const ActivityEvent &event : store_.monitor->activityLog())
      if (event.title == title) details.prepend(event.detail);
    return details;
  }

  QTemporaryDir home_;
  QByteArray savedHome_;
  ActionStore store_;
};
