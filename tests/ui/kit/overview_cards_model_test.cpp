/*
 * Checks the functions that turn samples, stored records and settings into the texts and numbers
 * shown on the overview cards and in the menu bar panel: app memory rows, disk trust and space
 * texts, cleanup advice, the six session insight tiles and the newest activity. The helpers group,
 * snapshot and remote build minimal inputs that vary only the fields a case needs. Some tests
 * change QLocale's default and set it back to US English afterwards, so later tests start from the
 * same locale. The last test compares the used share of a real volume with what df prints for the
 * same folder.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "model/values.h"
#include "platform/fixed_volume_source.h"
#include "platform/memory_source.h"
#include "platform/process_list_source.h"
#include "platform/scripted_process_launcher.h"
#include "platform/volume_source.h"
#include "sampling/vannic_system_metrics_reader.h"
#include "ui/kit/overview_cards_model.h"

#include <QProcess>
#include <QTemporaryDir>

namespace {

// Only the name, memory and CPU vary between cases. The other constructor arguments stay fixed.
AppImpact group(const QString &name, double memoryMB, double cpu = 1) {
  return AppImpact(name, 1, cpu, memoryMB, std::nullopt, 0);
}

// Keeps the order of the rows, so the list equality also checks the sort.
QStringList names(const QList<AppMemoryRow> &rows) {
  QStringList out;
  for (const AppMemoryRow &row : rows)
    out << row.name;
  return out;
}

// Memory of 50 MB is the inclusive floor, and high CPU does not let a smaller group in. The sort
// keeps equal sizes in their input order and the list stops after six.
TEST(TopAppMemory, FiltersSortsStablyAndKeepsSix) {
  const struct {
    const char *what;
    QList<AppImpact> groups;
    QStringList shown;
  } cases[] = {
      {"none", {}, {}},
      {"50 MB is in, 49.9 MB is out even when busy",
       {group("Busy", 49.9, 300), group("Edge", 50)},
       {"Edge"}},
      {"largest first, ties keep their order",
       {group("A", 100), group("B", 800), group("C", 100), group("D", 100)},
       {"B", "A", "C", "D"}},
      {"eight eligible show the six largest",
       {group("g1", 60), group("g2", 70), group("g3", 80), group("g4", 90), group("g5", 100),
        group("g6", 110), group("g7", 120), group("g8", 130)},
       {"g8", "g7", "g6", "g5", "g4", "g3"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(names(topAppMemoryRows(c.groups)), c.shown);
  }
  // fraction is relative to the largest row: 512 / 1024 = 0.5.
  const QList<AppMemoryRow> rows = topAppMemoryRows({group("Big", 1024), group("Half", 512)});
  EXPECT_DOUBLE_EQ(rows[0].fraction, 1.0);
  EXPECT_DOUBLE_EQ(rows[1].fraction, 0.5);
}

// Megabytes are divided by 1024 and shown with one decimal: 80 / 1024 = 0.078 gives 0.1, and 50 /
// 1024 = 0.049 gives 0.0. The separators come from the locale passed in, not from the default.
TEST(TopAppMemory, SizesFollowTheLocale) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QLocale german(QLocale::German, QLocale::Germany);
  const struct {
    double mb;
    const char *english;
    const char *german;
  } cases[] = {{512, "0.5 GB", "0,5 GB"},
               {80, "0.1 GB", "0,1 GB"},
               {50, "0.0 GB", "0,0 GB"},
               {1536, "1.5 GB", "1,5 GB"},
               {2048000, "2,000.0 GB", "2.000,0 GB"}};
  for (const auto &c : cases) {
    EXPECT_EQ(appMemorySizeText(c.mb, english), c.english);
    EXPECT_EQ(appMemorySizeText(c.mb, german), c.german);
  }
}

// Only the last two cases differ from the first in the record. A count above 3 (5/3) still does
// not unlock, and the label shows the second constructor figure as it stands, even past 3.
TEST(DiskAutopilotCard, TrustLabelAndScore) {
  const struct {
    std::optional<AITrustRecord> record;
    std::int64_t percent;
    bool unlocked;
    const char *label;
  } cases[] = {
      {std::nullopt, 20, false, "Learning 0/3"},
      {AITrustRecord("disk_cleanup", 3, 3, 0, 0), 86, true, "Autonomy unlocked"},
      {AITrustRecord("disk_cleanup", 8, 2, 0, 0), 100, false, "Learning 2/3"},
      {AITrustRecord("disk_cleanup", 0, 5, 2, 0), 50, false, "Learning 5/3"},
  };
  for (const auto &c : cases) {
    QMap<QString, AITrustRecord> records;
    // Every map holds this unrelated record with high figures. The no-record case still reads
    // Learning 0/3, so only the disk_cleanup entry counts.
    records.insert("ai_analyze", AITrustRecord("ai_analyze", 9, 9, 0, 0));
    if (c.record) records.insert("disk_cleanup", *c.record);
    const DiskTrust trust = diskTrust(records, 1234);
    SCOPED_TRACE(c.label);
    EXPECT_EQ(trust.percent, c.percent);
    EXPECT_EQ(trust.unlocked, c.unlocked);
    EXPECT_EQ(diskTrustLabel(trust), c.label);
    // With no stored record, the record that is made up carries the time passed to diskTrust.
    if (!c.record) {
      EXPECT_EQ(trust.record.lastUpdated, 1234);
    }
  }
}

TEST(DiskAutopilotCard, SpaceRulesAndAreaSizes) {
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  const QLocale german(QLocale::German, QLocale::Germany);
  // Used share = (494.38 − 120.06) / 494.38 ≈ 75.7%, shown as 76. The free figure is rounded to
  // one decimal, 120.1.
  const DiskSnapshot disk(494.38, 120.06);
  EXPECT_EQ(diskFreeText(disk, english), "120.1 GB free");
  EXPECT_EQ(diskCapacityText(disk, english), QString::fromUtf8("of 494 GB · 76% used"));
  // A volume that could not be read is unknown, never "0.0 GB free".
  EXPECT_EQ(diskFreeText(DiskSnapshot(0, 0), english), "Free space unknown");
  EXPECT_EQ(diskCapacityText(DiskSnapshot(0, 0), english), "The home volume could not be read");
  EXPECT_EQ(diskFreeText(DiskSnapshot(4000, 1234.5), german), "1.234,5 GB free");

  const QString rules = QStringLiteral(
      "Only regular files older than 30 days inside ~/.cache are eligible. Each run is "
      "capped at 2.0 GB and moves files to Trash. Automatic runs also require low free space, "
      "Autopilot mode, and established disk-cleanup trust.");
  // The German default is set here to show that the rule text keeps its English number format
  // (2.0, not 2,0). The 30.9 days appears as 30, cut rather than rounded.
  QLocale::setDefault(german);
  EXPECT_EQ(diskRuleText(30.9, 2, QStringLiteral("~/.cache")), rules);
  QLocale::setDefault(english);

  // Bytes are divided by 2^30. A whole 5 GiB shows two decimals and 12 GiB shows one, so the
  // number of decimals depends on the size.
  const struct {
    std::int64_t bytes;
    const char *text;
  } sizes[] = {{5368709120LL, "5.00 GB"},
               {12884901888LL, "12.0 GB"},
               {10733080330LL, "10.00 GB"}, // 9.996 GiB: the digits follow the unrounded value
               {0, "0.00 GB"}};
  for (const auto &c : sizes)
    EXPECT_EQ(storageAreaSizeText(c.bytes, english), c.text);
}

SystemSnapshot snapshot(double cpu, double pressure) {
  SystemSnapshot s;
  s.cpuPercent = cpu;
  // Only the memory pressure varies. The other MemorySnapshot arguments are fixed.
  s.memory = MemorySnapshot(16, 8, 8, 1, 1, pressure);
  return s;
}

RemoteHealth remote(RemoteHealth::Status status, std::optional<double> memory = std::nullopt) {
  RemoteHealth h;
  h.status = status;
  // online is derived from the status, true only for reachable.
  h.online = status == RemoteHealth::Status::reachable;
  h.memoryPercent = memory;
  return h;
}

// Both figures are compared inclusively against the one threshold: CPU at 82 and memory at 65 with
// threshold 65 each elevate. The first app group's name comes before the top process. A process is
// named by the last part of its path, and with neither present the text says No top offender yet.
TEST(RecommendationsCard, ElevatedAtTheThresholdAndNamesWhereToStart) {
  const QString tail = QStringLiteral(
      " is the most useful place to start. Review the Optimize workspace before quitting or "
      "purging anything.");
  SystemSnapshot safari = snapshot(82, 40);
  safari.appImpacts = {group("Safari", 10)};
  SystemSnapshot node = snapshot(82, 40);
  node.topProcesses = {ProcessSample(10, 1, 1, 1, "/usr/local/bin/node", "")};
  const struct {
    const char *what;
    SystemSnapshot snapshot;
    double threshold;
    bool elevated;
    QString detail;
  } cases[] = {
      {"CPU at the threshold", safari, 82, true, "Safari" + tail},
      {"just below", snapshot(81.99, 81.99), 82, false, ""},
      {"memory alone", snapshot(10, 65), 65, true, "No top offender yet" + tail},
      {"first process", node, 82, true, "node" + tail},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const OverviewAdvice advice = overviewAdvice(c.snapshot, c.threshold, {});
    EXPECT_EQ(advice.elevated, c.elevated);
    EXPECT_EQ(advice.title, c.elevated ? "Review Cleanup Options" : "System Looks Stable");
    EXPECT_EQ(advice.systemImage,
              c.elevated ? "exclamationmark.triangle.fill" : "checkmark.seal.fill");
    if (c.elevated) {
      EXPECT_EQ(advice.detail, c.detail);
    }
    EXPECT_EQ(advice.remoteAlerts, 0);
  }
  using S = RemoteHealth::Status;
  // Of the three remote Macs, every one that is not reachable counts as an alert, which gives 2.
  EXPECT_EQ(overviewAdvice(snapshot(1, 1), 82,
                           {remote(S::reachable), remote(S::authNeeded), remote(S::noAddress)})
                .remoteAlerts,
            2);
}

TEST(SessionInsights, SixCardsFromTheSessionAndTheStore) {
  const QTimeZone utc = QTimeZone::utc();
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  SystemSnapshot s = snapshot(12.5, 63.49);
  s.sampledAt =
      referenceSecondsFromUnix(QDateTime(QDate(2026, 3, 1), QTime(15, 41), utc).toSecsSinceEpoch());
  s.appImpacts = {group("Xcode", 100)};
  const QList<ActivityEvent> log{ActivityEvent(newUuid(), 0, "Warning", "w"),
                                 ActivityEvent(newUuid(), 0, "Action", "a"),
                                 ActivityEvent(newUuid(), 0, "Auto Rule", "r"),
                                 ActivityEvent(newUuid(), 0, "Disk Storage", "d")};
  using S = RemoteHealth::Status;

  // With nothing stored, CPU 12.5 reads 13% and pressure 63.49 reads 63%. The sample time is shown
  // in the given zone and the locale's short format.
  auto tiles = sessionInsightTiles(s, {}, {}, {}, {}, english, utc);
  const std::array<InsightTile, 6> fresh{{
      {"Current State", "13% CPU",
       "Memory pressure 63% at " + english.toString(QTime(15, 41), QLocale::ShortFormat) + "."},
      {"Top Repeater", "Xcode", "Most visible app group in this Tarnwick session."},
      {"Events", "0 warnings", "0 logged actions. Use Export for a full diagnostics file."},
      {"Remote Macs", "Not scanned", "Use Scan Remote Macs in the Tailscale section."},
      {"Remote Repeater", "None yet", "Most repeated top remote app group across SSH scans."},
      {"Never Quit", "0 apps", "No custom app groups are protected yet."},
  }};
  EXPECT_EQ(tiles, fresh);

  // A stored Recurring Top App insight replaces the session's own top group. Of the four events
  // only the Warning and the Action are counted. Remote Macs counts the reachable ones against
  // all, and the highest pressure 71.5 shows as 72.
  tiles = sessionInsightTiles(
      s,
      {SessionInsight("Recurring Top App", "Safari", ""),
       SessionInsight("Remote Repeater", "zsh", "")},
      log, {remote(S::reachable, 40), remote(S::reachable, 71.5), remote(S::noAddress)},
      {"Zoom", "Safari", "Mail", "slack"}, english, utc);
  EXPECT_EQ(tiles[1].value, "Safari");
  EXPECT_EQ(tiles[2].value, "1 warnings");
  EXPECT_EQ(tiles[2].detail, "1 logged actions. Use Export for a full diagnostics file.");
  EXPECT_EQ(tiles[3].value, "2/3 reachable");
  EXPECT_EQ(tiles[3].detail, "Highest remote memory pressure 72%.");
  EXPECT_EQ(tiles[4].value, "zsh");
  // The count covers all four protected names, while the detail names only Mail, Safari and Zoom,
  // alphabetically.
  EXPECT_EQ(tiles[5].value, "4 apps");
  EXPECT_EQ(tiles[5].detail, "Mail, Safari, Zoom");

  // A value above 100 stays; Macs without a figure count as 0.
  EXPECT_EQ(sessionInsightTiles(s, {}, {}, {remote(S::reachable, 130)}, {}, english, utc)[3].detail,
            "Highest remote memory pressure 130%.");
  EXPECT_EQ(sessionInsightTiles(s, {}, {}, {remote(S::reachable)}, {}, english, utc)[3].detail,
            "Highest remote memory pressure 0%.");
  // A snapshot with no app groups has no repeater to name.
  EXPECT_EQ(sessionInsightTiles(snapshot(1, 1), {}, {}, {}, {}, english, utc)[1].value, "None yet");
}

TEST(MenuBarPanelText, LoadTintAndTopAppIgnoreTheLocale) {
  // The German default must not change the panel: the figures keep no grouping and are rounded,
  // 81.9 to 82 and 40.5 to 41.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(panelLoadText(snapshot(81.9, 40.5)), QString::fromUtf8("CPU 82% · Memory 41%"));
  EXPECT_EQ(panelLoadText(snapshot(82.0, 0)), QString::fromUtf8("CPU 82% · Memory 0%"));
  EXPECT_FALSE(panelBarWarns(81.9, 82));
  EXPECT_TRUE(panelBarWarns(82.0, 82));
  // Safari is the first group given, not the one with the most memory, and 1536 MB shows as 1.5
  // GB.
  EXPECT_EQ(panelTopAppText({group("Safari", 1536), group("Mail", 4000)}),
            QString::fromUtf8("Top: Safari · 1.5 GB"));
  EXPECT_EQ(panelTopAppText({}), std::nullopt);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST(RecentActivity, NewestDetailOrTheEmptyText) {
  EXPECT_EQ(recentActivityText({}), "No actions or warnings have been logged yet.");
  EXPECT_EQ(recentActivityText({ActivityEvent(newUuid(), 2, "Action", "newest"),
                                ActivityEvent(newUuid(), 1, "Action", "older")}),
            "newest");
}

} // namespace

// Each case gives the used figure on its own, apart from total minus free. The share is computed
// from used and free only, so the total appears only as the "of 100 GB" text.
TEST(DiskAutopilotCard, UsedShareIsDfsOnTheTestsOwnVolume) {
  // df's Use%: used (total less free blocks) of used plus what the user can
  // still write, rounded up; the blocks kept back for root count for neither.
  const struct {
    double total, free, used;
    const char *text;
  } cases[] = {
      {100, 40, 50, "of 100 GB · 56% used"}, // 55.6 up
      {100, 30, 70, "of 100 GB · 70% used"}, // exactly 70
      {100, 93, 7, "of 100 GB · 7% used"},   // no 8 from 0.07 x 100
      {100, 0, 95, "of 100 GB · 100% used"},
  };
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  for (const auto &c : cases)
    EXPECT_EQ(diskCapacityText(DiskSnapshot(c.total, c.free, c.used), english),
              QString::fromUtf8(c.text));

  // This machine: one statvfs reading through the sampling reader, and df's
  // own figure for the same folder a moment later.
  QTemporaryDir folder;
  // One statvfs reading of the temporary folder's volume. Both optional byte counts must be
  // present for the comparison below.
  const std::optional<VolumeCapacity> capacity =
      StatvfsVolumeSource(folder.path()).readHomeVolumeCapacity();
  ASSERT_TRUE(capacity && capacity->usedBytes && capacity->availableBytes);
  // The reader gets that same reading through FixedVolumeSource, so the text and the expected
  // figure below come from one measurement.
  const VannicSystemMetricsReader reader(
      std::make_shared<ScriptedProcessLauncher>(), std::make_shared<CommandMemorySource>(),
      std::make_shared<FixedVolumeSource>(capacity), std::make_shared<CommandProcessListSource>());
  const QString text = diskCapacityText(reader.homeVolumeCapacityGB(), english);
  // 128-bit arithmetic keeps used × 100 from overflowing on very large volumes. (a + b − 1) / b is
  // integer division rounded up.
  __extension__ using Wide = unsigned __int128;
  const Wide used = *capacity->usedBytes;
  const Wide fillable = used + *capacity->availableBytes;
  const std::int64_t exact =
      static_cast<std::int64_t>((used * 100 + fillable - 1) / fillable); // df rounds up
  EXPECT_TRUE(text.endsWith(QStringLiteral(" · %1% used").arg(exact))) << text.toStdString();

  QProcess df;
  df.start(QStringLiteral("/bin/df"), {QStringLiteral("--output=pcent"), folder.path()});
  ASSERT_TRUE(df.waitForFinished(10000));
  const QString shown = QString::fromUtf8(df.readAllStandardOutput()).split(u'\n').value(1);
  bool ok = false;
  const int dfPercent = shown.trimmed().chopped(1).toInt(&ok);
  ASSERT_TRUE(ok) << shown.toStdString();
  EXPECT_LE(std::abs(dfPercent - exact), 1); // other programs write meanwhile
}
