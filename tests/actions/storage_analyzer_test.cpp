// The large-file analyzer over a temporary home, with sparse files.

#include "actions/large_files.h"
#include "disk_home.h"

#include <QSemaphore>

namespace {

// Seconds per day. Ages in the suggestion cases are built from it.
constexpr double kDay = 86400;
// 100 × 1048576 bytes, the same size the empty-result status calls 100 MB. A file of exactly this
// size is listed.
constexpr std::int64_t kThreshold = 104857600;

// Keeps just the titles, so list order and contents can be compared in one check.
QStringList titles(const QList<StorageOptimizationSuggestion> &list) {
  QStringList names;
  for (const StorageOptimizationSuggestion &s : list)
    names.append(s.title);
  return names;
}

} // namespace

class StorageAnalyzer : public DiskHome {};

// Each write sits next to one boundary. Exactly the threshold is listed, one byte less is not.
// Files inside .photoslibrary and .app bundles are passed over, as are those in a hidden folder
// and hidden files. A symlink to exact.bin adds no second entry.
TEST_F(StorageAnalyzer, ListsRegularFilesFromTheThresholdUpButNoBundlesLinksOrHiddenFiles) {
  const QString h = home();
  writeFile(h + "/Downloads/exact.bin", kThreshold, now());
  writeFile(h + "/Downloads/one-less.bin", kThreshold - 1, now());
  writeFile(h + "/Pictures/Big.photoslibrary/photo.raw", 5 * kThreshold, now());
  writeFile(h + "/Documents/Tool.app/Contents/blob", 5 * kThreshold, now());
  writeFile(h + "/Videos/.hidden/film.mkv", 5 * kThreshold, now());
  writeFile(h + "/Videos/.film.mkv", 5 * kThreshold, now());
  ASSERT_TRUE(QDir().mkpath(h + "/Desktop"));
  ASSERT_TRUE(QFile::link(h + "/Downloads/exact.bin", h + "/Desktop/link.bin"));

  SystemMonitor &m = make();
  m.analyzeStorage();
  // The walk runs in the background: the analyzer reports busy, with its status set, before
  // settle() lets it finish.
  EXPECT_TRUE(m.storageAnalyzerBusy());
  EXPECT_EQ(m.storageAnalyzerStatus(), u"Analyzing large personal files locally…");
  store_.settle();

  EXPECT_FALSE(m.storageAnalyzerBusy());
  ASSERT_EQ(titles(m.storageOptimizationSuggestions()), QStringList{QStringLiteral("exact.bin")});
  const StorageOptimizationSuggestion &s = m.storageOptimizationSuggestions().first();
  // The detail is the file's folder, with the home prefix written as "~".
  EXPECT_EQ(s.detail, u"~/Downloads");
  EXPECT_EQ(s.path, h + "/Downloads/exact.bin");
  EXPECT_EQ(s.bytes, kThreshold);
  EXPECT_EQ(m.storageAnalyzerStatus(),
            u"Found 1 large personal files. Review each recommendation before acting.");
  EXPECT_EQ(activityDetails(QStringLiteral("Storage Analyzer")),
            QStringList{QStringLiteral("Analyzed personal files locally; no file contents or "
                                       "paths were sent to AI and no files were changed.")});
  m.revealAnalyzerFile(s);
  // Revealing hands the full path to the opener double and reports only the file name.
  EXPECT_EQ(store_.doubles.opener->revealed(), QList<QString>{s.path});
  EXPECT_EQ(m.lastAction(), u"Revealed exact.bin in the file manager.");
}

TEST_F(StorageAnalyzer, ScansThePersonalFoldersAsUserDirsNamesThem) {
  const QString h = home();
  ASSERT_TRUE(QDir().mkpath(h + "/.config"));
  QFile dirs(h + "/.config/user-dirs.dirs");
  ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
  // The file renames Videos to an accented folder. It points Documents at the home itself, which
  // switches Documents off. It places Desktop inside Downloads.
  dirs.write("XDG_VIDEOS_DIR=\"$HOME/Vid\xc3\xa9os\"\nXDG_DOCUMENTS_DIR=\"$HOME/\"\n"
             "XDG_DESKTOP_DIR=\"$HOME/Downloads/desk\"\n");
  dirs.close();
  writeFile(h + QString::fromUtf8("/Vidéos/film.mkv"), kThreshold + 3, now());
  writeFile(h + "/Downloads/desk/disk.iso", kThreshold + 4, now()); // in two roots, listed once
  writeFile(h + "/Downloads/setup.deb", kThreshold + 2, now());     // not named: the English name
  writeFile(h + "/Movies/old.mkv", kThreshold + 1, now());          // no folder of this system
  writeFile(h + "/Videos/other.mkv", kThreshold + 1, now());        // not the user's videos here
  writeFile(h + "/stray.bin", kThreshold, now());                   // Documents is switched off

  SystemMonitor &m = make();
  m.analyzeStorage();
  store_.settle();
  // Results are ordered largest first: disk.iso at +4 bytes, then film.mkv at +3 and setup.deb at
  // +2. disk.iso is reachable from both Downloads and Desktop but appears once.
  EXPECT_EQ(titles(m.storageOptimizationSuggestions()),
            (QStringList{QStringLiteral("disk.iso"), QStringLiteral("film.mkv"),
                         QStringLiteral("setup.deb")}));
  // The detail keeps the folder's non-ASCII name.
  EXPECT_EQ(m.storageOptimizationSuggestions()[1].detail, QString::fromUtf8("~/Vidéos"));

  // Without the file the English names stand, Videos among them.
  ASSERT_TRUE(QFile::remove(h + "/.config/user-dirs.dirs"));
  m.analyzeStorage();
  store_.settle();
  // Without the file, Videos is searched and other.mkv (+1 byte) comes last. Movies is still not a
  // searched folder, so old.mkv stays out.
  EXPECT_EQ(titles(m.storageOptimizationSuggestions()),
            (QStringList{QStringLiteral("disk.iso"), QStringLiteral("setup.deb"),
                         QStringLiteral("other.mkv")}));
}

TEST_F(StorageAnalyzer, APersonalFolderLeadingToTheRootOrAboveTheHomeIsPassedOver) {
  // The account's home is ann/ beside another account's bob/. A folder is
  // judged by where it really leads, links resolved; a second name of
  // Downloads is searched once, as Downloads.
  const QString ann = home() + QStringLiteral("/ann");
  // Each make() below builds its monitor with this inner folder as the home, so bob/ lies outside
  // it.
  store_.doubles.homePath = ann;
  writeFile(ann + "/Downloads/setup.iso", kThreshold + 10 * 1048576, now());
  writeFile(home() + "/bob/Downloads/private.mkv", kThreshold + 10 * 1048576, now());
  const std::pair<const char *, QString> links[] = {
      {"up", ".."}, {"rootlink", "/"}, {"self", ann}, {"dl2", "Downloads"}};
  for (const auto &[name, target] : links)
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(),
                        QFile::encodeName(ann + u'/' + QLatin1String(name)).constData()),
              0);
  const char *values[] = {"/",          "$HOME/..",        "$HOME",
                          "$HOME/up",   "$HOME/up/ann/up", "$HOME/rootlink",
                          "$HOME/self", "$HOME/dl2"};
  // Each value points Documents at the root, above the home, at the home itself, or at Downloads
  // again. Whichever it is, only setup.iso is found and bob's private.mkv never appears.
  for (const char *value : values) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(QDir().mkpath(ann + "/.config"));
    QFile dirs(ann + "/.config/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
    dirs.write(QByteArray("XDG_DOCUMENTS_DIR=\"") + value + "\"\n");
    dirs.close();

    // A fresh monitor for each value, so each run reads the rewritten file.
    SystemMonitor &m = make();
    m.analyzeStorage();
    store_.settle();
    EXPECT_EQ(titles(m.storageOptimizationSuggestions()), QStringList{QStringLiteral("setup.iso")});
    EXPECT_EQ(m.storageAnalyzerStatus(),
              u"Found 1 large personal files. Review each recommendation before acting.");
  }
}

TEST_F(StorageAnalyzer, AFolderInsideAnotherIsSearchedOnceByWhereItReallyIs) {
  // The walk never follows a link: a folder reached through a link inside
  // another root is no part of that root's walk, and one whose path leads
  // through a link into another root is.
  const QString h = home();
  ASSERT_TRUE(QDir().mkpath(h + "/Downloads/desk"));
  ASSERT_TRUE(QDir().mkpath(h + "/elsewhere/pics"));
  // A relative link, so "dl" resolves to the Downloads folder beside it.
  ASSERT_EQ(::symlink("Downloads", QFile::encodeName(h + "/dl").constData()), 0);
  ASSERT_EQ(::symlink(QFile::encodeName(h + "/elsewhere/pics").constData(),
                      QFile::encodeName(h + "/Downloads/pics").constData()),
            0);
  // rootsToSearch() keeps a root in the spelling it was given. It drops a root whose real folder
  // is the same as, or lies inside, an earlier kept root. It drops roots that are not folders. A
  // folder reached only through a link stays a root of its own, because the walk does not follow
  // links.
  const struct {
    const char *what;
    QStringList roots;
    QStringList searched;
  } cases[] = {
      {"inside through a link", {h + "/Downloads", h + "/dl/desk"}, {h + "/Downloads"}},
      {"the same folder first by a link",
       {h + "/dl", h + "/Downloads", h + "/Downloads/desk"},
       {h + "/dl"}},
      {"a link inside a root leads out of it",
       {h + "/Downloads", h + "/Downloads/pics"},
       {h + "/Downloads", h + "/Downloads/pics"}},
      {"missing or no folder", {h + "/none", h + "/Downloads"}, {h + "/Downloads"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(rootsToSearch(c.roots, h), c.searched);
  }
}

TEST_F(StorageAnalyzer, KeepsTheThirtyLargestLargestFirst) {
  // The index is zero-padded to two digits and added to the threshold, so f30.bin is the largest
  // and f00.bin, at exactly the threshold, is the one left out.
  for (int i = 0; i < 31; ++i)
    writeFile(home() + QStringLiteral("/Documents/f%1.bin").arg(i, 2, 10, QChar(u'0')),
              kThreshold + i, now());
  SystemMonitor &m = make();
  m.analyzeStorage();
  store_.settle();
  const QList<StorageOptimizationSuggestion> list = m.storageOptimizationSuggestions();
  // 31 files qualify and 30 are kept.
  ASSERT_EQ(list.size(), 30);
  EXPECT_EQ(list.first().title, u"f30.bin");
  EXPECT_EQ(list.last().title, u"f01.bin");
}

TEST_F(StorageAnalyzer, NothingFoundGivesAnEmptyListAndSaysSo) {
  SystemMonitor &m = make(); // no personal folders at all
  m.analyzeStorage();
  store_.settle();
  EXPECT_TRUE(m.storageOptimizationSuggestions().isEmpty());
  EXPECT_EQ(m.storageAnalyzerStatus(),
            u"No accessible personal files larger than 100 MB were found.");
}

// A file is marked for removal review only when its name ends in an installer or archive extension
// and it is at least 14 days old. 14 days less an hour falls short. A negative age means a change
// time after now. For old.zip the age is 700000000 + 63114076800 = 63814076800 s, which divides by
// 86400 to 738588.85 days and is reported as 738588, cut down to whole days.
TEST(StorageSuggestion, InstallersAndArchivesUnchangedForFourteenDaysAreForReview) {
  const double now = 700000000;
  const QString home = QStringLiteral("/home/bob");
  struct Case {
    const char *name;
    double age;
    const char *recommendation;
    const char *reason;
  };
  // Text every file that is not up for removal review gets.
  const char *keep = "This is a large personal file. Back it up before considering removal from "
                     "this Mac.";
  const Case cases[] = {
      {"Setup.DMG", 14 * kDay, "Review for removal",
       "This looks like an installer or archive and has not changed for 14 days."},
      {"Setup.DMG", 14 * kDay - 3600, "Back up or archive", keep},
      {"photos.tar.gz", 400 * kDay, "Back up or archive", keep},
      {"disk.iso", -5 * kDay, "Back up or archive", keep}, // changed in the future
      {"old.zip", now + 63114076800.0, "Review for removal",
       "This looks like an installer or archive and has not changed for 738588 days."},
      {"movie.mov", 400 * kDay, "Back up or archive", keep},
      // The installers of this system are flagged as the others are.
      {"tool_1.2_amd64.deb", 14 * kDay, "Review for removal",
       "This looks like an installer or archive and has not changed for 14 days."},
      {"tool-1.2.x86_64.rpm", 20 * kDay, "Review for removal",
       "This looks like an installer or archive and has not changed for 20 days."},
      {"Tool-x86_64.AppImage", 30 * kDay, "Review for removal",
       "This looks like an installer or archive and has not changed for 30 days."},
      {"org.example.Tool.flatpakref", 15 * kDay, "Review for removal",
       "This looks like an installer or archive and has not changed for 15 days."},
      {"driver-installer.run", 99 * kDay, "Review for removal",
       "This looks like an installer or archive and has not changed for 99 days."},
      {"notes.run.txt", 99 * kDay, "Back up or archive", keep},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = home + QStringLiteral("/Downloads/") + QLatin1String(c.name);
    const StorageOptimizationSuggestion s =
        makeStorageSuggestion(path, kThreshold, now - c.age, now, home);
    EXPECT_EQ(s.title, QLatin1String(c.name));
    EXPECT_EQ(s.detail, u"~/Downloads");
    EXPECT_EQ(s.recommendation, QLatin1String(c.recommendation));
    EXPECT_EQ(s.reason, QLatin1String(c.reason));
  }
  // Only a whole leading home folder becomes "~".
  EXPECT_EQ(makeStorageSuggestion("/home/bob2/x.bin", 1, now, now, home).detail, u"/home/bob2");
  // Equal inputs still give distinct ids, so the id does not come from the path, size or times
  // alone.
  EXPECT_NE(makeStorageSuggestion(home + "/a", 1, now, now, home).id,
            makeStorageSuggestion(home + "/a", 1, now, now, home).id);
}

TEST_F(StorageAnalyzer, TheWalkNeverBlocksSamplingAndASecondStartChangesNothing) {
  writeFile(home() + "/Downloads/exact.bin", kThreshold, now());
  SystemMonitor &m = make();
  QSemaphore entered, release;
  // The observer holds the walk inside its first call until the test releases it, keeping the
  // analyzer busy.
  m.setDiskWalkObserver([&] {
    entered.release();
    release.acquire();
  });
  m.analyzeStorage();
  ASSERT_TRUE(entered.tryAcquire(1, 10'000));

  // A marker status shows whether a second start touches anything; it must stay unchanged.
  m.assignStorageAnalyzerStatus(QStringLiteral("marker"));
  m.analyzeStorage();
  EXPECT_EQ(m.storageAnalyzerStatus(), u"marker");

  // A sampling pass runs and applies while the walk is held.
  const qsizetype before = m.history().size();
  m.refresh();
  // Waiting on the sampling pool and posting the queued events applies the pass while the walk is
  // still held. One new history entry shows that sampling was not blocked.
  m.samplingPool().waitForDone();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(m.history().size(), before + 1);
  EXPECT_TRUE(m.storageAnalyzerBusy());

  // Releasing lets the held walk finish. Its result is the single threshold-sized file.
  release.release();
  store_.settle();
  EXPECT_FALSE(m.storageAnalyzerBusy());
  EXPECT_EQ(m.storageOptimizationSuggestions().size(), 1);
}
