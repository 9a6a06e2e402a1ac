// Quit stops the long disk jobs in flight (a walk of the personal folders, a
// Back Up of a large file, a cleanup of many files) between files or blocks:
// the store ends with no job left behind, a stopped copy leaves no file, and
// nothing stopped is reported as done.

#include "actions/large_files.h"
#include "disk_home.h"
#include "platform/file_walker.h"
#include "platform/fixed_folder_chooser.h"
#include "support/store_steps.h"

#include <QDir>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

namespace {

// The records the Trash would keep, one move at a time and slowly, as a
// cleanup of many files on a slow disk goes.
class SlowTrash final : public Trash {
public:
  TrashResult moveToTrash(const QString &) override { return move(); }
  TrashResult moveEntryToTrash(int, const QByteArray &, const QByteArray &) override {
    return move();
  }
  int moves() const { return moves_; }

private:
  TrashResult move() {
    QThread::msleep(20);
    ++moves_;
    TrashResult result;
    result.moved = true;
    return result;
  }
  std::atomic<int> moves_ = 0;
};

} // namespace

class QuitStopsDiskJobs : public DiskHome {};

TEST_F(QuitStopsDiskJobs, EachLongJobStopsAtQuitLeavingNothingHalfMadeOrFalselyTold) {
  struct Case {
    const char *name;
    // Starts the job; returns once it is under way.
    std::function<void(SystemMonitor &)> start;
    // What must hold once the store has stopped it.
    std::function<void(SystemMonitor &)> check;
  };
  const QString backups = home() + QStringLiteral("/Backups");
  auto chooser = std::make_shared<FixedFolderChooser>();
  auto trash = std::make_shared<SlowTrash>();
  QSemaphore walking, walkHeld;

  const Case cases[] = {
      {"a walk of the personal folders",
       [&](SystemMonitor &m) {
         writeFile(home() + QStringLiteral("/Downloads/big.iso"), 200LL << 20, now());
         m.setDiskWalkObserver([&] {
           walking.release();
           walkHeld.acquire();
         });
         m.analyzeStorage();
         ASSERT_TRUE(walking.tryAcquire(1, 10000));
         // Let go once the quit has begun.
         std::thread([&] {
           QThread::msleep(200);
           walkHeld.release();
         }).detach();
       },
       [&](SystemMonitor &m) {
         // A walk stopped part way found only part: it says nothing.
         EXPECT_TRUE(m.storageOptimizationSuggestions().isEmpty());
         EXPECT_EQ(m.storageAnalyzerStatus(), u"Analyzing large personal files locally…");
       }},
      {"a Back Up of a large file",
       [&](SystemMonitor &m) {
         const QString path = home() + QStringLiteral("/Downloads/disk.img");
         writeFile(path, 1LL << 30, now());
         ASSERT_TRUE(QDir().mkpath(backups));
         chooser->setAnswer(backups);
         m.setFolderChooser(chooser);
         QSemaphore copying;
         // A slow disk: about half a minute for the whole file.
         m.setBackupCopyObserver([&copying](std::int64_t) {
           copying.release();
           QThread::msleep(2);
         });
         m.backUpStorageSuggestion(makeStorageSuggestion(seen(path), now(), home()));
         ASSERT_TRUE(copying.tryAcquire(1, 10000));
       },
       [&](SystemMonitor &m) {
         // No copy, named or temporary, and no failure told for a stop.
         EXPECT_TRUE(QDir(backups).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                           QDir::System));
         EXPECT_EQ(m.storageAnalyzerStatus(), u"Backing up disk.img…");
       }},
      {"a cleanup of many files",
       [&](SystemMonitor &m) {
         QList<QUrl> urls;
         QList<SeenFile> files;
         for (int i = 0; i < 300; ++i) {
           const QString path = caches() + QStringLiteral("/old/%1.bin").arg(i);
           writeFile(path, 1, now() - 90 * 86400.0);
           urls.append(QUrl::fromLocalFile(path));
           files.append(seen(path));
         }
         m.moveCleanupFilesToTrash(urls, files, 1LL << 30, false,
                                   m.trustRecord(QStringLiteral("disk_cleanup")), 1.0);
         ASSERT_TRUE(QTest::qWaitFor([&] { return trash->moves() > 0; }, 10000));
       },
       [&](SystemMonitor &) { EXPECT_LT(trash->moves(), 300); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MonitorServices services = store_.doubles.services();
    services.trash = trash;
    auto monitor = std::make_unique<SystemMonitor>(std::move(services));
    c.start(*monitor);
    if (HasFatalFailure()) return;
    const QStringList logged = eventDetails(*monitor);

    // Far under the bound the store's end allows, and safe on a loaded
    // machine; a job still running would make it false.
    ASSERT_TRUE(monitor->shutDownBackgroundWork(2000));
    settleStore(*monitor);
    EXPECT_EQ(eventDetails(*monitor), logged);
    c.check(*monitor);
    monitor.reset();
  }
}
