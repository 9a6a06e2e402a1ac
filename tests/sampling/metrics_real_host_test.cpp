// The production readers against this Linux machine itself.

#include "sampling/system_cpu_load_reader.h"
#include "sampling/vannic_system_metrics_reader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/statvfs.h>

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
