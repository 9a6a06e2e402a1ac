// What a turning busy indicator costs for as long as it turns: the Overview
// of a machine with no app group large enough for Top App Memory's rows,
// whose indicator then turns all day, against a bare Qt window turning the
// same indicator. Both run at once as child processes on the X server of
// this run (run it under xvfb-run), so both meet the same machine load; the
// CPU time of each (every thread's, from the scheduler's own accounting) is
// taken over the same seconds, 60 unless TARNWICK_BUSY_SECONDS says
// otherwise. Counters: each one's CPU in milliseconds a second and the
// window's over the bare window's.
//
// The window's store samples once, from doubles, and then no more: what is
// measured is the indicator in the shown window, not the sampling.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "ui/kit/busy_indicator.h"
#include "ui/kit/recording_update_check.h"
#include "ui/shell/main_window.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

constexpr const char *kWindowFlag = "--turn-in-window";
constexpr const char *kBareFlag = "--turn-in-bare-window";

// Says "turning" on its output once `busy` has taken a step in a shown
// window, or "no indicator" and ends when none turns within ten seconds.
void reportWhenTurning(const QWidget *window, const BusyIndicator *busy) {
  auto *watch = new QTimer;
  auto waited = std::make_shared<int>(0);
  const int first = busy ? busy->step() : 0;
  QObject::connect(watch, &QTimer::timeout, [=] {
    if (busy && busy->isTurning() && window->isVisible() && busy->step() != first) {
      std::printf("turning\n");
      std::fflush(stdout);
      watch->deleteLater();
    } else if (++*waited > 100) {
      std::printf("no indicator\n");
      std::fflush(stdout);
      QCoreApplication::exit(2);
    }
  });
  watch->start(100);
}

SystemSnapshot bareMachine() {
  SystemSnapshot s;
  s.cpuPercent = 3;
  s.memory = MemorySnapshot(16, 2.1, 12, 1, 0.2, 12);
  s.disk = DiskSnapshot(500, 320);
  s.pressureText = QStringLiteral("The system has 12.0 GB of memory available.");
  s.sampledAt = 800000000.0;
  return s;
}

int turnInWindow(int argc, char **argv) {
  QApplication app(argc, argv);
  MonitorDoubles doubles;
  doubles.arguments << QStringLiteral("--ui-testing");
  RecordingUpdateCheck updates;
  SystemMonitor monitor(doubles.services());
  MainWindow window(monitor, updates);
  window.resize(1240, 820);
  window.show();
  monitor.start();
  monitor.stop();
  monitor.waitForBackgroundWork();
  QApplication::processEvents();
  monitor.assignSnapshot(bareMachine());
  monitor.assignSelectedRoute(AppRoute::overview);
  reportWhenTurning(
      &window, window.findChild<BusyIndicator *>(QStringLiteral("overview.topAppMemory.busy")));
  return QApplication::exec();
}

int turnInBareWindow(int argc, char **argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("Bare window"));
  auto *column = new QVBoxLayout(&window);
  auto *busy = new BusyIndicator(24, &window);
  column->addWidget(busy, 0, Qt::AlignCenter);
  window.resize(1240, 820);
  window.show();
  reportWhenTurning(&window, busy);
  return QApplication::exec();
}

// A child started from this program with `flag`, drawing on this run's X
// server; ended with the object.
class Child {
public:
  explicit Child(const char *flag) {
    int out[2];
    if (::pipe(out) != 0) return;
    std::vector<std::string> variables{"QT_QPA_PLATFORM=xcb"};
    for (char **entry = environ; *entry; ++entry)
      if (std::strncmp(*entry, "QT_QPA_PLATFORM=", 16) != 0) variables.emplace_back(*entry);
    std::vector<char *> envp;
    for (std::string &text : variables)
      envp.push_back(text.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string chosen = flag;
    char *argv[] = {self.data(), chosen.data(), nullptr};
    if (::posix_spawn(&pid_, self.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    output_ = out[0];
  }
  ~Child() {
    if (output_ >= 0) ::close(output_);
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;

  // Its first line: "turning" once its indicator turns.
  std::string firstLine() {
    std::string said;
    char chunk[64];
    ssize_t got = 0;
    while (pid_ > 0 && said.find('\n') == std::string::npos &&
           (got = ::read(output_, chunk, sizeof chunk)) != 0) {
      if (got > 0)
        said.append(chunk, static_cast<std::size_t>(got));
      else if (errno != EINTR)
        break;
    }
    return said.substr(0, said.find('\n'));
  }
  // Each of its threads' run time so far, in nanoseconds.
  std::map<std::string, double> threadNanoseconds() const {
    std::map<std::string, double> times;
    std::error_code error;
    for (const auto &task :
         fs::directory_iterator("/proc/" + std::to_string(pid_) + "/task", error)) {
      std::ifstream stat(task.path() / "schedstat");
      double ns = 0;
      if (stat >> ns) times[task.path().filename().string()] = ns;
    }
    return times;
  }

private:
  pid_t pid_ = 0;
  int output_ = -1;
};

// The run time of the threads alive at `end` since `start`, in seconds; a
// thread started meanwhile counts from zero.
double secondsBetween(const std::map<std::string, double> &start,
                      const std::map<std::string, double> &end) {
  double total = 0;
  for (const auto &[thread, ns] : end) {
    const auto before = start.find(thread);
    total += ns - (before == start.end() ? 0 : before->second);
  }
  return total / 1e9;
}

void BusyIndicatorBesideBareWindow(benchmark::State &state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("needs an X server: run it under xvfb-run");
    return;
  }
  const char *chosen = std::getenv("TARNWICK_BUSY_SECONDS");
  const double seconds = chosen ? std::max(1.0, std::atof(chosen)) : 60.0;
  double windowMsPerSecond = 0;
  double bareMsPerSecond = 0;
  for (auto _ : state) {
    Child window(kWindowFlag);
    Child bare(kBareFlag);
    for (Child *child : {&window, &bare}) {
      const std::string said = child->firstLine();
      if (said != "turning") {
        state.SkipWithError(("a child did not turn its indicator: " + said).c_str());
        return;
      }
    }
    // Past whatever the first paints left behind.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto windowStart = window.threadNanoseconds();
    const auto bareStart = bare.threadNanoseconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double windowSeconds = secondsBetween(windowStart, window.threadNanoseconds());
    const double bareSeconds = secondsBetween(bareStart, bare.threadNanoseconds());
    windowMsPerSecond = windowSeconds * 1000 / seconds;
    bareMsPerSecond = bareSeconds * 1000 / seconds;
    state.SetIterationTime(windowSeconds);
  }
  state.counters["window_ms_per_s"] = windowMsPerSecond;
  state.counters["bare_ms_per_s"] = bareMsPerSecond;
  state.counters["ratio"] = windowMsPerSecond / std::max(1e-6, bareMsPerSecond);
}
BENCHMARK(BusyIndicatorBesideBareWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], kWindowFlag) == 0) return turnInWindow(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], kBareFlag) == 0) return turnInBareWindow(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
