/*
 * Tests exporting a diagnostics report into the reports folder. Exporter pins the store's clock
 * and time zone and gives it a sample, since without one the export refuses. exportDiagnostics
 * names the file from the local time of that clock, writes buildReport's text, reveals the file,
 * and reports the path in the status line and as an Action event. Failures report the system's
 * reason, reveal nothing and leave no file or folder behind, and a link at the report's name is
 * refused.
 */
#include "monitor/monitor_doubles.h"
#include "monitor/report.h"
#include "monitor/system_monitor.h"

#include "support/scratch_file_system.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// 2023-03-04 05:06:07 UTC.
constexpr double exportTime = 699599167.0;

// Gives a marker text on a failed open, so a missing file never matches an expected report.
QByteArray readAll(const QString &path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
}

struct Exporter {
  MonitorDoubles doubles;
  std::unique_ptr<SystemMonitor> monitor;

  // Sets the clock and zone before building the monitor from the doubles' services, then gives it
  // an empty snapshot so that a sample exists.
  explicit Exporter(const QString &reportsFolder, QTimeZone zone = QTimeZone::utc()) {
    doubles.clock->set(exportTime);
    doubles.timeZone = zone;
    monitor = std::make_unique<SystemMonitor>(doubles.services());
    monitor->assignReportsFolder(reportsFolder);
    monitor->assignSnapshot(SystemSnapshot{});
  }
};

TEST(DiagnosticsExport, WritesTheReportIntoANewFolderAndRevealsIt) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // Missing parents are created too.
  const QString folder = root.filePath("deep/er/Tarnwick Reports");
  Exporter exporter(folder, QTimeZone(9 * 3600));
  // Taken first: the export's own activity event joins later reports.
  const QByteArray expected = exporter.monitor->buildReport(false)->toUtf8();

  exporter.monitor->exportDiagnostics();

  // Local time of the store's clock: 05:06:07 UTC is 14:06:07 at +09:00.
  const QString path = folder + "/Tarnwick-Diagnostics-2023-03-04-140607.txt";
  // Only the report is in the folder: no hidden or temporary file is left.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
            QStringList{"Tarnwick-Diagnostics-2023-03-04-140607.txt"});
  EXPECT_EQ(readAll(path), expected);
  // The written path is revealed exactly once.
  EXPECT_EQ(exporter.doubles.opener->revealed(), QList<QString>{path});
  EXPECT_EQ(exporter.monitor->lastAction(), "Exported diagnostics to " + path + ".");
  EXPECT_EQ(exporter.monitor->activityLog().first().title, "Action");
  EXPECT_EQ(exporter.monitor->activityLog().first().detail, exporter.monitor->lastAction());
}

TEST(DiagnosticsExport, ASecondExportInTheSameSecondReplacesTheFirst) {
  QTemporaryDir root;
  Exporter exporter(root.path());
  const QString path = root.filePath("Tarnwick-Diagnostics-2023-03-04-050607.txt");
  {
    // A longer file at the same name checks that the report replaces it whole instead of
    // overwriting a prefix.
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("an older, much longer report that must not survive in part");
  }
  const QByteArray expected = exporter.monitor->buildReport(false)->toUtf8();
  exporter.monitor->exportDiagnostics();
  EXPECT_EQ(readAll(path), expected);
  // Still one file, so the replacement left nothing beside it.
  EXPECT_EQ(QDir(root.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(DiagnosticsExport, FailuresGiveTheSystemsReasonAndRevealNothing) {
  struct Case {
    const char *name;
    // Prepares the temporary root; returns the reports folder to use.
    std::function<QString(const QString &root)> arrange;
    const char *expected; // empty: any non-empty reason
  };
  // The first two cases fail with the system's Not a directory; in the third, the reason's wording
  // is not pinned.
  const Case cases[] = {
      {"folder below a file",
       [](const QString &root) {
         QFile file(root + "/plain.txt");
         (void)file.open(QIODevice::WriteOnly);
         return root + "/plain.txt/Tarnwick Reports";
       },
       "Could not export diagnostics: Not a directory"},
      {"folder is a file",
       [](const QString &root) {
         QFile file(root + "/plain.txt");
         (void)file.open(QIODevice::WriteOnly);
         return root + "/plain.txt";
       },
       "Could not export diagnostics: Not a directory"},
      {"a folder stands where the file goes",
       [](const QString &root) {
         QDir(root).mkpath("reports/Tarnwick-Diagnostics-2023-03-04-050607.txt");
         return root + "/reports";
       },
       ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir root;
    const QString folder = c.arrange(root.path());
    // Entries of the root before the export, compared afterwards so that nothing new appears.
    const QStringList before = QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    Exporter exporter(folder);

    exporter.monitor->exportDiagnostics();

    const QString sentence = exporter.monitor->lastAction();
    // An empty expected text means only the prefix and a non-empty reason are checked.
    if (*c.expected) {
      EXPECT_EQ(sentence, c.expected);
    }
    EXPECT_TRUE(sentence.startsWith("Could not export diagnostics: ")) << sentence.toStdString();
    EXPECT_GT(sentence.size(), QStringLiteral("Could not export diagnostics: ").size());
    EXPECT_EQ(exporter.monitor->activityLog().first().detail, sentence);
    EXPECT_TRUE(exporter.doubles.opener->revealed().isEmpty());
    // Nothing half-written is left behind.
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    // Where the folder exists, as in the third case, it must hold no files.
    if (QFileInfo(folder).isDir()) {
      EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }
  }
}

// The export never writes through a link planted at the report's name, and a
// full disk leaves no empty report behind.
TEST(DiagnosticsExport, ALinkOrAFullDiskFailsAndChangesNothing) {
  const QString name = "Tarnwick-Diagnostics-2023-03-04-050607.txt";
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "full disk" : "link at the name");
    ScratchFileSystem disk;
    ASSERT_TRUE(disk.isValid());
    QTemporaryDir outside;
    const QString target = outside.filePath("target.txt");
    {
      QFile file(target);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("precious");
    }
    if (!full) {
      // The link points outside the disk, at the file holding precious, which must stay unchanged.
      ASSERT_TRUE(QFile::link(target, disk.filePath(name)));
    }
    Exporter exporter(disk.path());
    // Filled only after the exporter is built, so only the export itself meets the full disk.
    if (full) disk.fill();

    exporter.monitor->exportDiagnostics();
    // Space is given back before the checks run.
    disk.release();

    const QString sentence = exporter.monitor->lastAction();
    EXPECT_TRUE(sentence.startsWith("Could not export diagnostics: ")) << sentence.toStdString();
    if (!full) {
      EXPECT_TRUE(sentence.contains("is a link")) << sentence.toStdString();
    }
    EXPECT_TRUE(exporter.doubles.opener->revealed().isEmpty());
    EXPECT_EQ(readAll(target), "precious");
    QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    // The .filler entry is left out so that only what the export could have made is compared; in
    // the link case, only the planted link remains.
    left.removeAll(".filler");
    EXPECT_EQ(left, full ? QStringList{} : QStringList{name});
  }
}

TEST(DiagnosticsExport, WithoutASampleReportsThatNoneIsAvailable) {
  QTemporaryDir root;
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  monitor.assignReportsFolder(root.filePath("reports"));
  monitor.exportDiagnostics();
  // Without a sample, the export creates no folder, reveals nothing and logs the sentence.
  EXPECT_EQ(monitor.lastAction(), "No diagnostic sample is available yet.");
  EXPECT_EQ(monitor.activityLog().first().detail, monitor.lastAction());
  EXPECT_FALSE(QFileInfo::exists(root.filePath("reports")));
  EXPECT_TRUE(doubles.opener->revealed().isEmpty());
}

TEST(ReportsFolder, OnlyAnAbsoluteFolderIsTakenAndSaved) {
  struct Case {
    QString entered;
    bool taken;
    QString stored;
  };
  // A trailing slash is dropped and .. is resolved; relative, empty and blank entries are refused.
  const Case cases[] = {
      {"/srv/reports/", true, "/srv/reports"},
      {"/srv/a/../reports", true, "/srv/reports"},
      {"reports", false, {}},
      {"", false, {}},
      {"   ", false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entered.toStdString());
    MonitorDoubles doubles;
    SystemMonitor monitor(doubles.services());
    const QString before = monitor.reportsFolder();
    EXPECT_EQ(monitor.setReportsFolder(c.entered), c.taken);
    // A refused entry keeps the previous folder and writes no preference.
    EXPECT_EQ(monitor.reportsFolder(), c.taken ? c.stored : before);
    EXPECT_EQ(doubles.preferences->value(SystemMonitor::reportsFolderKey()),
              c.taken ? QVariant(c.stored) : QVariant());
  }
}

} // namespace
