/*
 * Tests parseProcStatCPUTicks, which folds the aggregate "cpu" line of /proc/stat into four
 * counters given as user, system, idle, nice. It is checked against a fixture, short inline texts
 * and the live host file. Malformed text yields nullopt.
 */
#include "platform/cpu_ticks_source.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// An unreadable fixture gives empty bytes, which the parser refuses like the empty-text case.
QByteArray fixture(const char *name) {
  QFile file(QStringLiteral(TARNWICK_FIXTURES "/") + QString::fromUtf8(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ProcStatCPUTicks, FoldsLinuxTimesIntoFourCounters) {
  // user 412000 already holds guest 90000; irq and softirq are system time,
  // iowait is idle; steal counts nowhere.
  EXPECT_EQ(parseProcStatCPUTicks(fixture("proc_stat_with_guest.txt")),
            (HostCPULoadTicks{412000, 98000 + 5000 + 4000, 7300000 + 21000, 3100}));
}

TEST(ProcStatCPUTicks, OlderAndDamagedTexts) {
  const struct {
    const char *text;
    std::optional<HostCPULoadTicks> ticks;
  } cases[] = {
      {"cpu  10 2 30 400\n", HostCPULoadTicks{10, 30, 400, 2}},
      {"cpu0 10 2 30 400\ncpu  11 3 31 401 9\n", HostCPULoadTicks{11, 31, 410, 3}},
      {"cpu  10 2 30\n", std::nullopt},
      {"cpu  10 2 x 400\n", std::nullopt},
      {"cpu  10 2 -30 400\n", std::nullopt},
      {"cpu  18446744073709551615 0 18446744073709551615 0 0 5\n",
       HostCPULoadTicks{18446744073709551615ULL, 18446744073709551615ULL, 0, 0}},
      {"intr 5\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto &c : cases)
    EXPECT_EQ(parseProcStatCPUTicks(c.text), c.ticks) << c.text;
}

// Reads the real /proc/stat; a missing path gives nullopt.
TEST(ProcStatCPUTicks, ReadsThisHostAndFailsOnAMissingFile) {
  const std::optional<HostCPULoadTicks> ticks = ProcStatCPUTicksSource().readHostCPULoadTicks();
  ASSERT_TRUE(ticks);
  EXPECT_GT(ticks->user + ticks->system + ticks->idle + ticks->nice, 0u);
  EXPECT_FALSE(ProcStatCPUTicksSource("/nonexistent/stat").readHostCPULoadTicks());
}

} // namespace
