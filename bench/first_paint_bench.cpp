// Start-up: from starting the built program to its first painted dashboard
// window, offscreen, with fresh settings each run. The iteration time is
// measured from outside (spawn to the reported line, so loading and dynamic
// linking count); "in_app_ms" is the program's own figure from main().
//
// The second case puts a Secret Service on the session bus that never answers
// (a hung keyring): the first window must come up just as fast, and the
// program must still end cleanly. Run it under `dbus-run-session`, where no
// real keyring owns the name.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusVirtualObject>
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

extern char **environ;

namespace {

namespace fs = std::filesystem;

// The program sits one folder above the benchmarks in the build tree, unless
// TARNWICK_BINARY names another.
fs::path programPath() {
  if (const char *chosen = std::getenv("TARNWICK_BINARY")) return chosen;
  return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "tarnwick";
}

struct Run {
  bool ok = false;
  double seconds = 0;
  double inAppMilliseconds = 0;
  std::string failure;
};

Run startOnce(const fs::path &program) {
  Run run;
  char pattern[] = "/tmp/tarnwick-first-paint-XXXXXX";
  const char *config = ::mkdtemp(pattern);
  if (!config) return {false, 0, 0, "no temporary folder"};

  std::vector<std::string> variables{"QT_QPA_PLATFORM=offscreen", "TARNWICK_REPORT_FIRST_PAINT=1",
                                     std::string("XDG_CONFIG_HOME=") + config};
  for (char **entry = environ; *entry; ++entry) {
    const std::string text(*entry);
    if (text.starts_with("QT_QPA_PLATFORM=") || text.starts_with("XDG_CONFIG_HOME=")) continue;
    variables.push_back(text);
  }
  std::vector<char *> envp;
  for (std::string &text : variables)
    envp.push_back(text.data());
  envp.push_back(nullptr);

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

void BM_FirstPaintWithSilentKeyring(benchmark::State &state) {
  const fs::path program = programPath();
  if (!fs::exists(program) || !std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
    state.SkipWithError("needs the tarnwick target and a private session bus (dbus-run-session)");
    return;
  }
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
  const int spawned = ::posix_spawn(&service, self.c_str(), &actions, nullptr, argv, environ);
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
    const Run run = startOnce(program);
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
// After the silent case: a first start may have the bus start the real
// keyring, which then owns the name for good.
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
