// Start-up: from starting the built program to its first painted dashboard
// window, offscreen, with fresh settings each run. The iteration time is
// measured from outside (spawn to the reported line, so loading and dynamic
// linking count); "in_app_ms" is the program's own figure from main().
//
// The side-by-side case alternates the program with a bare Qt Widgets window
// of the same make-up (bare_qt_window, built beside this benchmark), so both
// meet the same machine load, and reports the medians of both and their
// ratio. Set TARNWICK_BASELINE_BINARY to an earlier build's program to time
// it in the same rotation.
//
// The second case puts a Secret Service that never answers (a hung keyring)
// on a session bus of its own, which it starts: the first window must come up
// just as fast, and the program must still end cleanly. On the shared session
// bus the real keyring, which the program's earlier starts had the bus start,
// would already hold the name.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "median.h"

extern char **environ;

namespace {

namespace fs = std::filesystem;

// The program sits one folder above the benchmarks in the build tree, unless
// TARNWICK_BINARY names another.
fs::path programPath() {
  if (const char *chosen = std::getenv("TARNWICK_BINARY")) return chosen;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tarnwick";
}

// The floor the side-by-side case compares with, beside this benchmark unless
// TARNWICK_BARE_WINDOW_BINARY names another.
fs::path bareWindowPath() {
  if (const char *chosen = std::getenv("TARNWICK_BARE_WINDOW_BINARY")) return chosen;
  return fs::read_symlink("/proc/self/exe").parent_path() / "bare_qt_window";
}

struct Run {
  bool ok = false;
  double seconds = 0;
  double inAppMilliseconds = 0;
  std::string failure;
};

// This process's environment with `chosen` ("NAME=value") in place of the
// variables of the same names.
std::vector<std::string> environmentWith(const std::vector<std::string> &chosen) {
  std::vector<std::string> variables = chosen;
  for (char **entry = environ; *entry; ++entry) {
    const std::string text(*entry);
    const bool replaced = std::any_of(chosen.begin(), chosen.end(), [&](const std::string &c) {
      return text.starts_with(c.substr(0, c.find('=') + 1));
    });
    if (!replaced) variables.push_back(text);
  }
  return variables;
}

std::vector<char *> pointersTo(std::vector<std::string> &variables) {
  std::vector<char *> envp;
  for (std::string &text : variables)
    envp.push_back(text.data());
  envp.push_back(nullptr);
  return envp;
}

// `busAddress`, when given, is the session bus the program talks to.
Run startOnce(const fs::path &program, const std::string &busAddress = {}) {
  Run run;
  char pattern[] = "/tmp/tarnwick-first-paint-XXXXXX";
  const char *config = ::mkdtemp(pattern);
  if (!config) return {false, 0, 0, "no temporary folder"};

  std::vector<std::string> chosen{"QT_QPA_PLATFORM=offscreen", "TARNWICK_REPORT_FIRST_PAINT=1",
                                  std::string("XDG_CONFIG_HOME=") + config};
  if (!busAddress.empty()) chosen.push_back("DBUS_SESSION_BUS_ADDRESS=" + busAddress);
  std::vector<std::string> variables = environmentWith(chosen);
  std::vector<char *> envp = pointersTo(variables);

  int out[2];
  if (::pipe(out) != 0) return {false, 0, 0, "no pipe"};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string path = program.string();
  char *argv[] = {path.data(), nullptr};

  const auto started = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return {false, 0, 0, "cannot start " + path};
  }

  std::string output;
  const std::string marker = "first-paint-ms ";
  char buffer[256];
  for (;;) {
    const std::size_t at = output.find(marker);
    if (at != std::string::npos && output.find('\n', at) != std::string::npos) {
      run.seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      run.inAppMilliseconds = std::strtod(output.c_str() + at + marker.size(), nullptr);
      run.ok = true;
      break;
    }
    const ssize_t got = ::read(out[0], buffer, sizeof buffer);
    if (got <= 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!run.ok)
    run.failure = "the program ended without reporting a first paint";
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.ok = false;
    run.failure = "the program did not exit cleanly after the first paint";
  }
  fs::remove_all(config);
  return run;
}

void BM_FirstPaint(benchmark::State &state) {
  const fs::path program = programPath();
  if (!fs::exists(program)) {
    state.SkipWithError("build the tarnwick target first, or set TARNWICK_BINARY");
    return;
  }
  double inApp = 0;
  for (auto _ : state) {
    const Run run = startOnce(program);
    if (!run.ok) {
      state.SkipWithError(run.failure.c_str());
      return;
    }
    state.SetIterationTime(run.seconds);
    inApp += run.inAppMilliseconds;
  }
  state.counters["in_app_ms"] = benchmark::Counter(inApp, benchmark::Counter::kAvgIterations);
}

// The program and the bare window (and an earlier build, when named) started
// in turn, one of each per iteration. Counters: the medians of each one's
// in-app figure and spawn-to-paint time, in milliseconds, and the program's
// over the bare window's.
void BM_FirstPaintBesideBareWindow(benchmark::State &state) {
  const fs::path program = programPath();
  const fs::path bare = bareWindowPath();
  const char *baselineName = std::getenv("TARNWICK_BASELINE_BINARY");
  const fs::path baseline = baselineName ? fs::path(baselineName) : fs::path();
  if (!fs::exists(program) || !fs::exists(bare) || (baselineName && !fs::exists(baseline))) {
    state.SkipWithError("build the tarnwick and bare_qt_window targets first");
    return;
  }
  struct Series {
    std::vector<double> inApp;
    std::vector<double> spawned;
  } tarnwick, floor, earlier;
  const auto once = [&state](const fs::path &path, Series &series) {
    const Run run = startOnce(path);
    if (!run.ok) {
      state.SkipWithError((path.filename().string() + ": " + run.failure).c_str());
      return false;
    }
    series.inApp.push_back(run.inAppMilliseconds);
    series.spawned.push_back(run.seconds * 1000);
    return true;
  };
  for (auto _ : state) {
    if (!once(program, tarnwick) || !once(bare, floor)) return;
    if (baselineName && !once(baseline, earlier)) return;
    state.SetIterationTime(tarnwick.spawned.back() / 1000);
  }
  state.counters["in_app_ms"] = median(tarnwick.inApp);
  state.counters["spawn_ms"] = median(tarnwick.spawned);
  state.counters["bare_in_app_ms"] = median(floor.inApp);
  state.counters["bare_spawn_ms"] = median(floor.spawned);
  state.counters["in_app_ratio"] = median(tarnwick.inApp) / std::max(1.0, median(floor.inApp));
  state.counters["spawn_ratio"] = median(tarnwick.spawned) / std::max(1.0, median(floor.spawned));
  if (baselineName) {
    state.counters["earlier_in_app_ms"] = median(earlier.inApp);
    state.counters["earlier_spawn_ms"] = median(earlier.spawned);
  }
}
BENCHMARK(BM_FirstPaintBesideBareWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

constexpr const char *kSilentServiceFlag = "--silent-secret-service";

// Takes every call on the Secret Service's paths and never replies.
class SilentObject final : public QDBusVirtualObject {
public:
  QString introspect(const QString &) const override { return {}; }
  bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
};

int runSilentSecretService(int argc, char **argv) {
  QCoreApplication application(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  SilentObject object;
  if (!bus.registerVirtualObject(QStringLiteral("/"), &object, QDBusConnection::SubPath) ||
      !bus.registerService(QStringLiteral("org.freedesktop.secrets")))
    return 2;
  std::printf("ready\n");
  std::fflush(stdout);
  return QCoreApplication::exec();
}

// A session bus of its own: a dbus-daemon with the session configuration,
// ended with the object. Its address is empty when it did not come up.
class PrivateSessionBus {
public:
  PrivateSessionBus() {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string daemon = "dbus-daemon", session = "--session", nofork = "--nofork",
                print = "--print-address=1";
    char *argv[] = {daemon.data(), session.data(), nofork.data(), print.data(), nullptr};
    if (::posix_spawnp(&pid_, daemon.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string said;
    char chunk[128];
    ssize_t got = 0;
    while (pid_ > 0 && said.find('\n') == std::string::npos &&
           (got = ::read(out[0], chunk, sizeof chunk)) != 0) {
      if (got > 0)
        said.append(chunk, static_cast<std::size_t>(got));
      else if (errno != EINTR)
        break;
    }
    ::close(out[0]);
    if (const std::size_t end = said.find('\n'); end != std::string::npos && end > 0)
      address_ = said.substr(0, end);
  }
  ~PrivateSessionBus() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  PrivateSessionBus(const PrivateSessionBus &) = delete;
  PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

  const std::string &address() const { return address_; }

private:
  pid_t pid_ = 0;
  std::string address_;
};

void BM_FirstPaintWithSilentKeyring(benchmark::State &state) {
  const fs::path program = programPath();
  if (!fs::exists(program)) {
    state.SkipWithError("build the tarnwick target first, or set TARNWICK_BINARY");
    return;
  }
  // The silent stand-in must be the first to take the Secret Service's name,
  // so the case has a bus no earlier start put a keyring on.
  const PrivateSessionBus bus;
  if (bus.address().empty()) return state.SkipWithError("dbus-daemon did not start a session bus");
  std::vector<std::string> variables =
      environmentWith({"DBUS_SESSION_BUS_ADDRESS=" + bus.address()});
  std::vector<char *> envp = pointersTo(variables);
  int out[2];
  if (::pipe(out) != 0) return state.SkipWithError("no pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string self = fs::read_symlink("/proc/self/exe").string();
  std::string flag = kSilentServiceFlag;
  char *argv[] = {self.data(), flag.data(), nullptr};
  pid_t service = 0;
  const int spawned = ::posix_spawn(&service, self.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // Whatever the stand-in prints before its line counts for nothing.
  std::string said;
  char chunk[64];
  ssize_t got = 0;
  while (spawned == 0 && said.find("ready\n") == std::string::npos &&
         (got = ::read(out[0], chunk, sizeof chunk)) != 0) {
    if (got > 0)
      said.append(chunk, static_cast<std::size_t>(got));
    else if (errno != EINTR)
      break;
  }
  const bool up = said.find("ready\n") != std::string::npos;
  ::close(out[0]);
  if (!up) {
    if (spawned == 0) ::kill(service, SIGTERM), ::waitpid(service, nullptr, 0);
    return state.SkipWithError("the silent Secret Service did not come up");
  }

  double inApp = 0;
  for (auto _ : state) {
    const Run run = startOnce(program, bus.address());
    if (!run.ok) {
      state.SkipWithError(run.failure.c_str());
      break;
    }
    state.SetIterationTime(run.seconds);
    inApp += run.inAppMilliseconds;
  }
  state.counters["in_app_ms"] = benchmark::Counter(inApp, benchmark::Counter::kAvgIterations);
  ::kill(service, SIGTERM);
  ::waitpid(service, nullptr, 0);
}
BENCHMARK(BM_FirstPaintWithSilentKeyring)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_FirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], kSilentServiceFlag) == 0)
    return runSilentSecretService(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
