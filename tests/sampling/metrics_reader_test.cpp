/*
 * Checks the metrics reader and the CPU load reader against scripted and recorded inputs rather
 * than a live host. Each reader is built from a process launcher plus memory, volume and
 * process-list sources. Tests script exact executable-and-argument pairs on the launcher, call
 * sampleProcesses, readMemoryMetrics, memoryPressureText or homeVolumeCapacityGB, and then inspect
 * both the results and the launcher's record of calls. Unscripted commands fail, which drives the
 * zero and "unavailable" fallbacks. The CPU tests feed a list of tick readings: the first is taken
 * when the reader is built and each later one by a sample call.
 */
#include "metrics_fixtures.h"
#include "platform/fixed_volume_source.h"
#include "platform/recorded_memory_source.h"
#include "platform/recorded_process_list_source.h"
#include "platform/scripted_cpu_ticks_source.h"
#include "platform/scripted_process_launcher.h"
#include "sampling/system_cpu_load_reader.h"
#include "sampling/vannic_system_metrics_reader.h"

#include <gtest/gtest.h>

namespace {

constexpr double kGB = 1073741824.0;

// Scripted outputs are keyed by executable and argument list, so these must equal the command
// lines the reader builds, or the reader sees a failed launch.
const QString kPs = QStringLiteral("/bin/ps");
const QStringList kPsArguments = {QStringLiteral("-axo"),
                                  QStringLiteral("pid=,pcpu=,pmem=,rss=,comm=")};
const QString kSysctl = QStringLiteral("/usr/sbin/sysctl");
const QStringList kSysctlArguments = {QStringLiteral("-n"), QStringLiteral("hw.memsize")};
const QString kVmStat = QStringLiteral("/usr/bin/vm_stat");
const QString kMemoryPressure = QStringLiteral("/usr/bin/memory_pressure");
const QStringList kMemoryPressureArguments = {QStringLiteral("-Q")};

// Memory and process figures come from commands run through the shared launcher, and the home
// volume is left unknown; tests script the launcher through the kept pointer after the reader
// exists.
struct MacReader {
  std::shared_ptr<ScriptedProcessLauncher> launcher = std::make_shared<ScriptedProcessLauncher>();
  VannicSystemMetricsReader reader{launcher, std::make_shared<CommandMemorySource>(),
                                   std::make_shared<FixedVolumeSource>(std::nullopt),
                                   std::make_shared<CommandProcessListSource>()};
};

TEST(MetricsReader, ReadsRecordedMacOutputsThroughTheRunner) {
  MacReader mac;
  // The command names in this ps output contain blanks; row 3 must keep its whole path, spaces
  // included, rather than be cut at a blank.
  mac.launcher->scriptOutput(kPs, kPsArguments, metricsFixture("ps_names_with_blanks.txt"));
  mac.launcher->scriptOutput(kSysctl, kSysctlArguments,
                             metricsFixture("sysctl_hw_memsize_16gb.txt"));
  mac.launcher->scriptOutput(kVmStat, {}, metricsFixture("vm_stat_16k_pages.txt"));
  mac.launcher->scriptOutput(kMemoryPressure, kMemoryPressureArguments,
                             metricsFixture("memory_pressure_quiet.txt"));

  const QList<ProcessSample> rows = mac.reader.sampleProcesses();
  ASSERT_EQ(rows.size(), 8);
  EXPECT_EQ(rows[3].command, "/Applications/Visual Studio Code.app/Contents/MacOS/Electron");

  const MemorySnapshot memory = mac.reader.readMemoryMetrics();
  EXPECT_DOUBLE_EQ(memory.totalGB, 16.0);
  EXPECT_DOUBLE_EQ(memory.freeGB, 1.8310546875);
  EXPECT_DOUBLE_EQ(memory.pressure, 47.6837158203125);

  EXPECT_EQ(mac.reader.memoryPressureText(), "System-wide memory free percentage: 63%");

  // The three reads launch four commands in all, and each launch carries a two-second deadline;
  // the executable name goes into any failure message.
  const QList<ScriptedProcessLauncher::Call> calls = mac.launcher->calls();
  ASSERT_EQ(calls.size(), 4);
  for (const auto &call : calls)
    EXPECT_EQ(call.deadlineSeconds, 2.0) << call.executable.toStdString();
}

TEST(MetricsReader, CommandsThatGiveNothingFallBack) {
  MacReader mac; // nothing scripted: every command fails to launch
  EXPECT_TRUE(mac.reader.sampleProcesses().isEmpty());
  const MemorySnapshot memory = mac.reader.readMemoryMetrics();
  // Each memory field falls back to zero when its commands give nothing.
  for (const double figure : {memory.totalGB, memory.usedGB, memory.freeGB, memory.wiredGB,
                              memory.compressedGB, memory.pressure})
    EXPECT_EQ(figure, 0.0);
  EXPECT_EQ(mac.reader.memoryPressureText(), "Memory pressure unavailable");

  // A ps stopped at its deadline still gives the rows it wrote.
  mac.launcher->scriptTimedOut(kPs, kPsArguments, "  1 0.0 0.1 16 /sbin/launchd\n  2 0.0 0.1 1");
  // Only the launchd row parses, because the second line stops before its name field and is
  // dropped.
  EXPECT_EQ(mac.reader.sampleProcesses().size(), 1);
}

TEST(MetricsReader, RunStartsNothingOutsideTheAllowlist) {
  MacReader mac;
  // Even a scripted /bin/sh is refused: run returns an empty string and the launcher records no
  // call, so the allowlist check comes before any launch.
  mac.launcher->scriptOutput("/bin/sh", {"-c", "echo hi"}, "hi\n");
  EXPECT_EQ(mac.reader.run("/bin/sh", {"-c", "echo hi"}), "");
  EXPECT_TRUE(mac.launcher->calls().isEmpty());
}

TEST(MetricsReader, MeminfoPathRunsNoCommandForMemory) {
  const QString meminfo = QString::fromUtf8(metricsFixture("proc_meminfo_desktop.txt"));
  auto launcher = std::make_shared<ScriptedProcessLauncher>();
  // Both the figures and the pressure line come from recorded /proc/meminfo text, so no memory
  // command should reach the launcher.
  VannicSystemMetricsReader reader(launcher,
                                   std::make_shared<RecordedMemorySource>(
                                       MemoryTexts{MemoryTextFormat::procMeminfo, {}, meminfo},
                                       MemoryPressureInput{MemoryTextFormat::procMeminfo, meminfo}),
                                   std::make_shared<FixedVolumeSource>(std::nullopt),
                                   std::make_shared<CommandProcessListSource>());
  // The fixture's kilobyte figure divided by 1048576 (1024 × 1024 kB per GB) gives about 8.70 GB.
  EXPECT_DOUBLE_EQ(reader.readMemoryMetrics().freeGB, 9127644 / 1048576.0);
  EXPECT_EQ(reader.memoryPressureText(), "System-wide memory free percentage: 55%");
  EXPECT_TRUE(launcher->calls().isEmpty());

  // Empty meminfo text in the same format leaves total memory at zero and the pressure line at its
  // unavailable wording.
  VannicSystemMetricsReader unreadable(launcher,
                                       std::make_shared<RecordedMemorySource>(
                                           MemoryTexts{MemoryTextFormat::procMeminfo, {}, {}},
                                           MemoryPressureInput{MemoryTextFormat::procMeminfo, {}}),
                                       std::make_shared<FixedVolumeSource>(std::nullopt),
                                       std::make_shared<CommandProcessListSource>());
  EXPECT_EQ(unreadable.readMemoryMetrics().totalGB, 0.0);
  EXPECT_EQ(unreadable.memoryPressureText(), "Memory pressure unavailable");
}

// A process names itself: its name may hold line breaks and tabs, or be
// empty while the executable cannot be read. Every row comes out on one line,
// and a blank name gives way to the process number, something a person can
// look up and act on.
TEST(MetricsReader, ProcessNamesAreFlattenedAndNeverBlank) {
  // Each case pairs a raw name with what the reader shows for pid 7. Line breaks, tabs, carriage
  // returns and escape bytes each become one space, so "evil\r\x1b[2J" keeps two spaces. A name
  // that is empty, or only blanks and control characters, becomes "process 7".
  const struct {
    QString command;
    QString shown;
  } cases[] = {
      {"/usr/bin/two\nlines\tx", "/usr/bin/two lines x"},
      {"evil\r\x1b[2J", "evil  [2J"},
      {"", "process 7"},
      {"\n\t\x1b", "process 7"},
      {"  ", "process 7"},
      {"/opt/app/bin/worker", "/opt/app/bin/worker"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.command.toStdString());
    // A recorded one-row list bypasses the launcher, so the name reaches the reader exactly as the
    // case gives it.
    VannicSystemMetricsReader reader(std::make_shared<ScriptedProcessLauncher>(),
                                     std::make_shared<CommandMemorySource>(),
                                     std::make_shared<FixedVolumeSource>(std::nullopt),
                                     std::make_shared<RecordedProcessListSource>(QList<ProcessRow>{
                                         ProcessRow{7, 1.0, 0.5, 12.0, c.command}}));
    const QList<ProcessSample> rows = reader.sampleProcesses();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].command, c.shown);
    // The argument text is cleaned the same way as the command.
    EXPECT_EQ(rows[0].arguments, c.shown);
    EXPECT_FALSE(rows[0].displayName().trimmed().isEmpty());
    EXPECT_FALSE(rows[0].appGroupName().trimmed().isEmpty());
  }
}

TEST(MetricsReader, HomeVolumeFiguresInGigabytes) {
  // The first VolumeCapacity field is total bytes and the second free bytes; 1073741824 × 3 / 2
  // bytes gives 1.5 GB.
  const struct {
    std::optional<VolumeCapacity> capacity;
    double totalGB;
    double freeGB;
  } cases[] = {
      {VolumeCapacity{500 * 1073741824ULL, 1073741824ULL * 3 / 2, std::nullopt}, 500.0, 1.5},
      // Half a reading is no reading: the volume stays unknown.
      {VolumeCapacity{500 * 1073741824ULL, std::nullopt, std::nullopt}, 0.0, 0.0},
      {VolumeCapacity{std::nullopt, 1073741824ULL, std::nullopt}, 0.0, 0.0},
      {std::nullopt, 0.0, 0.0},
  };
  for (const auto &c : cases) {
    VannicSystemMetricsReader reader(std::make_shared<ScriptedProcessLauncher>(),
                                     std::make_shared<CommandMemorySource>(),
                                     std::make_shared<FixedVolumeSource>(c.capacity),
                                     std::make_shared<CommandProcessListSource>());
    // Both figures stay zero unless total and free are both present.
    const DiskSnapshot disk = reader.homeVolumeCapacityGB();
    EXPECT_EQ(disk.totalGB, c.totalGB);
    EXPECT_EQ(disk.freeGB, c.freeGB);
  }
}

// Builds a tick reading in user, system, idle, nice order, which the cases below rely on.
HostCPULoadTicks ticks(std::uint64_t user, std::uint64_t system, std::uint64_t idle,
                       std::uint64_t nice) {
  return {user, system, idle, nice};
}

TEST(SystemCPULoad, PercentOfBusyTicksSinceThePreviousReading) {
  // Busy ticks are user, system and nice, and the percent is their growth over the growth of all
  // four. In "busy share", +30 user, +10 system and +60 idle make 40 of 100, so 40. A counter that
  // went back counts as no growth: user 500→100 leaves +10 system of +40 total, so 25. No total
  // growth gives no value.
  const struct {
    const char *name;
    std::optional<HostCPULoadTicks> before;
    std::optional<HostCPULoadTicks> after;
    std::optional<double> percent;
  } cases[] = {
      {"busy share", ticks(100, 50, 1000, 5), ticks(130, 60, 1060, 5), 40.0},
      {"nice counts as busy", ticks(0, 0, 0, 0), ticks(0, 0, 75, 25), 25.0},
      {"nothing elapsed", ticks(100, 50, 1000, 5), ticks(100, 50, 1000, 5), std::nullopt},
      {"user went back", ticks(500, 50, 1000, 5), ticks(100, 60, 1030, 5), 25.0},
      {"all went back", ticks(500, 50, 1000, 5), ticks(1, 1, 1, 1), std::nullopt},
      {"failed creation", std::nullopt, ticks(1, 1, 1, 1), std::nullopt},
      {"deltas beyond 2^64 together", ticks(0, 0, 0, 0),
       ticks(UINT64_MAX, UINT64_MAX, UINT64_MAX, 0), 200.0 / 3.0},
  };
  // The overflow case sums three deltas of UINT64_MAX, which exceeds 64 bits; the result must
  // still be two busy parts of three, 66.67, so the sum may not wrap.
  for (const auto &c : cases) {
    // "before" is read when the reader is built, and "after" on the single sample call.
    SystemCPULoadReader reader(std::make_shared<ScriptedCPUTicksSource>(QList{c.before, c.after}));
    const std::optional<double> percent = reader.sample();
    ASSERT_EQ(percent.has_value(), c.percent.has_value()) << c.name;
    if (percent) {
      EXPECT_DOUBLE_EQ(*percent, *c.percent) << c.name;
    }
  }
}

TEST(SystemCPULoad, FailedReadingsKeepThePreviousTicks) {
  auto source = std::make_shared<ScriptedCPUTicksSource>(QList<std::optional<HostCPULoadTicks>>{
      std::nullopt, ticks(10, 10, 80, 0), std::nullopt, ticks(40, 20, 140, 0)});
  SystemCPULoadReader reader(source);
  EXPECT_FALSE(reader.sample()) << "no reading at creation";
  EXPECT_FALSE(reader.sample()) << "the tick source failed";
  // The failed reading did not replace (10,10,80,0), so the deltas run to (40,20,140,0): 40 busy
  // ticks of 100, so 40 percent.
  EXPECT_DOUBLE_EQ(reader.sample().value_or(-1), 40.0) << "measured from the kept reading";
}

} // namespace
