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
