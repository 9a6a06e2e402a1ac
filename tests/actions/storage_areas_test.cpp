// Storage areas measured by the real du over a temporary home.

#include "actions/storage_areas.h"
#include "disk_home.h"
#include "platform/linux_process_launcher.h"

#include <QProcess>
#include <optional>

namespace {

constexpr std::int64_t kGiB = std::int64_t(1) << 30;

// What du itself says for the folder, in bytes.
std::int64_t duBytes(const QString &path) {
  QProcess du;
  du.start(QStringLiteral("/usr/bin/du"), {QStringLiteral("-sk"), QStringLiteral("-x"), path});
  du.waitForFinished();
  return QString::fromUtf8(du.readAllStandardOutput()).section(u'\t', 0, 0).toLongLong() * 1024;
}

// Real data, so du counts every block.
void writeBytes(const QString &path, qsizetype size) {
  ASSERT_TRUE(QDir().mkpath(path.section(u'/', 0, -2)));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_EQ(file.write(QByteArray(size, 'x')), size);
}

} // namespace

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

TEST(StorageAreaRows, RemainderRowOnlyAboveOneGiB) {
  const QList<DiskStorageOffender> rows{
      DiskStorageOffender(QStringLiteral("A"), QStringLiteral("/a"), 3 * 1024),
      DiskStorageOffender(QStringLiteral("B"), QStringLiteral("/b"), 5 * 1024)};
  const std::int64_t measured = 8 * 1024;
  // Totals whose used space is exact in GB: measured plus the remainder.
  const auto totalFor = [&](std::int64_t remainder) {
    return static_cast<double>(measured + remainder) / static_cast<double>(kGiB);
  };
  EXPECT_FALSE(storageRemainderRow(totalFor(kGiB), 0, rows));
  const auto row = storageRemainderRow(totalFor(kGiB + 1), 0, rows);
  ASSERT_TRUE(row);
  EXPECT_EQ(row->name, u"Other / inaccessible APFS data");
  EXPECT_EQ(row->path, u"/");
  EXPECT_EQ(row->bytes, kGiB + 1);
  // More free than total: used is 0, the remainder negative.
  EXPECT_FALSE(storageRemainderRow(10, 20, {}));
}

class StorageAreas : public DiskHome {};

TEST_F(StorageAreas, RealDuRanksTheExistingAreasAndASecondStartWhileBusyChangesNothing) {
  writeBytes(home() + "/Downloads/big.bin", 300 * 1024);
  writeBytes(home() + "/Documents/note.txt", 20 * 1024);
  ASSERT_TRUE(QDir().mkpath(caches() + "/app"));

  MonitorServices services = store_.doubles.services();
  services.launcher = std::make_shared<LinuxProcessLauncher>();
  store_.monitor = std::make_unique<SystemMonitor>(std::move(services));
  SystemMonitor &real = *store_.monitor;

  real.measureStorageAreas();
  EXPECT_TRUE(real.diskStorageScanInProgress());
  const QString status = real.diskAutopilotStatus();
  EXPECT_EQ(status, u"Measuring storage areas; large folders can take up to a minute…");
  real.assignDiskAutopilotStatus(QStringLiteral("marker"));
  real.measureStorageAreas();
  EXPECT_EQ(real.diskAutopilotStatus(), u"marker");
  store_.settle();

  EXPECT_FALSE(real.diskStorageScanInProgress());
  const QList<DiskStorageOffender> rows = real.diskStorageOffenders();
  QStringList names;
  for (const DiskStorageOffender &row : rows) {
    names.append(row.name);
    EXPECT_EQ(row.bytes, duBytes(row.path)) << row.name.toStdString();
  }
  // Only the areas that exist here; no snapshot, so no remainder row.
  EXPECT_EQ(names, (QStringList{QStringLiteral("Downloads"), QStringLiteral("Documents"),
                                QStringLiteral("User Caches")}));
  EXPECT_EQ(rows.first().path, home() + "/Downloads");
  EXPECT_EQ(rows.last().path, caches());
  EXPECT_TRUE(
      real.diskAutopilotStatus().startsWith(u"Storage scan complete. Largest: Downloads at "));
  EXPECT_EQ(activityDetails(QStringLiteral("Disk Storage")),
            QStringList{QStringLiteral("Ranked 3 volume and user storage areas. Unreadable APFS "
                                       "data is shown as a remainder; no files were changed.")});

  real.revealStorageArea(rows.first());
  EXPECT_EQ(store_.doubles.opener->revealed(), QList<QString>{home() + "/Downloads"});
  EXPECT_EQ(real.lastAction(), u"Revealed Downloads in Finder.");
}

TEST_F(StorageAreas, NothingReadableButUsedSpaceGivesOnlyTheRemainderRow) {
  SystemMonitor &m = make(); // the scripted launcher prints nothing for du
  ASSERT_TRUE(QDir().mkpath(home() + "/Music"));
  SystemSnapshot snapshot;
  snapshot.disk = DiskSnapshot(100, 40);
  m.assignSnapshot(snapshot);
  m.measureStorageAreas();
  store_.settle();
  ASSERT_EQ(m.diskStorageOffenders().size(), 1);
  EXPECT_EQ(m.diskStorageOffenders().first().bytes, 60 * kGiB);
  EXPECT_EQ(m.diskAutopilotStatus(),
            u"Storage scan complete. Largest: Other / inaccessible APFS data at 60.0 GB.");

  m.assignSnapshot(std::nullopt);
  m.measureStorageAreas();
  store_.settle();
  EXPECT_TRUE(m.diskStorageOffenders().isEmpty());
  EXPECT_EQ(m.diskAutopilotStatus(),
            u"Storage scan found no readable folders. Check Full Disk Access.");
}
