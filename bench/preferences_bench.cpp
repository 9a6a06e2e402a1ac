#include "core_bench_main.h"
#include "model/stored_json.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "platform/json_file_preferences.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Bytes the settings file costs the disk in an hour of sampling. Every pass
// changes the history, but the store writes it at most once per spacing, so an
// hour costs that many rewrites of the whole file, here with the fullest
// history and activity log the store keeps, and figures of full precision.
static void BM_SettingsBytesWrittenPerHour(benchmark::State &state) {
  QTemporaryDir dir;
  auto preferences = std::make_shared<JsonFilePreferences>(dir.filePath("preferences.json"));
  MonitorDoubles doubles;
  MonitorServices services = doubles.services();
  services.preferences = preferences;
  SystemMonitor monitor(services);

  QList<HistoryPoint> history;
  for (int i = 0; i < SystemMonitor::historySaveCapacity; ++i)
    history.append(HistoryPoint(newUuid(), 787000000.123456 + 4.000001 * i, 100.0 / 3.0 + i * 0.01,
                                200.0 / 3.0 - i * 0.01));
  monitor.assignHistory(history);
  for (int i = 0; i < SystemMonitor::activityLogCapacity; ++i)
    monitor.recordActivity(QStringLiteral("Action"),
                           QStringLiteral("Quit Google Chrome Helper (Renderer) after it held "
                                          "42 percent of the CPU for a while. %1")
                               .arg(i));
  JsonFilePreferences::flush();

  qint64 fileBytes = 0;
  for (auto _ : state) {
    monitor.saveHistory();
    JsonFilePreferences::flush();
    fileBytes = QFileInfo(preferences->filePath()).size();
  }
  const double writesPerHour = 3600.0 * 1000.0 / SystemMonitor::historySaveSpacingMilliseconds;
  state.counters["file_KB"] = static_cast<double>(fileBytes) / 1024.0;
  state.counters["history_writes_per_hour"] = writesPerHour;
  state.counters["MB_per_hour"] = static_cast<double>(fileBytes) * writesPerHour / 1e6;
}
BENCHMARK(BM_SettingsBytesWrittenPerHour)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  return runCoreBenchmarks(argc, argv);
}
