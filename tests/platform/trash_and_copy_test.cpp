// Moving to the freedesktop Trash of a temporary home, and the copy that
// never replaces.

#include "platform/file_copy.h"
#include "platform/trash.h"
#include "support/rewrite_in_place.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// The ASSERTs return only from this helper; the calling test carries on and fails later on the
// content.
void write(const QString &path, const QByteArray &data) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(data), data.size());
}

// A file that cannot be opened reads as "<missing>", so it never compares equal to empty content.
QByteArray read(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// HOME is swapped for a temporary one and XDG_DATA_HOME is unset, so the Trash lands under
// HOME/.local/share/Trash.
TEST(FreedesktopTrashTest, MovesIntoTheHomeTrashWithItsInfoAndReportsFailures) {
  QTemporaryDir home;
  const QByteArray saved = qgetenv("HOME");
  qputenv("HOME", QFile::encodeName(home.path()));
  qunsetenv("XDG_DATA_HOME");
  write(home.path() + "/doc.txt", "hello");

  FreedesktopTrash trash;
  const TrashResult moved = trash.moveToTrash(home.path() + "/doc.txt");
  EXPECT_TRUE(moved.moved) << moved.errorDescription.toStdString();
  // files/ holds the moved item under its name, and info/ holds a .trashinfo recording its Path.
  const QString folder = homeTrashFolder(home.path());
  EXPECT_EQ(folder, home.path() + "/.local/share/Trash");
  EXPECT_EQ(moved.trashedPath, folder + "/files/doc.txt");
  EXPECT_EQ(read(folder + "/files/doc.txt"), "hello");
  EXPECT_TRUE(read(folder + "/info/doc.txt.trashinfo").contains("Path="));
  EXPECT_FALSE(QFile::exists(home.path() + "/doc.txt"));

  // The second move finds no file and reports the ENOENT message rather than a generic error.
  const TrashResult missing = trash.moveToTrash(home.path() + "/doc.txt");
  EXPECT_FALSE(missing.moved);
  EXPECT_EQ(missing.errorDescription, u"No such file or directory");
  qputenv("HOME", saved);
}

TEST(CopyWithoutReplacing, CopiesContentModeAndTimeButNeverOverwrites) {
  QTemporaryDir dir;
  const QString source = dir.path() + "/source.bin";
  write(source, QByteArray(200000, 'a'));
  ASSERT_TRUE(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  // Both the access and modification times are set to 1000000000 seconds, so a copy that kept the
  // current time would fail the check below.
  const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(source).constData(), times, 0), 0);

  const QString copy = dir.path() + "/copy.bin";
  EXPECT_EQ(copyFileWithoutReplacing(source, copy), std::nullopt);
  EXPECT_EQ(read(copy), QByteArray(200000, 'a'));
  struct stat info {};
  ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &info), 0);
  // Only the 0777 permission bits are compared; the copy keeps the source's 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);

  write(dir.path() + "/taken.bin", "keep");
  // An existing destination is refused with the EEXIST message and its content is kept.
  EXPECT_EQ(copyFileWithoutReplacing(source, dir.path() + "/taken.bin"), u"File exists");
  EXPECT_EQ(read(dir.path() + "/taken.bin"), "keep");
  // A missing source and a missing destination folder both report ENOENT.
  EXPECT_EQ(copyFileWithoutReplacing(dir.path() + "/none", dir.path() + "/x"),
            u"No such file or directory");
  EXPECT_EQ(copyFileWithoutReplacing(source, dir.path() + "/no/such/folder/x"),
            u"No such file or directory");
  // Nothing half-written is left behind by the failures.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 3);
}

TEST(CopyWithoutReplacing, AFailureHalfWayLeavesNothingBehindWithOrWithoutUnnamedFiles) {
  // A file-size limit makes a write fail part-way, as a full disk would.
  rlimit saved{};
  // The old limit is kept so it can be put back after each capped call.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. While it is
  // ignored, the write fails with EFBIG instead.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  // Each run covers both ways of making the copy: an unnamed O_TMPFILE file and a named temporary
  // file.
  for (const UnnamedCopy how : {UnnamedCopy::whereSupported, UnnamedCopy::never}) {
    SCOPED_TRACE(how == UnnamedCopy::never ? "no O_TMPFILE (FAT, exFAT, NTFS)" : "O_TMPFILE");
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    write(dir.path() + "/source.bin", QByteArray(300000, 'a'));
    EXPECT_EQ(copyFileWithoutReplacing(folder + "/source.bin", folder + "/whole.bin", how),
              std::nullopt);
    EXPECT_EQ(read(dir.path() + "/whole.bin"), QByteArray(300000, 'a'));
    EXPECT_EQ(copyFileWithoutReplacing(folder + "/source.bin", folder + "/whole.bin", how),
              u"File exists");

    // Only the soft limit drops, to 100000 bytes against the 300000-byte source. Because the hard
    // limit stays, the soft one can be raised back right after the call.
    const rlimit small{100000, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::optional<QString> failed =
        copyFileWithoutReplacing(folder + "/source.bin", folder + "/part.bin", how);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(failed, u"File too large");
    // Neither part.bin nor any temporary name remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"source.bin", "whole.bin"}));
  }
  std::signal(SIGXFSZ, previous);
}

// A caller that checked the open file against what it expects copies it only
// as it was then: a rewrite after that check, before the copy has read a
// byte, leaves no copy either.
TEST(CopyWithoutReplacing, ASourceChangedAfterItWasCheckedLeavesNoCopy) {
  QTemporaryDir dir;
  const QByteArray folder = QFile::encodeName(dir.path());
  write(dir.path() + "/source.bin", QByteArray(300000, 'a'));
  const int fd = ::open(folder + "/source.bin", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat checked {};
  // The stat is taken before the rewrite, so what the copy reads no longer matches checked.
  ASSERT_EQ(::fstat(fd, &checked), 0);
  rewriteKeepingItsTimes(folder + "/source.bin", "REWRITTEN", 200000);
  EXPECT_EQ(copyOpenFileWithoutReplacing(fd, checked, folder + "/copy.bin"),
            u"it changed while it was copied; no copy was kept");
  ::close(fd);
  // The failed copy leaves only the source behind.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            QStringList{"source.bin"});
}

TEST(CopyWithoutReplacing, ASourceChangedWhileItIsReadLeavesNoCopy) {
  // Each change comes once the first block is in the copy, as from a
  // download still being written or a program saving over the file.
  const QByteArray original(300000, 'a');
  struct Case {
    const char *change;
    std::function<void(const QByteArray &source)> apply;
  };
  const Case cases[] = {
      {"grown",
       [](const QByteArray &source) {
         QFile file(QFile::decodeName(source));
         ASSERT_TRUE(file.open(QIODevice::Append));
         ASSERT_EQ(file.write(QByteArray(1 << 20, 'g')), 1 << 20);
       }},
      {"truncated",
       [](const QByteArray &source) { ASSERT_EQ(::truncate(source.constData(), 100000), 0); }},
      {"rewritten with its old modification time put back",
       [](const QByteArray &source) { rewriteKeepingItsTimes(source, "REWRITTEN", 200000); }},
  };
  for (const UnnamedCopy how : {UnnamedCopy::whereSupported, UnnamedCopy::never}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.change);
      SCOPED_TRACE(how == UnnamedCopy::never ? "no O_TMPFILE (FAT, exFAT, NTFS)" : "O_TMPFILE");
      QTemporaryDir dir;
      const QByteArray folder = QFile::encodeName(dir.path());
      write(dir.path() + "/source.bin", original);
      bool changed = false;
      const std::optional<QString> copied = copyFileWithoutReplacing(
          folder + "/source.bin", folder + "/copy.bin", how, [&](std::int64_t) {
            // std::exchange returns the old flag and sets it, so the change is applied on the
            // first progress call only.
            if (!std::exchange(changed, true)) c.apply(folder + "/source.bin");
          });
      EXPECT_TRUE(changed);
      EXPECT_EQ(copied, u"it changed while it was copied; no copy was kept");
      EXPECT_FALSE(QFile::exists(dir.path() + "/copy.bin"))
          << "a copy of " << QFileInfo(dir.path() + "/copy.bin").size() << " bytes was kept";
      // Neither under its name nor under a temporary one.
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                QStringList{"source.bin"});
    }
  }

  // Left alone, the copy is whole, and the progress counts up to its size.
  QTemporaryDir dir;
  write(dir.path() + "/source.bin", original);
  QList<std::int64_t> progress;
  EXPECT_EQ(copyFileWithoutReplacing(QFile::encodeName(dir.path() + "/source.bin"),
                                     QFile::encodeName(dir.path() + "/copy.bin"),
                                     UnnamedCopy::whereSupported,
                                     [&](std::int64_t copied) { progress.append(copied); }),
            std::nullopt);
  EXPECT_EQ(read(dir.path() + "/copy.bin"), original);
  // Progress arrives once per 65536-byte block: 300000 is four whole blocks plus 37856 bytes, so
  // there are five calls ending at the full size.
  EXPECT_EQ(progress, (QList<std::int64_t>{65536, 131072, 196608, 262144, 300000}));
}

TEST(CopyWithoutReplacing, AFifoInPlaceOfTheSourceIsRefusedAtOnce) {
  QTemporaryDir dir;
  const QByteArray fifo = QFile::encodeName(dir.path() + "/movie.mkv");
  ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
  // The copy runs on its own thread, so that opening a FIFO for reading, which blocks until a
  // writer comes, turns into a timed failure instead of a hung test.
  auto copy = std::async(std::launch::async, [&] {
    return copyFileWithoutReplacing(fifo, QFile::encodeName(dir.path() + "/copy.mkv"));
  });
  if (copy.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // The copy waits for a writer that never comes: be one, so it ends.
    const int writer = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) ::close(writer);
    // The wait comes before FAIL because the lambda refers to dir and fifo, which must outlive the
    // copy.
    copy.wait();
    FAIL() << "the copy waited on the FIFO";
  }
  // The FIFO is refused as a non-regular file without waiting for a writer, and no copy is made.
  EXPECT_EQ(copy.get(), u"The item is not a regular file");
  EXPECT_FALSE(QFile::exists(dir.path() + "/copy.mkv"));
}
