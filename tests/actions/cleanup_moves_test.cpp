// Moves that act on the very entry that was checked: a folder of the caches
// swapped for a link while a cleanup runs, and names that are not valid UTF-8.

#include "disk_home.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr double kDay = 86400;

QByteArray bytesOf(const QString &path) {
  return QFile::encodeName(path);
}

} // namespace

class CleanupMoves : public DiskHome {};

TEST_F(CleanupMoves, AFolderSwappedForALinkMidRunSendsNothingFromOutsideToTheTrash) {
  constexpr int kFiles = 500;
  const QString inside = caches() + QStringLiteral("/app/sub");
  const QString outside = home() + QStringLiteral("/Documents/sub");
  for (int i = 0; i < kFiles; ++i) {
    writeFile(inside + QStringLiteral("/f%1").arg(i), 1, now() - 40 * kDay);
    writeFile(outside + QStringLiteral("/f%1").arg(i), 1, now() - 40 * kDay);
  }
  SystemMonitor &m = make();
  m.reviewEligibleCacheFiles();
  store_.settle();
  ASSERT_TRUE(m.diskCleanupPlan());
  ASSERT_EQ(m.diskCleanupPlan()->urls.size(), kFiles);

  // Once the first file has moved, the swapper turns the caches' folder into
  // a link to the documents and back, holding each state a moment, for at most
  // two seconds: a move that resolves the path again would reach the
  // documents through the link. Waiting for that first move keeps a busy
  // machine from letting the swapper win every race.
  const QByteArray sub = bytesOf(inside);
  const QByteArray aside = sub + ".real";
  const QByteArray target = bytesOf(outside);
  const QByteArray trashFolder = bytesOf(trashFiles());
  std::atomic<bool> stop = false;
  std::atomic<int> swaps = 0;
  std::thread swapper([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    const auto anythingTrashed = [&] {
      return !QDir(QFile::decodeName(trashFolder)).isEmpty(QDir::Files);
    };
    while (!stop && std::chrono::steady_clock::now() < deadline && !anythingTrashed())
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    while (!stop && std::chrono::steady_clock::now() < deadline) {
      if (std::rename(sub.constData(), aside.constData()) != 0) continue;
      if (::symlink(target.constData(), sub.constData()) == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ::unlink(sub.constData());
      }
      std::rename(aside.constData(), sub.constData());
      ++swaps;
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  m.confirmPendingAction();
  store_.settle();
  stop = true;
  swapper.join();
  EXPECT_GT(swaps.load(), 0) << "the run ended before the swapper started";

  EXPECT_EQ(QDir(outside).entryList(QDir::Files).size(), kFiles);
  const qsizetype left = QDir(inside).entryList(QDir::Files).size();
  const qsizetype trashed = QDir(trashFiles()).entryList(QDir::Files).size();
  EXPECT_EQ(left + trashed, kFiles);
  EXPECT_GT(trashed, 0);
  const QString receipt = activityDetails(QStringLiteral("Disk Cleanup Receipt")).last();
  EXPECT_TRUE(receipt.contains(QStringLiteral("moved %1 old regular cache files").arg(trashed)))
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
