// Costs of the sampling loop: one whole pass against this machine, counted in
// CPU time of the program and of the commands it starts, and the apply step
// the main thread runs after every pass. The whole-pass figures are taken
// with the process list read from ps and from /proc, with the machine topped
// up to 500 and to 2,000 processes, next to the /proc process list alone and
// what top spends on one refresh of the same machine.

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "platform/memory_secret_store.h"
#include "platform/process_list_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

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

int processCount() {
  int count = 0;
  for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool numeric = false;
    name.toInt(&numeric);
    count += numeric ? 1 : 0;
  }
  return count;
}

// Idle children that bring the machine up to a number of processes; all
// stopped when the benchmarks end.
class Population {
public:
  ~Population() {
    for (const pid_t pid : children_)
      ::kill(pid, SIGKILL);
    for (const pid_t pid : children_)
      ::waitpid(pid, nullptr, 0);
  }
  void growTo(int target) {
    char path[] = "/bin/sleep";
    char seconds[] = "3600";
    char *argv[] = {path, seconds, nullptr};
    for (int missing = target - processCount(); missing > 0; --missing) {
      pid_t pid = 0;
      if (::posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0) break;
      children_.push_back(pid);
    }
  }

private:
  std::vector<pid_t> children_;
};

Population &population() {
  static Population children;
  return children;
}

enum ListSource { psCommand = 0, procFiles = 1 };

// Arguments: the process-list source, then the number of processes the
// machine is brought up to (0: as it is).
void BM_SamplingPassOnThisMachine(benchmark::State &state) {
  if (state.range(1) > 0) population().growTo(int(state.range(1)));
  QTemporaryDir config;
  MonitorServices services = hostServices(config);
  if (state.range(0) == psCommand)
    services.processList = std::make_shared<CommandProcessListSource>();
  else
    services.processList = std::make_shared<ProcProcessListSource>();
  SystemMonitor monitor(std::move(services));
  // The first pass meets every process for the first time; passes after it
  // are the steady state.
  benchmark::DoNotOptimize(monitor.samplePass({}));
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
  state.counters["processes"] = processCount();
}

// The /proc process list alone, in steady state: every pass after the first
// meets processes it has read before. Argument: the number of processes the
// machine is brought up to (0: as it is).
void BM_ProcessListReadOnThisMachine(benchmark::State &state) {
  if (state.range(0) > 0) population().growTo(int(state.range(0)));
  ProcProcessListSource source;
  benchmark::DoNotOptimize(source.readProcessList({}));
  double self = 0;
  for (auto _ : state) {
    const double before = cpuSeconds(RUSAGE_SELF);
    benchmark::DoNotOptimize(source.readProcessList({}));
    self += cpuSeconds(RUSAGE_SELF) - before;
  }
  state.counters["cpu_ms_self"] =
      benchmark::Counter(self * 1000.0, benchmark::Counter::kAvgIterations);
  state.counters["processes"] = processCount();
}

// CPU of one "top -b -d 4 -n COUNT" run, in seconds.
double topRunSeconds(int refreshes) {
  char path[] = "/usr/bin/top";
  char batch[] = "-b";
  char delayFlag[] = "-d";
  char delay[] = "4";
  char countFlag[] = "-n";
  std::string count = std::to_string(refreshes);
  char *argv[] = {path, batch, delayFlag, delay, countFlag, count.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const double before = cpuSeconds(RUSAGE_CHILDREN);
  pid_t pid = 0;
  const bool started = ::posix_spawn(&pid, path, &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (started) ::waitpid(pid, nullptr, 0);
  return cpuSeconds(RUSAGE_CHILDREN) - before;
}

// What a terminal process viewer spends on one refresh of the same machine:
// a run of three refreshes less a run of one, halved, so its start-up is
// left out.
void BM_TopRefreshOnThisMachine(benchmark::State &state) {
  if (state.range(0) > 0) population().growTo(int(state.range(0)));
  double one = 0;
  double three = 0;
  for (auto _ : state) {
    one += topRunSeconds(1);
    three += topRunSeconds(3);
  }
  state.counters["cpu_ms_per_refresh"] =
      benchmark::Counter((three - one) / 2.0 * 1000.0, benchmark::Counter::kAvgIterations);
  state.counters["cpu_ms_single_run"] =
      benchmark::Counter(one * 1000.0, benchmark::Counter::kAvgIterations);
  state.counters["processes"] = processCount();
}

// Registered in this order so each population is measured whole before the
// machine is grown to the next.
void registerWholePassBenchmarks() {
  for (const int processes : {0, 500, 2000}) {
    for (const int source : {psCommand, procFiles})
      benchmark::RegisterBenchmark("BM_SamplingPassOnThisMachine", BM_SamplingPassOnThisMachine)
          ->Args({source, processes})
          ->Unit(benchmark::kMillisecond)
          ->Iterations(20);
    benchmark::RegisterBenchmark("BM_ProcessListReadOnThisMachine", BM_ProcessListReadOnThisMachine)
        ->Arg(processes)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(50);
    if (processes > 0)
      benchmark::RegisterBenchmark("BM_TopRefreshOnThisMachine", BM_TopRefreshOnThisMachine)
          ->Arg(processes)
          ->Unit(benchmark::kMillisecond)
          ->Iterations(3);
  }
}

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
  registerWholePassBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
