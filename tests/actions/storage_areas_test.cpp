// Storage areas measured by the real du over a temporary home.

#include "actions/storage_areas.h"
#include "disk_home.h"
#include "model/home_path.h"
#include "platform/linux_process_launcher.h"
#include "platform/xdg_user_dirs.h"

#include <QHash>
#include <QProcess>
#include <optional>

namespace {

// Bytes in one GiB, 2^30 = 1073741824; the remainder row is compared with this.
constexpr std::int64_t kGiB = std::int64_t(1) << 30;

// What du itself says for the folder, in bytes.
std::int64_t duBytes(const QString &path) {
  QProcess du;
  // Same flags as storageAreaDuArguments builds: -s for one total, -k for kibibytes, -x to stay on
  // one file system. The expected value is thus measured the way the code under test measures.
  du.start(QStringLiteral("/usr/bin/du"), {QStringLiteral("-sk"), QStringLiteral("-x"), path});
  du.waitForFinished();
  // du prints "<KiB>\t<path>", and the text before the first tab times 1024 gives bytes: "300\t/x"
  // gives 307200. If du prints nothing, the empty text parses as 0.
  return QString::fromUtf8(du.readAllStandardOutput()).section(u'\t', 0, 0).toLongLong() * 1024;
}

// Real data, so du counts every block.
void writeBytes(const QString &path, qsizetype size) {
  // Creates the parent folder first: the fields up to the second-last drop the file name, so
  // "/a/b/c" gives "/a/b".
  ASSERT_TRUE(QDir().mkpath(path.section(u'/', 0, -2)));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Written as real bytes rather than resized, so the file has allocated blocks for du to count.
  ASSERT_EQ(file.write(QByteArray(size, 'x')), size);
}

} // namespace

// Parsing keeps only a whole number before the tab and multiplies it by 1024, so "12" gives 12288.
// Empty output, blanks, an error line or a unit suffix gives nullopt rather than 0. The
// twenty-digit value does not fit std::int64_t, whose largest is about 9.2e18, so it gives nullopt
// too.
TEST(StorageAreaRows, DuOutputGivesKibTimes1024OrNothing) {
  const std::pair<const char *, std::optional<std::int64_t>> cases[] = {
      {"12\t/Users/x/Downloads\n", 12288},
      {"0\t/x\n", 0},
      {"", std::nullopt},
      {"  \t \n", std::nullopt},
      {"du: cannot read\n", std::nullopt},
      {"12k\t/x", std::nullopt},
      {"99999999999999999999\t/x", std::nullopt},
  };
  for (const auto &[output, bytes] : cases)
    EXPECT_EQ(duReportedBytes(QString::fromLatin1(output)), bytes) << output;
}

// The rows sum to 8192 bytes, and each call passes a used figure in GiB built from that sum plus a
// chosen remainder.
TEST(StorageAreaRows, RemainderIsWhatDfCallsUsedLessTheRowsOnlyAboveOneGiB) {
  const QList<DiskStorageOffender> rows{
      DiskStorageOffender(QStringLiteral("A"), QStringLiteral("/a"), 3 * 1024),
      DiskStorageOffender(QStringLiteral("B"), QStringLiteral("/b"), 5 * 1024)};
  // Sum of the two rows: 3072 + 5120 = 8192.
  const std::int64_t measured = 8 * 1024;
  const auto usedFor = [&](std::int64_t remainder) {
    // usedFor(kGiB) is (8192 + 2^30) / 2^30, about 1.0000076 GiB, the form a df-style used figure
    // comes in.
    return static_cast<double>(measured + remainder) / static_cast<double>(kGiB);
  };
  // A remainder of exactly one GiB gives no row and one byte more does, so the cut is strictly
  // greater than one GiB.
  EXPECT_FALSE(storageRemainderRow(usedFor(kGiB), rows, QStringLiteral("/")));
  const auto row = storageRemainderRow(usedFor(kGiB + 1), rows, QStringLiteral("/home"));
  ASSERT_TRUE(row);
  EXPECT_EQ(row->name, u"Other (not measured or unreadable)");
  EXPECT_EQ(row->path, u"/home");
  // The row carries the remainder, the used total less the 8192 measured bytes, not the used total
  // itself.
  EXPECT_EQ(row->bytes, kGiB + 1);
  // Zero used is below the rows' own sum, and no row is made for it.
  EXPECT_FALSE(storageRemainderRow(0, rows, QStringLiteral("/")));
}

TEST(StorageAreaRows, TheTableOfThisSystemCountsNoFolderTwice) {
  const QString home = QStringLiteral("/home/ann");
  // Documents and Pictures are not named in this text, yet they still appear below at their places
  // under the home folder.
  const XdgUserFolders user =
      xdgUserFoldersFromText("XDG_VIDEOS_DIR=\"$HOME/Vid\xc3\xa9os\"\nXDG_MUSIC_DIR=\"$HOME/\"\n"
                             "XDG_DESKTOP_DIR=\"$HOME/Downloads\"\n",
                             home);
  // The home, data, cache and trash paths and the volume root are passed in rather than read from
  // the running system, so the table is the same on any machine.
  const QList<StorageAreaEntry> table =
      linuxStorageAreas(home, user, home + "/.local/share", home + "/.cache",
                        home + "/.local/share/Trash", QStringLiteral("/"));
  // Each area is flattened to "name path less inner, inner", so the whole table compares as one
  // list.
  QStringList rows;
  for (const StorageAreaEntry &area : table)
    rows.append(area.name + " " + area.path + (area.inside.isEmpty() ? "" : " less ") +
                area.inside.join(", "));
  // An area that lies inside another is listed on its own and also named in the outer area's
  // inside list, so its bytes are counted once.
  EXPECT_EQ(rows, (QStringList{
                      "System Software (/usr) /usr",
                      "System Data (/var) /var less /var/lib/flatpak, /var/lib/snapd",
                      "Add-on Software (/opt) /opt",
                      "Flatpak Apps /var/lib/flatpak",
                      "Snap Apps /var/lib/snapd",
                      "Downloads /home/ann/Downloads", // Desktop is the same folder: once
                      "Documents /home/ann/Documents",
                      QString::fromUtf8("Videos /home/ann/Vidéos"), // Music is switched off
                      "Pictures /home/ann/Pictures",
                      "App Data /home/ann/.local/share less /home/ann/.local/share/Trash",
                      "User Caches /home/ann/.cache",
                      "Trash /home/ann/.local/share/Trash",
                  }));
  // Each of [ ] * ? and backslash in an excluded path gets a backslash in front, since du reads
  // --exclude as a shell pattern. The area's own path comes last.
  EXPECT_EQ(storageAreaDuArguments("/srv/a", {"/srv/a/[x]*?\\"}),
            (QStringList{"-sk", "-x", "--exclude=/srv/a/\\[x\\]\\*\\?\\\\", "/srv/a"}));
}

// Reuses DiskHome's temporary home and store for the tests that run the real du.
class StorageAreas : public DiskHome {};

TEST_F(StorageAreas, RealDuMeasuresEachAreaOnceAndASecondStartWhileBusyChangesNothing) {
  // A temporary folder serves as the system root, so /usr and /var are looked for under it.
  QTemporaryDir system;
  const QString sys = system.path();
  writeBytes(sys + "/usr/bin/tool", 300 * 1024);
  writeBytes(sys + "/var/log/syslog", 50 * 1024);
  writeBytes(sys + "/var/lib/flatpak/app/blob", 120 * 1024);
  writeBytes(home() + "/Downloads/big.bin", 400 * 1024);
  writeBytes(home() + QString::fromUtf8("/Vidéos/clip.mkv"), 200 * 1024);
  writeBytes(home() + "/.local/share/app/db", 40 * 1024);
  writeBytes(home() + "/.local/share/Trash/files/old.txt", 30 * 1024);
  writeBytes(caches() + "/app/c", 10 * 1024);
  // Size 0 only makes ~/.config and an empty file. The block below then writes the one XDG line
  // into it.
  writeBytes(home() + "/.config/user-dirs.dirs", 0);
  {
    QFile dirs(home() + "/.config/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_VIDEOS_DIR=\"$HOME/Vid\xc3\xa9os\"\n");
  }

  MonitorServices services = store_.doubles.services();
  // The real launcher replaces the double, so du actually runs.
  services.launcher = std::make_shared<LinuxProcessLauncher>();
  store_.monitor = std::make_unique<SystemMonitor>(std::move(services));
  SystemMonitor &real = *store_.monitor;
  // From here on, areas such as /usr and /var are looked for under sys.
  real.setStorageSystemRoot(sys);

  real.measureStorageAreas();
  EXPECT_TRUE(real.diskStorageScanInProgress());
  EXPECT_EQ(real.diskAutopilotStatus(),
            u"Measuring storage areas; large folders can take up to a minute…");
  // The marker shows whether the second call does anything. It keeps the marker, so a start while
  // busy neither restarts the scan nor reports.
  real.assignDiskAutopilotStatus(QStringLiteral("marker"));
  real.measureStorageAreas();
  EXPECT_EQ(real.diskAutopilotStatus(), u"marker");
  // Waits for the background du runs to finish and their results to arrive.
  store_.settle();

  EXPECT_FALSE(real.diskStorageScanInProgress());
  // Paths are shortened to ~ and <sys>, so the expectation holds for any temporary folder. The
  // order is largest first, following the 400, 300, 200, 120, 50, 40, 30 and 10 KiB written above.
  QStringList names;
  for (const DiskStorageOffender &row : real.diskStorageOffenders())
    names.append(row.name + " " + abbreviatingHome(row.path, home()).replace(sys, "<sys>"));
  // Only the areas that exist here; no snapshot, so no remainder row.
  EXPECT_EQ(names,
            (QStringList{"Downloads ~/Downloads", "System Software (/usr) <sys>/usr",
                         QString::fromUtf8("Videos ~/Vidéos"), "Flatpak Apps <sys>/var/lib/flatpak",
                         "System Data (/var) <sys>/var", "App Data ~/.local/share",
                         "Trash ~/.local/share/Trash", "User Caches ~/.cache"}));
  // Each as du measures it alone, the areas inside it left out.
  const QHash<QString, QStringList> inside{
      {sys + "/var", {sys + "/var/lib/flatpak"}},
      {home() + "/.local/share", {home() + "/.local/share/Trash"}}};
  // /var holds 50 KiB of its own because flatpak's 120 KiB is excluded. The expected value is
  // therefore du of the outer folder minus du of each inner area.
  for (const DiskStorageOffender &row : real.diskStorageOffenders()) {
    std::int64_t expected = duBytes(row.path);
    for (const QString &inner : inside.value(row.path))
      expected -= duBytes(inner);
    EXPECT_EQ(row.bytes, expected) << row.name.toStdString();
  }
  EXPECT_TRUE(
      real.diskAutopilotStatus().startsWith(u"Storage scan complete. Largest: Downloads at "));
  // The count of 8 matches the rows listed above.
  EXPECT_EQ(activityDetails(QStringLiteral("Disk Storage")),
            QStringList{QStringLiteral("Ranked 8 volume and user storage areas. Data not "
                                       "measured or unreadable is shown as a remainder; no "
                                       "files were changed.")});

  // The first row is the largest, Downloads, and revealing it hands its path to the opener double.
  real.revealStorageArea(real.diskStorageOffenders().first());
  EXPECT_EQ(store_.doubles.opener->revealed(), QList<QString>{home() + "/Downloads"});
  EXPECT_EQ(real.lastAction(), u"Revealed Downloads in the file manager.");
}

TEST_F(StorageAreas, TheRemainderIsUsedSpaceAsDfCountsItNamedForTheVolumesTop) {
  SystemMonitor &m = make(); // the scripted launcher prints nothing for du
  // The system root does not exist, so no system areas are found.
  m.setStorageSystemRoot(home() + "/no-system");
  // Music exists, but du prints nothing for it, so it adds no row and only the remainder is left.
  ASSERT_TRUE(QDir().mkpath(home() + "/Music"));
  SystemSnapshot snapshot;
  // 100 GB, 40 GB the user can still write, 50 GB used: the other 10 GB are
  // kept back for root and are neither used nor the user's.
  snapshot.disk = DiskSnapshot(100, 40, 50);
  // Nothing is measured, so the remainder is the whole 50 GB in use, counted as 50 * 2^30 bytes.
  m.assignSnapshot(snapshot);
  m.measureStorageAreas();
  store_.settle();
  ASSERT_EQ(m.diskStorageOffenders().size(), 1);
  const DiskStorageOffender rest = m.diskStorageOffenders().first();
  EXPECT_EQ(rest.bytes, 50 * kGiB);
  EXPECT_EQ(rest.name, u"Other (not measured or unreadable)");
  // The top folder of the home volume: on it, and its parent (if any) not.
  struct stat top {
  }, homeInfo{};
  // The remainder's path must be the top of the home volume: same device as home, with a parent on
  // another device unless the path is / itself.
  ASSERT_EQ(::stat(QFile::encodeName(rest.path).constData(), &top), 0);
  ASSERT_EQ(::stat(QFile::encodeName(home()).constData(), &homeInfo), 0);
  EXPECT_EQ(top.st_dev, homeInfo.st_dev);
  if (rest.path != u"/") {
    struct stat above {};
    // Dropping the last name of "/home" leaves "", and the added slash turns that into "/".
    ASSERT_EQ(::stat(QFile::encodeName(rest.path.section(u'/', 0, -2) + "/").constData(), &above),
              0);
    EXPECT_NE(above.st_dev, top.st_dev);
  }
  EXPECT_EQ(m.diskAutopilotStatus(),
            u"Storage scan complete. Largest: Other (not measured or unreadable) at 50.0 GB.");

  // A volume that could not be read explains nothing.
  m.assignSnapshot(SystemSnapshot());
  // An empty snapshot gives no used figure to split, and du gives nothing, so there are no rows at
  // all.
  m.measureStorageAreas();
  store_.settle();
  EXPECT_TRUE(m.diskStorageOffenders().isEmpty());
  EXPECT_EQ(m.diskAutopilotStatus(),
            u"Storage scan found no readable folders. Check the folders' permissions.");
}
