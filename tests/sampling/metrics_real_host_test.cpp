// The production readers against this Linux machine itself.

#include "platform/linux_process_launcher.h"
#include "sampling/process_classification.h"
#include "sampling/sort_orders.h"
#include "sampling/stable_merge_sort.h"
#include "sampling/system_cpu_load_reader.h"
#include "sampling/vannic_system_metrics_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

namespace {

std::optional<double> meminfoGB(const QByteArray &key) {
  QFile file("/proc/meminfo");
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  for (const QByteArray &line : file.readAll().split('\n')) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    if (fields.size() >= 2 && fields[0] == key + ":") return fields[1].toDouble() / 1048576.0;
  }
  return std::nullopt;
}

TEST(MetricsOnThisHost, MemoryMatchesProcMeminfo) {
  const MemorySnapshot memory = VannicSystemMetricsReader().readMemoryMetrics();
  const std::optional<double> total = meminfoGB("MemTotal");
  const std::optional<double> available = meminfoGB("MemAvailable");
  ASSERT_TRUE(total && available);
  EXPECT_DOUBLE_EQ(memory.totalGB, *total);
  // Other processes allocate between the two readings.
  EXPECT_NEAR(memory.freeGB, *available, 0.25);
  EXPECT_GT(memory.pressure, 0.0);
  EXPECT_LE(memory.pressure, 100.0);
  EXPECT_TRUE(QRegularExpression("^System-wide memory free percentage: \\d{1,3}%$")
                  .match(VannicSystemMetricsReader().memoryPressureText())
                  .hasMatch());
}

TEST(MetricsOnThisHost, TwoCPUSamplesGiveAPercent) {
  SystemCPULoadReader reader;
  std::optional<double> percent;
  // Ticks advance at the kernel's clock rate; wait until at least one has.
  for (int attempt = 0; attempt < 100 && !percent; ++attempt) {
    QThread::msleep(20);
    percent = reader.sample();
  }
  ASSERT_TRUE(percent);
  EXPECT_GE(*percent, 0.0);
  EXPECT_LE(*percent, 100.0);
}

TEST(MetricsOnThisHost, ProcessListHoldsThisProcess) {
  const QList<ProcessSample> rows = VannicSystemMetricsReader().sampleProcesses();
  const qint64 self = QCoreApplication::applicationPid();
  const auto found = std::find_if(rows.begin(), rows.end(),
                                  [&](const ProcessSample &row) { return row.pid == self; });
  ASSERT_NE(found, rows.end());
  EXPECT_GT(found->rssMB, 0.0);
  EXPECT_FALSE(found->command.isEmpty());
}

// A child this test started; stopped and reaped when the test ends.
struct Child {
  pid_t pid = -1;
  ~Child() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

double monotonic() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void sleepUntil(double start, double offsetSeconds) {
  const double wait = start + offsetSeconds - monotonic();
  if (wait > 0) QThread::usleep(static_cast<unsigned long>(wait * 1e6));
}

// Seconds the scheduler has run the process (the first figure of
// /proc/PID/schedstat, in nanoseconds).
double secondsOnCPU(pid_t pid) {
  QFile file(QStringLiteral("/proc/%1/schedstat").arg(pid));
  if (!file.open(QIODevice::ReadOnly)) return 0;
  return file.readAll().split(' ').value(0).toDouble() / 1e9;
}

const ProcessSample *findPid(const QList<ProcessSample> &rows, qint64 pid) {
  const auto found = std::find_if(rows.begin(), rows.end(),
                                  [&](const ProcessSample &row) { return row.pid == pid; });
  return found == rows.end() ? nullptr : &*found;
}

TEST(MetricsOnThisHost, RecentLoadRanksAJustBusyChildFirst) {
  // An idle process from a copy of sleep at a path with blanks and
  // non-ASCII letters.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder =
      dir.filePath(QString::fromUtf8("with blanks/\u00fcn\u00ef c\u00f6d\u00e9"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString copy = folder + QString::fromUtf8("/sl \u00ebep");
  ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
  ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner));
  Child sleeper;
  const QByteArray copyPath = QFile::encodeName(copy);
  char argument0[] = "sleep";
  char argument1[] = "30";
  char *argv[] = {argument0, argument1, nullptr};
  ASSERT_EQ(::posix_spawn(&sleeper.pid, copyPath.constData(), nullptr, nullptr, argv, environ), 0);

  // Idles for 2 s, then keeps one core busy until the test ends.
  const double start = monotonic();
  Child spinner;
  spinner.pid = ::fork();
  ASSERT_GE(spinner.pid, 0);
  if (spinner.pid == 0) {
    const timespec pause{2, 0};
    ::nanosleep(&pause, nullptr);
    volatile std::uint64_t spins = 0;
    while (monotonic() < start + 6.0)
      spins = spins + 1;
    ::_exit(0);
  }

  auto host = std::make_shared<LinuxProcessLauncher>();
  VannicSystemMetricsReader proc(host, makeHostMemorySource(), makeHomeVolumeSource(),
                                 std::make_shared<ProcProcessListSource>());
  VannicSystemMetricsReader ps(host, makeHostMemorySource(), makeHomeVolumeSource(),
                               std::make_shared<CommandProcessListSource>());
  proc.sampleProcesses();
  sleepUntil(start, 1.8);
  proc.sampleProcesses();
  const double runBefore = secondsOnCPU(spinner.pid);
  const double before = monotonic();
  sleepUntil(start, 3.9);
  const QList<ProcessSample> rows = proc.sampleProcesses();
  const double runAfter = secondsOnCPU(spinner.pid);
  const double after = monotonic();
  const QList<ProcessSample> psRows = ps.sampleProcesses();

  const ProcessSample *busy = findPid(rows, spinner.pid);
  const ProcessSample *idle = findPid(rows, sleeper.pid);
  ASSERT_TRUE(busy && idle);
  // The scheduler's own account of the child's time on a CPU over the same
  // interval. On a quiet machine the child has its core to itself and reads
  // 80-100; on a crowded one it gets less, and the figure must follow.
  const double share = (runAfter - runBefore) / (after - before) * 100.0;
  EXPECT_NEAR(busy->cpu, share, 10.0);
  if (share >= 90.0) {
    EXPECT_GE(busy->cpu, 80.0);
    EXPECT_LE(busy->cpu, 100.0);
  }
  const QList<ProcessSample> ranked = stableMergeSorted(rows, ProcessLoadOrder{});
  const auto rank = [&](qint64 pid) {
    return std::find_if(ranked.begin(), ranked.end(),
                        [&](const ProcessSample &row) { return row.pid == pid; }) -
           ranked.begin();
  };
  EXPECT_LT(rank(spinner.pid), rank(sleeper.pid));
  // ps averages over the child's whole life, half of it idle, so it never
  // reads the 80-100 of a child that has just been busy.
  const ProcessSample *psBusy = findPid(psRows, spinner.pid);
  ASSERT_TRUE(psBusy);
  EXPECT_LT(psBusy->cpu, 80.0);
  if (share >= 90.0) {
    EXPECT_LT(psBusy->cpu, 0.75 * busy->cpu);
  }

  EXPECT_EQ(idle->command, copy);
  EXPECT_EQ(idle->appGroupName(), QString::fromUtf8("sl \u00ebep"));
}

TEST(MetricsOnThisHost, HomeVolumeMatchesStatvfs) {
  const DiskSnapshot disk = VannicSystemMetricsReader().homeVolumeCapacityGB();
  struct statvfs info {};
  ASSERT_EQ(statvfs(QFile::encodeName(QDir::homePath()).constData(), &info), 0);
  const double unit = static_cast<double>(info.f_frsize);
  EXPECT_DOUBLE_EQ(disk.totalGB, static_cast<double>(info.f_blocks) * unit / 1073741824.0);
  // Other writers change the free space between the two readings.
  EXPECT_NEAR(disk.freeGB, static_cast<double>(info.f_bavail) * unit / 1073741824.0, 0.05);
  EXPECT_GT(disk.totalGB, 0.0);
}

} // namespace
