#include "sampling/process_classification.h"
#include "sampling/sort_orders.h"
#include "sampling/stable_merge_sort.h"

#include <QStringList>
#include <benchmark/benchmark.h>
#include <random>

namespace {

// A process list shaped like a busy desktop: many browser and editor helpers,
// a crowd of system daemons under protected folders and a long tail of
// one-off tools, with CPU figures that often fall within the load band.
QList<ProcessSample> busyDesktop(int count, bool everyCommandDistinct) {
  const QStringList commands{
      "/Applications/Google Chrome.app/Contents/Frameworks/Google Chrome Framework.framework/"
      "Helpers/Google Chrome Helper (Renderer).app/Contents/MacOS/Google Chrome Helper (Renderer)",
      "/Applications/Safari.app/Contents/MacOS/Safari",
      "/System/Library/Frameworks/WebKit.framework/Versions/A/XPCServices/"
      "com.apple.WebKit.WebContent.xpc/Contents/MacOS/com.apple.WebKit.WebContent",
      "/usr/libexec/trustd",
      "/usr/sbin/cfprefsd",
      "/Applications/Visual Studio Code.app/Contents/Frameworks/Code Helper (Renderer).app/"
      "Contents/MacOS/Code Helper (Renderer)",
      "/usr/local/bin/node",
      "/opt/homebrew/bin/python3.12",
      "/Applications/Docker.app/Contents/MacOS/com.docker.backend",
      "/Applications/Xcode.app/Contents/MacOS/Xcode",
      "/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder",
      "/Applications/Slack.app/Contents/Frameworks/Slack Helper.app/Contents/MacOS/Slack Helper",
  };
  std::mt19937 random(2024);
  QList<ProcessSample> processes;
  processes.reserve(count);
  for (int i = 0; i < count; ++i) {
    QString command = commands[static_cast<qsizetype>(random() % commands.size())];
    if (everyCommandDistinct)
      command += QStringLiteral(" %1").arg(i);
    else if (i % 5 == 0)
      command = QStringLiteral("/usr/local/bin/tool-%1").arg(i);
    const double cpu = (random() % 400) * 0.05;
    const double rss = (random() % 80000) * 0.05;
    processes.append(ProcessSample(1000 + i, cpu, rss / 160.0, rss, command, command));
  }
  return processes;
}

// range(1): 0 for a realistic mix of repeated helpers, 1 for the worst case
// of every command distinct.
void classifyAndGroup(benchmark::State &state) {
  const QList<ProcessSample> processes =
      busyDesktop(static_cast<int>(state.range(0)), state.range(1) != 0);
  const NeverQuitNames neverQuit(QStringList{"Slack Helper", "Docker", "Xcode"});
  const ProcessIdentity identity{1};
  for (auto _ : state) {
    QList<AppImpact> impacts = makeAppImpacts(processes, neverQuit, identity);
    benchmark::DoNotOptimize(impacts);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(classifyAndGroup)->Args({2000, 0})->Args({2000, 1})->Unit(benchmark::kMicrosecond);

// The rest of the pass's ranking: all processes in load order, then the
// groups in app load order.
void rankProcessesAndGroups(benchmark::State &state) {
  const QList<ProcessSample> processes = busyDesktop(static_cast<int>(state.range(0)), false);
  const QList<AppImpact> impacts = makeAppImpacts(processes, NeverQuitNames(), ProcessIdentity{1});
  for (auto _ : state) {
    QList<ProcessSample> ranked = stableMergeSorted(processes, ProcessLoadOrder{});
    QList<AppImpact> groups = stableMergeSorted(impacts, AppImpactLoadOrder{});
    benchmark::DoNotOptimize(ranked);
    benchmark::DoNotOptimize(groups);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(rankProcessesAndGroups)->Arg(2000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
