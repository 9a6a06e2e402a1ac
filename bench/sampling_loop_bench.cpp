// Costs of the sampling loop: one whole pass against this machine, counted in
// CPU time of the program and of the commands it starts, and the apply step
// the main thread runs after every pass.

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "platform/memory_secret_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

double cpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  const auto seconds = [](const timeval &time) { return time.tv_sec + time.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The production services with preferences in a throw-away folder and no
// keychain, which sampling never touches.
MonitorServices hostServices(const QTemporaryDir &config) {
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  MonitorServices services = MonitorServices::production({QStringLiteral("tarnwick")});
  if (saved.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", saved);
  services.secrets = std::make_shared<MemorySecretStore>();
  return services;
}

void BM_SamplingPassOnThisMachine(benchmark::State &state) {
  QTemporaryDir config;
  SystemMonitor monitor(hostServices(config));
  double self = 0;
  double children = 0;
  for (auto _ : state) {
    const double selfBefore = cpuSeconds(RUSAGE_SELF);
    const double childrenBefore = cpuSeconds(RUSAGE_CHILDREN);
    benchmark::DoNotOptimize(monitor.samplePass({}));
    self += cpuSeconds(RUSAGE_SELF) - selfBefore;
    children += cpuSeconds(RUSAGE_CHILDREN) - childrenBefore;
  }
  state.counters["cpu_ms_self"] =
      benchmark::Counter(self * 1000.0, benchmark::Counter::kAvgIterations);
  state.counters["cpu_ms_children"] =
      benchmark::Counter(children * 1000.0, benchmark::Counter::kAvgIterations);
  state.counters["cpu_ms_total"] =
      benchmark::Counter((self + children) * 1000.0, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SamplingPassOnThisMachine)->Unit(benchmark::kMillisecond)->Iterations(20);

// A pass as busy as the snapshot gets: 120 kept processes out of 400 rows,
// 14 app groups, a full history.
SystemMonitor::SampledPass busyPass() {
  SystemMonitor::SampledPass pass;
  for (int i = 0; i < 400; ++i)
    pass.rows.append(ProcessSample(1000 + i, (i % 97) / 3.0, 0.4, 40.0 + i % 300,
                                   QStringLiteral("/opt/apps/app-%1/bin/helper").arg(i % 30),
                                   QString()));
  for (int i = 0; i < 14; ++i)
    pass.impacts.append(
        AppImpact(QStringLiteral("app-%1").arg(i), 8, 30.0 - i, 900.0 - i * 10, 1000 + i, 0));
  pass.snapshot = SystemSnapshot(MemorySnapshot(16, 11, 5, 2, 1, 70), DiskSnapshot(500, 120), 42.0,
                                 pass.rows.mid(0, 120), pass.impacts,
                                 QStringLiteral("System-wide memory free percentage: 30%"), 0);
  pass.devices.append(TailDevice("nodekey:aa", "studio", "studio", true, {"100.64.0.1"}, "macOS",
                                 true, true, "", ""));
  pass.healthIssues.append(
      QStringLiteral("Tailscale CLI was not found at /usr/local/bin/tailscale."));
  pass.baseRecommendations.append(Recommendation(QStringLiteral("This Mac looks healthy"),
                                                 QString(), Recommendation::Severity::info,
                                                 std::nullopt));
  return pass;
}

// Applies one pass per iteration to a store whose history is already full,
// so each one trims, saves 180 points and rebuilds the cards.
void applyBusyPasses(benchmark::State &state, SystemMonitor &monitor) {
  SystemMonitor::SampledPass pass = busyPass();
  std::uint64_t number = 0;
  for (int i = 0; i < SystemMonitor::historyCapacity; ++i) {
    pass.number = ++number;
    monitor.applySample(pass);
  }
  for (auto _ : state) {
    pass.number = ++number;
    pass.snapshot.sampledAt += 4;
    monitor.applySample(pass);
  }
}

void BM_ApplySampleSavedToFile(benchmark::State &state) {
  QTemporaryDir config;
  SystemMonitor monitor(hostServices(config));
  applyBusyPasses(state, monitor);
}
BENCHMARK(BM_ApplySampleSavedToFile)->Unit(benchmark::kMicrosecond);

void BM_ApplySampleInMemory(benchmark::State &state) {
  MonitorDoubles doubles;
  SystemMonitor monitor(doubles.services());
  applyBusyPasses(state, monitor);
}
BENCHMARK(BM_ApplySampleInMemory)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
