// Moves that act on the very entry that was checked: a folder of the caches
// swapped for a link between a file's check and its move, and names that are
// not valid UTF-8.

#include "disk_home.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>

namespace {

constexpr double kDay = 86400;

QByteArray bytesOf(const QString &path) {
  return QFile::encodeName(path);
}

// The real Trash, with a hand in it: before the first move it is asked for,
// after the cleanup has checked that file, `swap` runs once. A move that
// went by the file's path again would now follow whatever the swap put there.
class TrashSwappingFirst final : public Trash {
public:
  explicit TrashSwappingFirst(std::function<void()> swap) : swap_(std::move(swap)) {}
  TrashResult moveToTrash(const QString &path) override {
    swapOnce();
    return real_.moveToTrash(path);
  }
  TrashResult moveEntryToTrash(int folderFd, const QByteArray &name,
                               const QByteArray &originalPath) override {
    swapOnce();
    return real_.moveEntryToTrash(folderFd, name, originalPath);
  }

private:
  void swapOnce() { std::call_once(once_, swap_); }

  std::function<void()> swap_;
  std::once_flag once_;
  FreedesktopTrash real_;
};

} // namespace

class CleanupMoves : public DiskHome {};

TEST_F(CleanupMoves, AFolderSwappedForALinkMidRunSendsNothingFromOutsideToTheTrash) {
  constexpr int kFiles = 3;
  const QString inside = caches() + QStringLiteral("/app/sub");
  const QString outside = home() + QStringLiteral("/Documents/sub");
  for (int i = 0; i < kFiles; ++i) {
    writeFile(inside + QStringLiteral("/f%1").arg(i), 1, now() - 40 * kDay);
    writeFile(outside + QStringLiteral("/f%1").arg(i), 1, now() - 40 * kDay);
  }
  // Between the check of the first file and its move, the caches' folder
  // becomes a link to the documents, and stays one for the rest of the run.
  const QByteArray sub = bytesOf(inside);
  const QByteArray aside = sub + ".real";
  std::atomic<bool> swapped = false;
  MonitorServices services = store_.doubles.services();
  services.trash = std::make_shared<TrashSwappingFirst>([&] {
    swapped = std::rename(sub.constData(), aside.constData()) == 0 &&
              ::symlink(bytesOf(outside).constData(), sub.constData()) == 0;
  });
  store_.monitor = std::make_unique<SystemMonitor>(std::move(services));
  SystemMonitor &m = *store_.monitor;
  m.reviewEligibleCacheFiles();
  store_.settle();
  ASSERT_TRUE(m.diskCleanupPlan());
  ASSERT_EQ(m.diskCleanupPlan()->urls.size(), kFiles);

  m.confirmPendingAction();
  store_.settle();
  ASSERT_TRUE(swapped);
  ASSERT_EQ(::unlink(sub.constData()), 0);
  ASSERT_EQ(std::rename(aside.constData(), sub.constData()), 0);

  // The first file moved from the folder it was checked in; every later one
  // lay behind the link, which the run does not follow.
  EXPECT_EQ(QDir(outside).entryList(QDir::Files).size(), kFiles);
  EXPECT_EQ(QDir(trashFiles()).entryList(QDir::Files).size(), 1);
  EXPECT_EQ(QDir(inside).entryList(QDir::Files).size(), kFiles - 1);
  const QString receipt = activityDetails(QStringLiteral("Disk Cleanup Receipt")).last();
  EXPECT_TRUE(receipt.contains(QStringLiteral("moved 1 old regular cache files")))
      << receipt.toStdString();
}

TEST_F(CleanupMoves, ANameThatIsNotUtf8IsMovedAsTheBytesTheWalkSaw) {
  // Two names that decode to the same text: the old one with a stray byte,
  // a fresh one with the replacement character itself.
  const QByteArray folder = bytesOf(caches() + QStringLiteral("/app"));
  const QByteArray oldName = folder + "/twin\xff.bin";
  const QByteArray newName = folder + "/twin\xef\xbf\xbd.bin";
  ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
  for (const QByteArray &name : {oldName, newName}) {
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
  }
  const double unixOld = unixSecondsFromReference(now() - 40 * kDay);
  const timespec times[2] = {{static_cast<time_t>(unixOld), 0}, {static_cast<time_t>(unixOld), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, oldName.constData(), times, 0), 0);

  SystemMonitor &m = make(/*realTrash=*/false);
  m.reviewEligibleCacheFiles();
  store_.settle();
  ASSERT_TRUE(m.diskCleanupPlan());
  ASSERT_EQ(m.diskCleanupPlan()->urls.size(), 1);
  m.confirmPendingAction();
  store_.settle();
  EXPECT_EQ(store_.doubles.trash->entryRequests(), QList<QByteArray>{oldName});
  EXPECT_EQ(m.diskAutopilotStatus(), u"Last cleanup moved 1 files (0.00 GB) to Trash.");
}
