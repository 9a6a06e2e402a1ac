// The shared folder walk over real temporary trees.

#include "platform/file_walker.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Creates the parent folders (everything before the last slash) and an empty file; a failed ASSERT
// only leaves this helper.
void touch(const QString &path) {
  ASSERT_TRUE(QDir().mkpath(path.section(u'/', 0, -2)));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Lists the walk relative to root, marking folders "/", packages "[package]", links "@" and other
// kinds "?". The list is sorted so tests do not depend on walk order.
QStringList walked(const QString &root, const std::atomic<bool> *cancelled = nullptr) {
  QStringList seen;
  walkFiles(
      root,
      [&](const WalkEntry &entry) {
        // Drops the root and its slash: root + "/a/file" gives "a/file".
        const QString path = entry.filePath().mid(root.size() + 1);
        switch (entry.kind) {
        case WalkEntryKind::regularFile:
          seen.append(path);
          break;
        case WalkEntryKind::directory:
          seen.append(path + (entry.isPackage ? "[package]" : "/"));
          break;
        case WalkEntryKind::symbolicLink:
          seen.append(path + "@");
          break;
        case WalkEntryKind::other:
          seen.append(path + "?");
          break;
        }
        return true;
      },
      cancelled);
  seen.sort();
  return seen;
}

} // namespace

TEST(FileWalker, ListsWithoutFollowingLinksOrEnteringHiddenFoldersAndPackages) {
  QTemporaryDir dir;
  const QString r = dir.path();
  touch(r + "/a/file");
  touch(r + "/a/.hidden-file");
  touch(r + "/.hidden/inside");
  touch(r + "/Thing.APP/Contents/inside");
  touch(r + "/x.bundle/y");
  touch(r + "/Lib.photoslibrary/z");
  touch(r + "/k.framework/z");
  touch(r + "/p.plugin/z");
  touch(r + "/outside/target");
  ASSERT_TRUE(QFile::link(r + "/outside", r + "/a/folder-link"));
  ASSERT_TRUE(QFile::link(r + "/outside/target", r + "/a/file-link"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(r + "/a/pipe").constData(), 0600), 0);

  // Hidden entries are absent entirely. Packages are listed but not entered, and the extension
  // matches regardless of case (".APP"). Links are listed, not followed, so outside/target appears
  // once. The FIFO counts as other.
  EXPECT_EQ(walked(r),
            (QStringList{"Lib.photoslibrary[package]", "Thing.APP[package]", "a/", "a/file",
                         "a/file-link@", "a/folder-link@", "a/pipe?", "k.framework[package]",
                         "outside/", "outside/target", "p.plugin[package]", "x.bundle[package]"}));
  // Walking a missing root returns false.
  EXPECT_FALSE(walkFiles(r + "/missing", [](const WalkEntry &) { return true; }));
}

TEST(FileWalker, SkipsUnreadableFolders) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  QTemporaryDir dir;
  const QString r = dir.path();
  touch(r + "/closed/secret");
  touch(r + "/open/one");
  touch(r + "/open/two");
  touch(r + "/open/three");
  // Write-only permission denies listing: closed/ is still reported, but its contents are not.
  ASSERT_TRUE(QFile::setPermissions(r + "/closed", QFileDevice::WriteOwner));
  EXPECT_EQ(walked(r), (QStringList{"closed/", "open/", "open/one", "open/three", "open/two"}));
  // Restores access so the temporary directory can delete the tree.
  QFile::setPermissions(r + "/closed",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(FileWalker, StopsWhenTheVisitorSaysSoOrWhenCancelled) {
  QTemporaryDir dir;
  const QString r = dir.path();
  touch(r + "/open/one");
  touch(r + "/open/two");
  touch(r + "/open/three");
  int calls = 0;
  walkFiles(r, [&](const WalkEntry &) { return ++calls < 2; });
  // The visitor returns false on its second call, and the walk makes no third call.
  EXPECT_EQ(calls, 2);

  const std::atomic<bool> cancelled = true;
  // A cancellation already set before the walk starts yields no entries.
  EXPECT_TRUE(walked(r, &cancelled).isEmpty());
}

TEST(FileWalker, ReportsSizeAndModificationOfEachFile) {
  QTemporaryDir dir;
  QFile file(dir.path() + "/f");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // resize sets the size without writing the data.
  ASSERT_TRUE(file.resize(123456789));
  file.close();
  // 2001-01-01 plus 1000.25 seconds.
  const timespec times[2] = {{978308200, 250000000}, {978308200, 250000000}};
  ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dir.path() + "/f").constData(), times, 0), 0);
  std::int64_t size = -1;
  double modified = 0;
  walkFiles(dir.path(), [&](const WalkEntry &entry) {
    size = entry.size;
    modified = entry.modified;
    return true;
  });
  EXPECT_EQ(size, 123456789);
  // 978308200 minus the reference date's Unix time 978307200 gives 1000 seconds, plus 0.25 from
  // the nanoseconds.
  EXPECT_DOUBLE_EQ(modified, 1000.25);
}
