// Backing up a large file into a chosen folder and moving it to the Trash.

#include "actions/large_files.h"
#include "disk_home.h"
#include "platform/file_walker.h"
#include "platform/fixed_folder_chooser.h"
#include "platform/folder_chooser.h"
#include "support/rewrite_in_place.h"

#include <QFileInfo>
#include <atomic>
#include <functional>

namespace {

// 100 MiB, 100 * 1024 * 1024 bytes. A file of this size shows as 0.10 GB, since 104857600 / 2^30
// is about 0.098.
constexpr std::int64_t kThreshold = 104857600;

// The payload, without reading a large file whole.
QByteArray contents(const QString &path) {
  QFile file(path);
  // Seven bytes is the length of "payload". A missing or unopenable file gives an empty array,
  // which the tests read as no copy.
  return file.open(QIODevice::ReadOnly) ? file.read(7) : QByteArray();
}

} // namespace

// Fixture for Back Up and Move to Trash on the suggestion list. Each test makes files under the
// temporary home and acts on rows built from them.
class StorageSuggestionActions : public DiskHome {
protected:
  // A real file of `bytes` (sparse past its payload), listed as the only row
  // as the analysis would have seen it.
  StorageOptimizationSuggestion listFile(SystemMonitor &m, const QString &name,
                                         std::int64_t bytes = 7) {
    const QString path = home() + QStringLiteral("/Downloads/") + name;
    EXPECT_TRUE(QDir().mkpath(home() + QStringLiteral("/Downloads")));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("payload");
    // resize extends the file past the payload, so the extra bytes take no disk blocks. Opening
    // WriteOnly truncates first, so listing a name again starts that file afresh.
    file.resize(bytes);
    file.close();
    // The row is built from the file as it is now. It replaces the whole list, so only the last
    // file listed is a row.
    const StorageOptimizationSuggestion s = makeStorageSuggestion(seen(path), now(), home());
    m.assignStorageOptimizationSuggestions({s});
    return s;
  }

  // Answers every folder request with the path given to setAnswer; std::nullopt acts as a cancel.
  std::shared_ptr<FixedFolderChooser> chooser_ = std::make_shared<FixedFolderChooser>();
};

TEST_F(StorageSuggestionActions, BackupIntoItsOwnFolderGetsAStampedNameAndNeverOverwrites) {
  SystemMonitor &m = make();
  m.setFolderChooser(chooser_);
  const QString folder = home() + QStringLiteral("/Downloads");
  chooser_->setAnswer(folder);
  // The clock double is fixed, so every backup in the loop carries this same stamp.
  const qint64 stamp = static_cast<qint64>(unixSecondsFromReference(now()));

  struct Case {
    const char *file;
    QString copy; // empty: the copy must fail
  };
  // The stamp goes before the extension. A name with no extension, such as README, still gets the
  // trailing dot, giving README-<stamp>.
  const Case cases[] = {
      {"movie.mkv", QStringLiteral("movie-%1.mkv").arg(stamp)},
      {"movie.mkv", QString()}, // the stamped name is taken within the same second
      {"README", QStringLiteral("README-%1.").arg(stamp)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    // listFile rewrites movie.mkv, but the stamped copy from the first case is still in the
    // folder, so the second case collides with it.
    const StorageOptimizationSuggestion s = listFile(m, QLatin1String(c.file));
    m.backUpStorageSuggestion(s);
    EXPECT_EQ(chooser_->lastTitle(), u"Choose a Backup Folder");
    EXPECT_EQ(chooser_->lastAcceptLabel(), u"Back Up Here");
    // Checked before settle: the status changes at once, while the copy runs in the background.
    EXPECT_EQ(m.storageAnalyzerStatus(),
              QStringLiteral("Backing up ") + s.title + QStringLiteral("…"));
    store_.settle();
    if (c.copy.isEmpty()) {
      // The status gives only the reason, while lastAction also names the file.
      EXPECT_EQ(m.storageAnalyzerStatus(), u"Backup failed: File exists");
      EXPECT_EQ(m.lastAction(), u"Could not back up movie.mkv: File exists");
      continue;
    }
    EXPECT_EQ(m.storageAnalyzerStatus(), QStringLiteral("Backup complete: ") + c.copy);
    EXPECT_EQ(contents(folder + u'/' + c.copy), "payload");
    EXPECT_EQ(contents(s.path), "payload");
    // The copy, not the original, is the one revealed.
    EXPECT_EQ(store_.doubles.opener->revealed().last(), folder + u'/' + c.copy);
    EXPECT_EQ(activityDetails(QStringLiteral("Backup Receipt")).last(),
              QStringLiteral("Copied ") + s.title + QStringLiteral(" to ") + folder + u'/' +
                  c.copy + QStringLiteral(". The original remains in place."));
  }

  // Into another folder the plain name is used; a cancelled chooser does nothing.
  chooser_->setAnswer(home());
  const StorageOptimizationSuggestion s = listFile(m, QStringLiteral("photo.raw"));
  m.backUpStorageSuggestion(s);
  store_.settle();
  EXPECT_EQ(m.storageAnalyzerStatus(), u"Backup complete: photo.raw");
  chooser_->setAnswer(std::nullopt);
  // The marker survives only if a cancelled chooser leaves the status untouched.
  m.assignStorageAnalyzerStatus(QStringLiteral("marker"));
  m.backUpStorageSuggestion(s);
  store_.settle();
  EXPECT_EQ(m.storageAnalyzerStatus(), u"marker");
}

// The folder dialog hands back a folder named in no valid text with its bad
// bytes replaced; encoded again, that text names another folder.
TEST_F(StorageSuggestionActions, AChosenFolderNamedInNoValidTextIsRefused) {
  SystemMonitor &m = make();
  m.setFolderChooser(chooser_);
  // The byte 0xFF is never valid in UTF-8, so this name has no exact text form.
  const QByteArray folder = QFile::encodeName(home()) + "/caf\xff";
  ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
  // decodeName cannot keep the bad byte, so the text it returns differs from the folder's real
  // name.
  const QString asText = QFile::decodeName(folder);
  // The folder the replaced text would name, as if something had made it.
  const QByteArray elsewhere = QFile::encodeName(asText);
  ASSERT_NE(elsewhere, folder);
  // Making that other folder means a backup that followed the replaced text would succeed there
  // and be seen.
  ASSERT_EQ(::mkdir(elsewhere.constData(), 0700), 0);
  chooser_->setAnswer(asText);

  const StorageOptimizationSuggestion s = listFile(m, QStringLiteral("movie.mkv"));
  m.backUpStorageSuggestion(s);
  store_.settle();
  EXPECT_EQ(m.storageAnalyzerStatus(),
            u"Backup failed: the chosen folder's path is not valid UTF-8 text; choose another "
            u"folder");
  // Nothing was written to the other folder and no receipt was logged, so the refusal came before
  // any copy.
  EXPECT_TRUE(QDir(QFile::decodeName(elsewhere)).isEmpty());
  EXPECT_TRUE(activityDetails(QStringLiteral("Backup Receipt")).isEmpty());
}

TEST_F(StorageSuggestionActions, ConfirmedMoveGoesToTheRealTrashAndDropsTheRow) {
  SystemMonitor &m = make();
  const StorageOptimizationSuggestion s = listFile(m, QStringLiteral("Setup.dmg"), kThreshold);
  // This only raises a confirmation; nothing moves until confirmPendingAction.
  m.confirmTrashStorageSuggestion(s);
  ASSERT_TRUE(m.pendingConfirmation());
  EXPECT_EQ(m.pendingConfirmation()->title, u"Move Setup.dmg to Trash?");
  EXPECT_EQ(m.pendingConfirmation()->message,
            u"This moves the selected 0.10 GB file to Trash. Back it up first if it may be "
            u"important.");
  EXPECT_EQ(m.pendingConfirmation()->kind, u"storage_suggestion_trash");

  // Confirming clears the pending suggestion at once. The move finishes in the background, hence
  // the settle before the file checks.
  m.confirmPendingAction();
  EXPECT_FALSE(m.pendingStorageSuggestion());
  store_.settle();
  EXPECT_FALSE(QFile::exists(s.path));
  // The real Trash keeps the file under files and a matching .trashinfo under info.
  EXPECT_EQ(contents(trashFiles() + QStringLiteral("/Setup.dmg")), "payload");
  EXPECT_TRUE(QFile::exists(trashInfo() + QStringLiteral("/Setup.dmg.trashinfo")));
  EXPECT_TRUE(m.storageOptimizationSuggestions().isEmpty());
  EXPECT_EQ(m.storageAnalyzerStatus(), u"Moved Setup.dmg to Trash.");
  EXPECT_EQ(activityDetails(QStringLiteral("Storage Cleanup Receipt")),
            QStringList{QStringLiteral("Moved Setup.dmg (0.10 GB) to Trash after confirmation.")});

  // Nothing pending: nothing happens.
  const QString before = m.lastAction();
  // The move acts only on the pending suggestion; with none pending it returns without touching
  // lastAction.
  m.trashStorageSuggestion();
  store_.settle();
  EXPECT_EQ(m.lastAction(), before);
}

TEST_F(StorageSuggestionActions, AFailedOrRefusedMoveKeepsTheRow) {
  // false selects the Trash double, which records requests and can be told to fail.
  SystemMonitor &m = make(/*realTrash=*/false);
  const StorageOptimizationSuggestion refused = listFile(m, QStringLiteral("a.bin"));
  const StorageOptimizationSuggestion swapped = listFile(m, QStringLiteral("b.bin"));
  const StorageOptimizationSuggestion vanished = listFile(m, QStringLiteral("c.bin"));
  // listFile left only c.bin as a row, so all three are listed together here.
  m.assignStorageOptimizationSuggestions({refused, swapped, vanished});
  store_.doubles.trash->failFor(refused.path, QStringLiteral("Permission denied"));
  // Replaced by a link since the analysis: looked at again and refused.
  ASSERT_TRUE(QFile::rename(swapped.path, home() + QStringLiteral("/target")));
  // swapped's path is now a symbolic link to the moved file.
  ASSERT_TRUE(QFile::link(home() + QStringLiteral("/target"), swapped.path));
  ASSERT_TRUE(QFile::rename(vanished.path, home() + QStringLiteral("/gone")));

  const std::pair<StorageOptimizationSuggestion, QString> cases[] = {
      {refused, QStringLiteral("Permission denied")},
      {swapped, QStringLiteral("the item is no longer a regular file")},
      {vanished, QStringLiteral("No such file or directory")},
  };
  for (const auto &[s, reason] : cases) {
    SCOPED_TRACE(s.title.toStdString());
    m.confirmTrashStorageSuggestion(s);
    m.confirmPendingAction();
    store_.settle();
    EXPECT_FALSE(m.pendingStorageSuggestion());
    EXPECT_EQ(m.lastAction(),
              QStringLiteral("Could not move ") + s.title + QStringLiteral(" to Trash: ") + reason);
    // Every failure keeps all three rows.
    EXPECT_EQ(m.storageOptimizationSuggestions().size(), 3);
  }
  // Only the refused file reached the Trash. The link and the missing file were stopped by the
  // recheck before any request was made.
  EXPECT_EQ(store_.doubles.trash->requests(), QStringList{refused.path});
}

TEST_F(StorageSuggestionActions, TheMoveActsOnTheFileShownAndRefusesOneThatChangedSince) {
  // Two names that decode to the same text, and a third file; sparse, so
  // their sizes cost no disk.
  const QByteArray folder = QFile::encodeName(home() + QStringLiteral("/Downloads"));
  ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
  const QByteArray odd = folder + "/twin\xff.bin";          // 0.16 GB, a stray byte
  const QByteArray twin = folder + "/twin\xef\xbf\xbd.bin"; // 0.11 GB, U+FFFD itself
  const QByteArray other = folder + "/other.bin";           // 0.12 GB
  const QByteArray kept = folder + "/kept.bin";             // 0.13 GB
  // Sizes are all different, so a row can be found by its bytes later. GB figures are bytes over
  // 2^30, so 171798692 shows as 0.16.
  const std::pair<QByteArray, std::int64_t> files[] = {
      {odd, 171798692}, {twin, 118111600}, {other, 128849019}, {kept, 139586437}};
  for (const auto &[path, size] : files) {
    // O_EXCL fails if the name already exists. ftruncate then sets a sparse size without writing
    // data.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
  }
  SystemMonitor &m = make(/*realTrash=*/false);
  // The real analysis lists all four, largest first, so rows[0] is the 0.16 GB file with the stray
  // byte.
  m.analyzeStorage();
  store_.settle();
  QList<StorageOptimizationSuggestion> rows = m.storageOptimizationSuggestions();
  ASSERT_EQ(rows.size(), 4);
  ASSERT_EQ(rows[0].bytes, 171798692);

  m.confirmTrashStorageSuggestion(rows[0]);
  EXPECT_EQ(m.pendingConfirmation()->message,
            u"This moves the selected 0.16 GB file to Trash. Back it up first if it may be "
            u"important.");
  m.confirmPendingAction();
  store_.settle();
  // entryRequests holds raw name bytes. The request carries odd's bytes, not its twin's, although
  // both decode to the same text.
  EXPECT_EQ(store_.doubles.trash->entryRequests(), QList<QByteArray>{odd});
  EXPECT_EQ(m.storageOptimizationSuggestions().size(), 3);

  // Changed after the analysis: the row that was shown is not this file.
  struct Case {
    const char *change;
    std::int64_t shownBytes;
    std::function<void()> apply;
  };
  // Each change alters one remaining file after the analysis saw it: one byte longer, a
  // modification time set to now, or new contents with the old times restored.
  const Case cases[] = {
      {"grown", 118111600, [&] { ASSERT_EQ(::truncate(twin.constData(), 118111601), 0); }},
      {"rewritten since", 128849019,
       [&] {
         // UTIME_NOW in both entries sets both the access and modification times to the current
         // time.
         const timespec later[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
         ASSERT_EQ(::utimensat(AT_FDCWD, other.constData(), later, 0), 0);
       }},
      {"rewritten with its old time put back", 139586437,
       [&] { rewriteKeepingItsTimes(kept, "REWRITTEN", 0); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.change);
    c.apply();
    const StorageOptimizationSuggestion *row = nullptr;
    // Rows are found by the size shown, which is unique among the files.
    for (const StorageOptimizationSuggestion &s : m.storageOptimizationSuggestions())
      if (s.bytes == c.shownBytes) row = &s;
    ASSERT_TRUE(row);
    // Copied out of the list, so the checks below do not depend on a list the move and settle may
    // replace.
    const StorageOptimizationSuggestion s = *row;
    m.confirmTrashStorageSuggestion(s);
    m.confirmPendingAction();
    store_.settle();
    EXPECT_EQ(m.lastAction(), QStringLiteral("Could not move ") + s.title +
                                  QStringLiteral(" to Trash: it changed after the analysis; "
                                                 "analyze again"));
  }
  // Still only the first request: every changed file was refused before the Trash was asked.
  EXPECT_EQ(store_.doubles.trash->entryRequests().size(), 1);
  EXPECT_EQ(m.storageOptimizationSuggestions().size(), 3);
}

TEST_F(StorageSuggestionActions, AFolderSwappedForALinkSinceTheAnalysisLeadsTheMoveNowhere) {
  // The analysis saw ~/Downloads/sub/big.bin. Since then sub became a link
  // to a folder holding another name of the very same file: checking the
  // file by identity alone would pass, and the other name would be moved.
  const QString sub = home() + QStringLiteral("/Downloads/sub");
  // writeFile is a DiskHome helper, and 104857600 bytes equals kThreshold, enough to be listed.
  writeFile(sub + QStringLiteral("/big.bin"), 104857600, now());
  SystemMonitor &m = make();
  m.analyzeStorage();
  store_.settle();
  ASSERT_EQ(m.storageOptimizationSuggestions().size(), 1);
  const StorageOptimizationSuggestion s = m.storageOptimizationSuggestions().first();

  const QString held = home() + QStringLiteral("/Documents/held");
  ASSERT_TRUE(QDir().mkpath(held));
  // A hard link: held/big.bin is the same file as sub/big.bin, with the same device and inode.
  ASSERT_EQ(::link(QFile::encodeName(sub + QStringLiteral("/big.bin")).constData(),
                   QFile::encodeName(held + QStringLiteral("/big.bin")).constData()),
            0);
  ASSERT_TRUE(QFile::rename(sub, home() + QStringLiteral("/Downloads/aside")));
  // sub is now a symbolic link to held, so the analysed path reaches the same file through another
  // folder.
  ASSERT_TRUE(QFile::link(held, sub));

  m.confirmTrashStorageSuggestion(s);
  m.confirmPendingAction();
  store_.settle();
  // The file under Documents is still there and nothing reached the Trash, so the row is kept.
  EXPECT_TRUE(QFile::exists(held + QStringLiteral("/big.bin")));
  EXPECT_FALSE(QDir(trashFiles()).exists(QStringLiteral("big.bin")));
  EXPECT_EQ(m.lastAction(), u"Could not move big.bin to Trash: it changed after the analysis; "
                            u"analyze again");
  EXPECT_EQ(m.storageOptimizationSuggestions().size(), 1);
}

TEST_F(StorageSuggestionActions, BackUpCopiesOnlyTheFileTheAnalysisSawAndRefusesOneChangedSince) {
  // Each case's own folder below Downloads holds a big.iso the analysis
  // lists; then something changes before Back Up is pressed.
  const QString downloads = home() + QStringLiteral("/Downloads");
  const auto bigFile = [](const QString &path, const QByteArray &payload) {
    ASSERT_TRUE(QDir().mkpath(path.section(u'/', 0, -2)));
    QFile file(path);
    // Truncate empties the file before the payload, and resize pads it to kThreshold. Calling this
    // on an existing file therefore changes only its first seven bytes and its times.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(payload);
    ASSERT_TRUE(file.resize(kThreshold));
  };
  // Swaps the folder `sub` for a link to `elsewhere`, which holds a big.iso.
  const auto swapForLink = [&](const QString &sub, const QString &elsewhere) {
    ASSERT_TRUE(QFile::rename(sub, sub + QStringLiteral(".aside")));
    ASSERT_TRUE(QFile::link(elsewhere, sub));
  };
  struct Case {
    const char *folder;
    std::function<void(const QString &sub)> change;
    const char *reason; // nullptr: the copy is made
  };
  // Most changes still leave a regular file at the path and fail as changed. Only the path
  // replaced by a link fails as no longer a regular file.
  const Case cases[] = {
      {"unchanged", [](const QString &) {}, nullptr},
      {"another file behind a link",
       [&](const QString &sub) {
         bigFile(home() + QStringLiteral("/other/big.iso"), "OTHERS!");
         swapForLink(sub, home() + QStringLiteral("/other"));
       },
       "it changed after the analysis; analyze again"},
      {"the same file behind a link",
       [&](const QString &sub) {
         const QString held = home() + QStringLiteral("/held");
         ASSERT_TRUE(QDir().mkpath(held));
         ASSERT_EQ(::link(QFile::encodeName(sub + QStringLiteral("/big.iso")).constData(),
                          QFile::encodeName(held + QStringLiteral("/big.iso")).constData()),
                   0);
         swapForLink(sub, held);
       },
       "it changed after the analysis; analyze again"},
      {"rewritten in place",
       [&](const QString &sub) { bigFile(sub + QStringLiteral("/big.iso"), "REWRITE"); },
       "it changed after the analysis; analyze again"},
      {"rewritten in place, its time put back",
       [&](const QString &sub) {
         rewriteKeepingItsTimes(QFile::encodeName(sub + QStringLiteral("/big.iso")), "REWRITE", 0);
       },
       "it changed after the analysis; analyze again"},
      {"replaced by a link",
       [&](const QString &sub) {
         bigFile(home() + QStringLiteral("/lure.iso"), "LURED!!");
         ASSERT_TRUE(QFile::remove(sub + QStringLiteral("/big.iso")));
         ASSERT_TRUE(
             QFile::link(home() + QStringLiteral("/lure.iso"), sub + QStringLiteral("/big.iso")));
       },
       "the item is no longer a regular file"},
  };
  // Every case's file gets the same payload before the analysis, so any other bytes in a backup
  // would show that a wrong file was copied.
  for (const Case &c : cases)
    bigFile(downloads + u'/' + QLatin1String(c.folder) + QStringLiteral("/big.iso"), "MINE!!!");
  SystemMonitor &m = make();
  m.setFolderChooser(chooser_);
  m.analyzeStorage();
  store_.settle();
  const QList<StorageOptimizationSuggestion> rows = m.storageOptimizationSuggestions();
  // Six rows, one per case folder.
  ASSERT_EQ(rows.size(), static_cast<qsizetype>(std::size(cases)));

  for (const Case &c : cases) {
    SCOPED_TRACE(c.folder);
    const QString sub = downloads + u'/' + QLatin1String(c.folder);
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto &s) {
      return s.path == sub + QStringLiteral("/big.iso");
    });
    ASSERT_NE(row, rows.end());
    // The change comes after the analysis and before Back Up, while the row is still as first
    // listed.
    c.change(sub);
    const QString backups = home() + QStringLiteral("/Backups/") + QLatin1String(c.folder);
    ASSERT_TRUE(QDir().mkpath(backups));
    // Each case backs up into its own empty folder, so one case's copy cannot mask another's.
    chooser_->setAnswer(backups);

    m.backUpStorageSuggestion(*row);
    store_.settle();
    if (!c.reason) {
      EXPECT_EQ(m.storageAnalyzerStatus(), u"Backup complete: big.iso");
      EXPECT_EQ(contents(backups + QStringLiteral("/big.iso")), "MINE!!!");
      continue;
    }
    EXPECT_EQ(m.storageAnalyzerStatus(), QStringLiteral("Backup failed: ") + c.reason);
    EXPECT_EQ(m.lastAction(), QStringLiteral("Could not back up big.iso: ") + c.reason);
    // Which bytes a copy would hold, when one was made at all.
    EXPECT_EQ(contents(backups + QStringLiteral("/big.iso")), QByteArray());
    // Hidden entries are included, so no leftover temporary file is allowed in the backup folder
    // either.
    EXPECT_TRUE(QDir(backups).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  }
}

TEST_F(StorageSuggestionActions, AFileThatChangesWhileItIsCopiedLeavesNoCopyAndNoReceipt) {
  // A download still being written, or a program saving over the file, while
  // Back Up reads it: the change comes once the first block is in the copy.
  // The file is several blocks long, sparse past its payload.
  constexpr std::int64_t kBytes = 1 << 20;
  struct Case {
    const char *change;
    std::function<void(const QByteArray &path)> apply;
  };
  // Growing gives 1048576 + 200 * 65536 = 14155776 bytes, and truncating leaves 10 * 65536 =
  // 655360. The rewrite puts its seven bytes at kBytes - 7 = 1048569, the file's last bytes, and
  // restores the times.
  const Case cases[] = {
      {"grown",
       [](const QByteArray &path) {
         ASSERT_EQ(::truncate(path.constData(), kBytes + 200 * 65536), 0);
       }},
      {"truncated",
       [](const QByteArray &path) { ASSERT_EQ(::truncate(path.constData(), 10 * 65536), 0); }},
      {"rewritten with its old modification time put back",
       [](const QByteArray &path) { rewriteKeepingItsTimes(path, "REWRITE", kBytes - 7); }},
  };
  SystemMonitor &m = make();
  m.setFolderChooser(chooser_);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.change);
    // listFile recreates big.iso at kBytes in every case, so each case starts from the same
    // unchanged file.
    const StorageOptimizationSuggestion s = listFile(m, QStringLiteral("big.iso"), kBytes);
    const QString backups = home() + QStringLiteral("/Backups/") + QLatin1String(c.change);
    ASSERT_TRUE(QDir().mkpath(backups));
    chooser_->setAnswer(backups);
    std::atomic<bool> changed = false;
    // The observer is called as the copy proceeds. exchange returns the old value, so only the
    // first call applies the change, and the atomic flag can be read after settle whichever thread
    // set it.
    m.setBackupCopyObserver([&](std::int64_t) {
      if (!changed.exchange(true)) c.apply(QFile::encodeName(s.path));
    });

    m.backUpStorageSuggestion(s);
    store_.settle();
    // Shows that the change really happened during the copy.
    EXPECT_TRUE(changed);
    EXPECT_EQ(m.storageAnalyzerStatus(),
              u"Backup failed: it changed while it was copied; no copy was kept");
    EXPECT_EQ(m.lastAction(),
              u"Could not back up big.iso: it changed while it was copied; no copy was kept");
    EXPECT_FALSE(QFile::exists(backups + QStringLiteral("/big.iso")))
        << "a copy of " << QFileInfo(backups + QStringLiteral("/big.iso")).size()
        << " bytes was kept";
    // System is added so that any leftover special entry is caught as well.
    EXPECT_TRUE(QDir(backups).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                                      QDir::System));
  }
  // No case kept a copy, so across all three there is no receipt and nothing was revealed.
  EXPECT_TRUE(activityDetails(QStringLiteral("Backup Receipt")).isEmpty());
  EXPECT_TRUE(store_.doubles.opener->revealed().isEmpty());
}
