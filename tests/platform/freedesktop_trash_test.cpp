// The freedesktop Trash written on descriptors: what it records for Restore,
// where it puts an item, and how it fails when the disk or the Trash folders
// cannot take another file.

#include "platform/trash.h"
#include "platform/trash_writer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace {

// Paths go to the system calls in the 8-bit encoding Qt uses for file names.
QByteArray bytes(const QString &path) {
  return QFile::encodeName(path);
}

// The file is created or truncated with mode 0644 before the umask. A failed ASSERT here ends only
// this helper, not the calling test.
void writeAt(const QByteArray &path, const QByteArray &data) {
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path.constData();
  ASSERT_EQ(::write(fd, data.constData(), data.size()), data.size());
  ::close(fd);
}

// Gives the marker "<missing>" when the file cannot be opened, so a comparison with expected
// content fails with a readable value rather than an empty one.
QByteArray readAt(const QByteArray &path) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "<missing>";
  QByteArray data;
  char buffer[4096];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
    data.append(buffer, got);
  ::close(fd);
  return data;
}

// lstat, so a symbolic link counts as existing even when its target is gone.
bool existsAt(const QByteArray &path) {
  struct stat info {};
  return ::lstat(path.constData(), &info) == 0;
}

// Entry names of a folder as the kernel gives them, "." and ".." left out.
QList<QByteArray> entriesOf(const QByteArray &folder) {
  QList<QByteArray> names;
  DIR *dir = ::opendir(folder.constData());
  if (!dir) return names;
  while (const dirent *entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (name != "." && name != "..") names.append(name);
  }
  ::closedir(dir);
  return names;
}

// Removes a tree whose names need not be text, which QDir cannot.
void removeTree(const QByteArray &root) {
  ::nftw(
      root.constData(),
      [](const char *path, const struct stat *, int type, FTW *) {
        // FTW_DEPTH visits a folder after its entries, so the folder is empty by the time it is
        // removed; FTW_PHYS removes links instead of following them; nftw keeps at most 16
        // descriptors open. The comma operator makes every callback return 0, so a failed unlink
        // or rmdir does not stop the walk.
        if (type == FTW_DP) ::chmod(path, 0700);
        return type == FTW_DP ? ::rmdir(path) : ::unlink(path), 0;
      },
      16, FTW_DEPTH | FTW_PHYS);
}

// The mode is set after the umask has had its say.
void makeFolder(const QByteArray &path, mode_t mode) {
  ASSERT_EQ(::mkdir(path.constData(), mode), 0);
  ASSERT_EQ(::chmod(path.constData(), mode), 0);
}

mode_t modeOf(const QByteArray &path) {
  struct stat info {};
  // Permission, set-id and sticky bits only (07777); 0 when the path is missing.
  return ::lstat(path.constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The move on a thread of its own: a Trash that retries for ever must fail
// the test, not hang it. The thread is left behind when it does not return.
std::optional<TrashResult> withinTenSeconds(std::function<TrashResult()> move) {
  // The promise is shared with the detached thread, so it outlives this call when the move never
  // returns.
  auto promise = std::make_shared<std::promise<TrashResult>>();
  std::future<TrashResult> done = promise->get_future();
  std::thread([promise, move] { promise->set_value(move()); }).detach();
  // The caller asserts on nullopt once ten seconds have passed.
  if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
  return done.get();
}

// A tmpfs of the test's own, mounted only where the test runs as root.
class TinyFileSystem {
public:
  // When not running as root, the folder is still made and mounted() stays false, so callers can
  // skip.
  TinyFileSystem(const QString &where, const char *options) : where_(bytes(where)) {
    QDir().mkpath(where);
    if (::geteuid() == 0)
      mounted_ = ::mount("tarnwick-trash-test", where_.constData(), "tmpfs", 0, options) == 0;
  }
  ~TinyFileSystem() {
    // MNT_DETACH lets the unmount go through even while a descriptor is still open below the mount
    // point.
    if (mounted_) ::umount2(where_.constData(), MNT_DETACH);
  }
  TinyFileSystem(const TinyFileSystem &) = delete;
  TinyFileSystem &operator=(const TinyFileSystem &) = delete;
  bool mounted() const { return mounted_; }
  // Remounts read-only with the same options. The result is not checked; the caller falls back
  // only on mounted().
  void remountReadOnly(const char *options) {
    ::mount("tarnwick-trash-test", where_.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, options);
  }

private:
  QByteArray where_;
  bool mounted_ = false;
};

// The kernel's calls, but one step fails as a full disk or a used-up quota
// makes it fail; with `inodesUsedUp` the volume also tells no free inode.
class FailingTrashWriter final : public TrashWriter {
public:
  // The one step that fails. Every other call goes to the real SystemTrashWriter.
  enum class Step { createRecord, writeRecord, closeRecord, moveItem };
  FailingTrashWriter(Step step, int code, bool inodesUsedUp)
      : step_(step), code_(code), inodesUsedUp_(inodesUsedUp) {}

  int createExclusive(int folderFd, const char *name) override {
    return step_ == Step::createRecord ? failed() : real_.createExclusive(folderFd, name);
  }
  ssize_t write(int fd, const char *data, std::size_t size) override {
    // A full disk often takes part of the text first.
    if (step_ == Step::writeRecord && size > 1) return real_.write(fd, data, size / 2);
    return step_ == Step::writeRecord ? failed() : real_.write(fd, data, size);
  }
  int close(int fd) override {
    // The real close runs first, so the descriptor is released even when this step reports a
    // failure.
    const int closed = real_.close(fd);
    return step_ == Step::closeRecord ? failed() : closed;
  }
  int renameNoReplace(int fromFd, const char *from, int toFd, const char *to) override {
    return step_ == Step::moveItem ? failed() : real_.renameNoReplace(fromFd, from, toFd, to);
  }
  int volumeStatus(int fd, struct statvfs *status) override {
    const int read = real_.volumeStatus(fd, status);
    if (read == 0 && inodesUsedUp_) {
      // At least one inode in total and none free, so the volume reads as one that counts inodes
      // and has none left.
      status->f_files = std::max<fsfilcnt_t>(status->f_files, 1);
      status->f_ffree = status->f_favail = 0;
    }
    return read;
  }

private:
  // Sets errno to the case's code, ENOSPC or EDQUOT, so the Trash reads it as it would after a
  // real system call.
  int failed() const {
    errno = code_;
    return -1;
  }
  SystemTrashWriter real_;
  Step step_;
  int code_;
  bool inodesUsedUp_;
};

// A home of the test's own: HOME and XDG_DATA_HOME point into it.
class TrashHome : public ::testing::Test {
protected:
  // With XDG_DATA_HOME unset, the home Trash comes from HOME: home/.local/share/Trash, as
  // homeTrash expects.
  void SetUp() override {
    ASSERT_TRUE(root_.isValid());
    savedHome_ = qgetenv("HOME");
    savedDataHome_ = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", bytes(path("home")));
    qunsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(QDir().mkpath(path("home/docs")));
  }
  void TearDown() override {
    // The tree is removed by raw bytes first, because some tests leave names that are not text.
    removeTree(bytes(root_.path()));
    qputenv("HOME", savedHome_);
    // A variable that was unset stays unset rather than coming back empty; isNull tells the two
    // apart.
    if (savedDataHome_.isNull())
      qunsetenv("XDG_DATA_HOME");
    else
      qputenv("XDG_DATA_HOME", savedDataHome_);
  }

  QString path(const QString &relative) const { return root_.path() + u'/' + relative; }
  QByteArray at(const char *relative) const { return bytes(path(QString::fromUtf8(relative))); }
  QByteArray homeTrash() const { return at("home/.local/share/Trash"); }

  // The single info file in the Trash, checked for its three lines; gives
  // the Path value decoded and the name the item has in Trash/files.
  struct Receipt {
    QByteArray originalPath;
    QByteArray trashedName;
    QDateTime deleted;
  };
  // The EXPECTs record a failure and keep going; the nullopt return lets the caller's ASSERT stop
  // the test. The text ends in a newline, so split gives a fourth, empty piece.
  static std::optional<Receipt> onlyReceipt(const QByteArray &trashFolder) {
    const QList<QByteArray> infos = entriesOf(trashFolder + "/info");
    EXPECT_EQ(infos.size(), 1);
    if (infos.size() != 1) return std::nullopt;
    const QByteArray text = readAt(trashFolder + "/info/" + infos.first());
    const QList<QByteArray> lines = text.split('\n');
    EXPECT_EQ(lines.size(), 4) << text.constData();
    if (lines.size() != 4) return std::nullopt;
    EXPECT_EQ(lines[0], "[Trash Info]");
    EXPECT_TRUE(lines[1].startsWith("Path="));
    EXPECT_TRUE(lines[2].startsWith("DeletionDate="));
    EXPECT_EQ(lines[3], "");
    EXPECT_TRUE(infos.first().endsWith(".trashinfo"));
    // mid(5) skips "Path=" and mid(13) skips "DeletionDate="; sizeof counts the terminating zero,
    // so one is taken off to drop the 10 characters of ".trashinfo".
    return Receipt{QByteArray::fromPercentEncoding(lines[1].mid(5)),
                   infos.first().chopped(int(sizeof(".trashinfo") - 1)),
                   QDateTime::fromString(QString::fromLatin1(lines[2].mid(13)), Qt::ISODate)};
  }

  QTemporaryDir root_;
  QByteArray savedHome_;
  QByteArray savedDataHome_;
};

TEST_F(TrashHome, EveryNameKeepsItsExactBytesForRestore) {
  // Each name holds bytes that a record must escape or that are not text: a newline, percent,
  // hash, question mark, ampersand, equals sign, the byte 0xff, a leading space and a tab.
  const QByteArray names[] = {
      "plain.txt", "line\nbreak.txt", "50% off #1?&=.txt", "twin\xff.bin", " lead\ttab",
  };
  for (const QByteArray &name : names) {
    // Percent-encoded, so the trace prints even for names that are not text.
    SCOPED_TRACE(name.toPercentEncoding().constData());
    // The Trash is emptied before each name so that onlyReceipt finds only this one record.
    removeTree(homeTrash());
    const QByteArray original = at("home/docs") + '/' + name;
    writeAt(original, "content of " + name);
    const int folder = ::open(at("home/docs").constData(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    ASSERT_GE(folder, 0);

    FreedesktopTrash trash;
    // The entry is given as a folder descriptor plus its name; the full path is passed separately
    // for the record.
    const TrashResult result = trash.moveEntryToTrash(folder, name, original);
    ::close(folder);

    ASSERT_TRUE(result.moved) << result.errorDescription.toStdString();
    EXPECT_FALSE(existsAt(original));
    const std::optional<Receipt> receipt = onlyReceipt(homeTrash());
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->originalPath, original);
    EXPECT_EQ(receipt->trashedName, name);
    EXPECT_EQ(readAt(homeTrash() + "/files/" + receipt->trashedName), "content of " + name);
    EXPECT_EQ(result.trashedPath, QFile::decodeName(homeTrash() + "/files/" + name));
    // Local time, as the file manager shows it.
    ASSERT_TRUE(receipt->deleted.isValid());
    EXPECT_EQ(receipt->deleted.timeSpec(), Qt::LocalTime);
    // The deletion time lies within five seconds of now, in either direction.
    EXPECT_LE(std::abs(receipt->deleted.secsTo(QDateTime::currentDateTime())), 5);
  }
}

// The same path is trashed three times. Each copy must get its own name in files, and each info
// name without ".trashinfo" must name an existing item there.
TEST_F(TrashHome, AFreshAccountGetsPrivateTrashFoldersAndTakenNamesGetNewOnes) {
  // No ~/.local/share yet: the folders are made, readable by the owner only.
  FreedesktopTrash trash;
  const QByteArray original = at("home/docs/doc.txt");
  QList<QString> trashed;
  for (const char *content : {"first", "second", "third"}) {
    writeAt(original, content);
    const TrashResult result = trash.moveToTrash(QFile::decodeName(original));
    ASSERT_TRUE(result.moved) << result.errorDescription.toStdString();
    trashed.append(result.trashedPath);
    EXPECT_EQ(readAt(bytes(result.trashedPath)), content);
  }
  // Three distinct trashed paths show that a taken name got a new one instead of being replaced.
  EXPECT_EQ(QSet<QString>(trashed.begin(), trashed.end()).size(), 3);
  for (const QByteArray &folder : {homeTrash(), homeTrash() + "/files", homeTrash() + "/info"})
    EXPECT_EQ(modeOf(folder), 0700u) << folder.constData();
  const QList<QByteArray> infos = entriesOf(homeTrash() + "/info");
  ASSERT_EQ(infos.size(), 3);
  for (const QByteArray &info : infos) {
    const QByteArray text = readAt(homeTrash() + "/info/" + info);
    // The record must hold the path encoded exactly this way: slashes kept, other reserved bytes
    // escaped.
    EXPECT_TRUE(text.contains("\nPath=" + original.toPercentEncoding("/") + "\n")) << text.data();
    // chopped(10) drops ".trashinfo".
    EXPECT_TRUE(existsAt(homeTrash() + "/files/" + info.chopped(10)));
  }
}

// 250 items are split over three Trash objects (0 to 100, 100 to 200, 200 to 250), so a new object
// must also avoid the names taken by earlier ones.
TEST_F(TrashHome, ManyItemsOfOneNameAllGoInAndEachRestoresToItsOwnPath) {
  // Cache folders repeat names such as "index": every one of them is taken,
  // over several cleanups, and each record leads back to its own folder.
  constexpr int kFiles = 250;
  QList<QByteArray> originals;
  for (int i = 0; i < kFiles; ++i) {
    const QByteArray folder = at("home/docs") + "/cache-" + QByteArray::number(i);
    makeFolder(folder, 0700);
    originals.append(folder + "/index");
    writeAt(originals.last(), "index of " + QByteArray::number(i));
  }
  int moved = 0;
  for (const auto &[from, to] : {std::pair{0, 100}, {100, 200}, {200, kFiles}}) {
    FreedesktopTrash trash;
    for (int i = from; i < to; ++i) {
      const TrashResult result = trash.moveToTrash(QFile::decodeName(originals[i]));
      EXPECT_TRUE(result.moved) << i << ": " << result.errorDescription.toStdString();
      moved += result.moved ? 1 : 0;
    }
  }
  EXPECT_EQ(moved, kFiles);

  // Restore as a file manager does: each item back to the path its record
  // holds, under its own name.
  const QList<QByteArray> infos = entriesOf(homeTrash() + "/info");
  ASSERT_EQ(infos.size(), kFiles);
  QSet<QByteArray> restored;
  for (const QByteArray &info : infos) {
    const QByteArray text = readAt(homeTrash() + "/info/" + info);
    // Adding 6 skips "\nPath="; the value runs up to the next newline.
    const qsizetype start = text.indexOf("\nPath=") + 6;
    const QByteArray path =
        QByteArray::fromPercentEncoding(text.mid(start, text.indexOf('\n', start) - start));
    ASSERT_TRUE(originals.contains(path)) << path.constData();
    EXPECT_FALSE(existsAt(path));
    const QByteArray item = homeTrash() + "/files/" + info.chopped(10);
    // A plain rename back to the recorded path. It fails if two records led to the same path, or
    // if an item was missing.
    ASSERT_EQ(::rename(item.constData(), path.constData()), 0) << item.constData();
    restored.insert(path);
  }
  EXPECT_EQ(restored.size(), kFiles);
  for (int i = 0; i < kFiles; ++i)
    EXPECT_EQ(readAt(originals[i]), "index of " + QByteArray::number(i));
  EXPECT_TRUE(entriesOf(homeTrash() + "/files").isEmpty());
}

// The working folder becomes an empty temporary one, so any relative file or folder the failure
// makes would show up there.
TEST_F(TrashHome, ASourceThatIsGoneFailsAndMakesNothingAnywhere) {
  QTemporaryDir workingFolder;
  const QString savedWorkingFolder = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(workingFolder.path()));
  FreedesktopTrash trash;
  const TrashResult results[] = {
      trash.moveToTrash(path("home/docs/never-there.txt")),
      trash.moveToTrash(path("home/no-such-folder/doc.txt")),
      [&] {
        const int folder = ::open(at("home/docs").constData(), O_DIRECTORY | O_RDONLY);
        // The third case reaches the same failure through a folder descriptor and an entry that is
        // not there.
        const TrashResult result = trash.moveEntryToTrash(folder, "gone", at("home/docs/gone"));
        ::close(folder);
        return result;
      }(),
  };
  for (const TrashResult &result : results) {
    EXPECT_FALSE(result.moved);
    EXPECT_EQ(result.errorDescription, u"No such file or directory");
  }
  EXPECT_TRUE(entriesOf(bytes(workingFolder.path())).isEmpty());
  // Not even the home Trash folders are made for a source that is missing.
  EXPECT_FALSE(existsAt(homeTrash()));
  ASSERT_TRUE(QDir::setCurrent(savedWorkingFolder));
}

// The same on a real full file system, where one can be mounted.
TEST_F(TrashHome, AFullDiskFailsAtOnceAndLeavesTheFileWhereItWas) {
  struct Case {
    const char *name;
    const char *options;
    bool fillInodes;
    const char *phrase;
  };
  // 64 inodes in 4 MiB run out long before the space does; 64 KiB is filled by the writes below.
  const Case cases[] = {
      {"no free inode", "size=4m,nr_inodes=64,mode=0755", true, "inode"},
      {"no free space", "size=64k,mode=0755", false, "space"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TinyFileSystem disk(path("home"), c.options);
    if (!disk.mounted()) GTEST_SKIP() << "a file system can be mounted only as root";
    ASSERT_TRUE(QDir().mkpath(path("home/docs")));
    ASSERT_TRUE(QDir().mkpath(path("home/.local/share/Trash/files")));
    ASSERT_TRUE(QDir().mkpath(path("home/.local/share/Trash/info")));
    const QByteArray original = at("home/docs/report.txt");
    writeAt(original, "keep me");
    if (c.fillInodes) {
      // Creates empty files until creation fails, which on this file system is the inode limit.
      for (int i = 0;; ++i) {
        const QByteArray filler = at("home/docs") + "/filler-" + QByteArray::number(i);
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) break;
        ::close(fd);
      }
    } else {
      const int fd = ::open(at("home/docs/filler").constData(), O_WRONLY | O_CREAT, 0600);
      const QByteArray block(4096, 'x');
      // Whole blocks first, then single bytes to fill the last partial block.
      while (::write(fd, block.constData(), block.size()) > 0) {
      }
      while (::write(fd, "x", 1) == 1) {
      }
      ::close(fd);
    }

    const QString source = QFile::decodeName(original);
    // withinTenSeconds turns a Trash that retries for ever on a full disk into a test failure.
    const std::optional<TrashResult> result =
        withinTenSeconds([source] { return FreedesktopTrash().moveToTrash(source); });
    ASSERT_TRUE(result) << "the move did not return";
    EXPECT_FALSE(result->moved);
    // The word "inode" or "space" tells the two causes apart.
    EXPECT_TRUE(result->errorDescription.contains(QLatin1String(c.phrase)))
        << result->errorDescription.toStdString();
    EXPECT_EQ(readAt(original), "keep me");
    // No receipt without its file, not even an empty one.
    EXPECT_TRUE(entriesOf(homeTrash() + "/info").isEmpty());
    EXPECT_TRUE(entriesOf(homeTrash() + "/files").isEmpty());
  }
}

// Each case fails one step with the errno a full disk or quota gives, and checks the exact
// sentence. Failures of the record name the info folder; a failure of the move names the files
// folder.
TEST_F(TrashHome, AFullDiskOrQuotaAtAnyStepFailsAtOnceAndLeavesTheFileWhereItWas) {
  using Step = FailingTrashWriter::Step;
  struct Case {
    const char *name;
    Step step;
    int code;
    bool inodesUsedUp;
    const char *sentence; // %1: the Trash folder
  };
  const Case cases[] = {
      {"no inode for the record", Step::createRecord, ENOSPC, true,
       "No free inode is left on the disk of %1/info"},
      {"no block for the record", Step::createRecord, ENOSPC, false,
       "No space is left on the disk of %1/info"},
      {"quota while writing the record", Step::writeRecord, EDQUOT, false,
       "The disk quota is used up on %1/info"},
      {"no space while writing the record", Step::writeRecord, ENOSPC, false,
       "No space is left on the disk of %1/info"},
      {"quota told when the record is closed", Step::closeRecord, EDQUOT, false,
       "The disk quota is used up on %1/info"},
      {"no space for the item's entry", Step::moveItem, ENOSPC, false,
       "No space is left on the disk of %1/files"},
      {"quota on the item's entry", Step::moveItem, EDQUOT, false,
       "The disk quota is used up on %1/files"},
  };
  const QByteArray original = at("home/docs/report.txt");
  const QString source = QFile::decodeName(original);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    writeAt(original, "keep me");
    // Shared, so the detached thread keeps the writer alive if the move never returns.
    auto writer = std::make_shared<FailingTrashWriter>(c.step, c.code, c.inodesUsedUp);
    const std::optional<TrashResult> result =
        withinTenSeconds([source, writer] { return FreedesktopTrash(writer).moveToTrash(source); });
    ASSERT_TRUE(result) << "the move did not return";
    EXPECT_FALSE(result->moved);
    // %1 is the home Trash folder, so a failed record names root/home/.local/share/Trash/info.
    EXPECT_EQ(result->errorDescription,
              QString::fromLatin1(c.sentence).arg(QFile::decodeName(homeTrash())));
    EXPECT_EQ(readAt(original), "keep me");
    // No record without its file, not even a part of one.
    EXPECT_TRUE(entriesOf(homeTrash() + "/info").isEmpty());
    EXPECT_TRUE(entriesOf(homeTrash() + "/files").isEmpty());
  }
}

// The move must fail once, with the info folder in its message, rather than retry.
TEST_F(TrashHome, AnInfoFolderThatTakesNoFileIsReportedNotRetried) {
  ASSERT_TRUE(QDir().mkpath(path("home/.local/share/Trash/files")));
  ASSERT_TRUE(QDir().mkpath(path("home/.local/share/Trash/info")));
  // Left read-only, as by a program run with sudo: as root a read-only
  // mount, else a folder without write permission.
  TinyFileSystem info(path("home/.local/share/Trash/info"), "size=64k,mode=0755");
  // As root, file modes are not obeyed, hence the read-only mount; otherwise mode 0500 allows
  // reading and searching but not creating.
  if (info.mounted())
    info.remountReadOnly("size=64k,mode=0755");
  else
    ASSERT_EQ(::chmod((homeTrash() + "/info").constData(), 0500), 0);
  const QByteArray original = at("home/docs/report.txt");
  writeAt(original, "keep me");

  const QString source = QFile::decodeName(original);
  // Write permission is given back right after the move, before any assertion can end the test, so
  // that TearDown can remove the tree.
  const std::optional<TrashResult> result =
      withinTenSeconds([source] { return FreedesktopTrash().moveToTrash(source); });
  ::chmod((homeTrash() + "/info").constData(), 0700);
  ASSERT_TRUE(result) << "the move did not return";
  EXPECT_FALSE(result->moved);
  EXPECT_TRUE(result->errorDescription.contains(QFile::decodeName(homeTrash() + "/info")))
      << result->errorDescription.toStdString();
  EXPECT_EQ(readAt(original), "keep me");
  EXPECT_TRUE(entriesOf(homeTrash() + "/files").isEmpty());
}

// Each case sets up the volume's top and names the Trash folder expected there: .Trash/uid only
// when .Trash is a real folder with the sticky bit, otherwise .Trash-uid.
TEST_F(TrashHome, AnotherVolumeUsesItsOwnTrashAtItsTopFolder) {
  struct Case {
    const char *name;
    std::function<void(const QByteArray &top)> arrange;
    const char *trashFolder; // below the volume's top; %1 is the user id
  };
  const Case cases[] = {
      {"no shared Trash", [](const QByteArray &) {}, ".Trash-%1"},
      {"a shared sticky Trash", [](const QByteArray &top) { makeFolder(top + "/.Trash", 01777); },
       ".Trash/%1"},
      {"a shared Trash without the sticky bit",
       [](const QByteArray &top) { makeFolder(top + "/.Trash", 0777); }, ".Trash-%1"},
      {"a shared Trash that is a link",
       [](const QByteArray &top) {
         // A link to a sticky folder still does not count as a shared Trash.
         makeFolder(top + "/elsewhere", 01777);
         ::symlink("elsewhere", (top + "/.Trash").constData());
       },
       ".Trash-%1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TinyFileSystem volume(path("volume"), "size=1m,mode=0755");
    // GTEST_SKIP inside the loop skips the rest of the test, not just this case.
    if (!volume.mounted()) GTEST_SKIP() << "a file system can be mounted only as root";
    const QByteArray top = at("volume");
    c.arrange(top);
    makeFolder(top + "/sub", 0755);
    writeAt(top + "/sub/movie.mkv", "frames");

    const TrashResult result = FreedesktopTrash().moveToTrash(path("volume/sub/movie.mkv"));
    ASSERT_TRUE(result.moved) << result.errorDescription.toStdString();
    // The test runs as root, so uid 0 gives .Trash-0 or .Trash/0.
    const QByteArray folder =
        top + '/' + QString::fromLatin1(c.trashFolder).arg(::getuid()).toUtf8();
    EXPECT_EQ(result.trashedPath, QFile::decodeName(folder + "/files/movie.mkv"));
    EXPECT_EQ(readAt(folder + "/files/movie.mkv"), "frames");
    EXPECT_EQ(modeOf(folder), 0700u);
    // Relative to the volume's top, so it restores wherever it is mounted.
    const std::optional<Receipt> receipt = onlyReceipt(folder);
    ASSERT_TRUE(receipt);
    EXPECT_EQ(receipt->originalPath, "sub/movie.mkv");
    // No home Trash is made for an item on another volume.
    EXPECT_FALSE(existsAt(homeTrash()));
  }
}

// The Trash goes at the top of the bind mount, as bound/.Trash-uid, and the path is recorded
// relative to that top.
TEST_F(TrashHome, AFolderMountedAgainElsewhereUsesTheTrashOfThatMount) {
  // The same file system twice: the device numbers agree but a rename
  // between the two mounts fails, so the home Trash cannot take the file.
  TinyFileSystem disk(path("home"), "size=1m,mode=0755");
  if (!disk.mounted()) GTEST_SKIP() << "a file system can be mounted only as root";
  ASSERT_TRUE(QDir().mkpath(path("home/shared/inner")));
  ASSERT_TRUE(QDir().mkpath(path("bound")));
  ASSERT_EQ(
      ::mount(at("home/shared").constData(), at("bound").constData(), nullptr, MS_BIND, nullptr),
      0);
  writeAt(at("bound/inner/notes.txt"), "notes");

  const TrashResult result = FreedesktopTrash().moveToTrash(path("bound/inner/notes.txt"));
  const QByteArray folder = at("bound") + "/.Trash-" + QByteArray::number(::getuid());
  EXPECT_TRUE(result.moved) << result.errorDescription.toStdString();
  EXPECT_EQ(readAt(folder + "/files/notes.txt"), "notes");
  const std::optional<Receipt> receipt = onlyReceipt(folder);
  ::umount2(at("bound").constData(), MNT_DETACH);
  // The bind mount was detached after the receipt was read and before any assertion could end the
  // test; the tmpfs itself goes when disk is destroyed.
  ASSERT_TRUE(receipt);
  EXPECT_EQ(receipt->originalPath, "inner/notes.txt");
  // Nothing was left half-made in the home Trash.
  EXPECT_TRUE(entriesOf(homeTrash() + "/info").isEmpty());
}

} // namespace
