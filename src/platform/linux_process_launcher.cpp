#include "platform/linux_process_launcher.h"

#include "platform/executable_locations.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using SteadyClock = std::chrono::steady_clock;

// Without a pidfd (old kernels) the child is looked at on this tick.
constexpr std::chrono::milliseconds kExitPollTick{20};

// Keeps a descriptor closed on every path out of run().
class Descriptor {
public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

private:
  int fd_ = -1;
};

// A pipe whose ends stay out of every other child and never land on 0, 1 or 2
// (a parent started with a closed stdin would otherwise hand one out there and
// the child's redirections would clobber it).
bool openPipe(Descriptor &readEnd, Descriptor &writeEnd) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  for (int &fd : fds) {
    if (fd > 2) continue;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    fd = moved;
  }
  readEnd.reset(fds[0]);
  writeEnd.reset(fds[1]);
  return readEnd.valid() && writeEnd.valid();
}

SteadyClock::duration secondsDuration(double seconds) {
  // Guarded: NaN and negatives mean "now", and a huge deadline cannot overflow.
  const double bounded = std::isnan(seconds) ? 0.0 : std::clamp(seconds, 0.0, 1.0e9);
  return std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(bounded));
}

// Reads what is available without blocking, at most `maxReads` chunks so a
// flooding child cannot keep the deadline from being looked at. Keeps at most
// `cap` bytes in the sink; what comes past it is read and dropped, and
// *overflowed is set. Returns false at end of file or on an error, after which
// the descriptor is not polled again.
bool drain(int fd, QByteArray *sink, qsizetype cap = 0, bool *overflowed = nullptr,
           int maxReads = 16) {
  char buffer[65536];
  for (int reads = 0; reads < maxReads; ++reads) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
      if (!sink) continue;
      const qsizetype room = std::max<qsizetype>(0, cap - sink->size());
      const qsizetype kept = std::min<qsizetype>(room, static_cast<qsizetype>(count));
      sink->append(buffer, kept);
      if (kept < count && overflowed) *overflowed = true;
      continue;
    }
    if (count < 0 && errno == EINTR) continue;
    return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

// Whether the child has exited, without reaping it: while it is an unreaped
// zombie its process-group number cannot be reused, so signalling the group
// stays safe.
bool hasExited(pid_t pid) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return true; // already gone; nothing left to wait for
  }
  return info.si_pid == pid;
}

int reap(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child stuck in uninterruptible sleep cannot be reaped until the kernel lets
// it go; a thread of its own waits for it so no worker is held meanwhile.
void handToReaper(pid_t pid) {
  std::thread([pid] { reap(pid); }).detach();
}

struct SpawnSettings {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSettings() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSettings() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSettings(const SpawnSettings &) = delete;
  SpawnSettings &operator=(const SpawnSettings &) = delete;
};

} // namespace

LinuxProcessLauncher::LinuxProcessLauncher(ExecutableResolver resolver,
                                           double terminationGraceSeconds)
    : resolver_(std::move(resolver)), terminationGraceSeconds_(terminationGraceSeconds),
      shutdownNotice_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

LinuxProcessLauncher::~LinuxProcessLauncher() {
  if (shutdownNotice_ >= 0) ::close(shutdownNotice_);
}

void LinuxProcessLauncher::shutDown() {
  if (shutDown_.exchange(true)) return;
  // Never read back, so it stays readable for every run, present and future.
  if (shutdownNotice_ < 0) return;
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(shutdownNotice_, &one, sizeof one);
}

// The group reaches whatever the child started; a child that moved itself to
// another group is signalled directly as well.
void LinuxProcessLauncher::signalChild(qint64 processId, int signalNumber) const {
  if (signalSender_) {
    signalSender_(processId, signalNumber);
    return;
  }
  const auto pid = static_cast<pid_t>(processId);
  if (::getpgid(pid) != pid) ::kill(pid, signalNumber);
  ::kill(-pid, signalNumber);
}

LaunchResult LinuxProcessLauncher::run(const QString &executable, const QStringList &arguments,
                                       double deadlineSeconds) {
  return launch(executable, arguments, deadlineSeconds, false);
}

LaunchResult LinuxProcessLauncher::runMergingErrors(const QString &executable,
                                                    const QStringList &arguments,
                                                    double deadlineSeconds) {
  return launch(executable, arguments, deadlineSeconds, true);
}

LaunchResult LinuxProcessLauncher::launch(const QString &executable, const QStringList &arguments,
                                          double deadlineSeconds, bool mergeErrors) {
  LaunchResult result;
  if (shutDown_) return result;
  const QString file =
      resolver_ ? resolver_(executable) : ExecutableLocations::host().resolve(executable);
  if (file.isEmpty()) return result;

  // The child's view: argv[0] is the file started, then the arguments verbatim.
  std::vector<QByteArray> words;
  words.reserve(static_cast<std::size_t>(arguments.size()) + 1);
  words.push_back(QFile::encodeName(file));
  for (const QString &argument : arguments) {
    // An embedded NUL would silently cut the argument short: start nothing.
    if (argument.contains(QChar(u'\0'))) return result;
    words.push_back(argument.toUtf8());
  }
  std::vector<char *> argv;
  for (QByteArray &word : words)
    argv.push_back(word.data());
  argv.push_back(nullptr);

  Descriptor outRead, outWrite, errRead, errWrite;
  if (!openPipe(outRead, outWrite) || !openPipe(errRead, errWrite)) return result;

  SpawnSettings spawn;
  posix_spawn_file_actions_addopen(&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&spawn.actions, outWrite.get(), STDOUT_FILENO);
  // Merged, the error pipe gets no writer and closes at once.
  posix_spawn_file_actions_adddup2(&spawn.actions, mergeErrors ? outWrite.get() : errWrite.get(),
                                   STDERR_FILENO);
  // Descriptors other threads opened without O_CLOEXEC stay out of the child.
  posix_spawn_file_actions_addclosefrom_np(&spawn.actions, 3);

  // A fresh process group (so the deadline reaches what the child started),
  // default signal handling and an empty mask: a SIGTERM blocked or ignored by
  // the calling thread must not make the child immune to it.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setpgroup(&spawn.attributes, 0);
  posix_spawnattr_setsigmask(&spawn.attributes, &none);
  posix_spawnattr_setsigdefault(&spawn.attributes, &all);
  posix_spawnattr_setflags(&spawn.attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  if (::posix_spawn(&pid, argv.front(), &spawn.actions, &spawn.attributes, argv.data(), environ) !=
      0)
    return result;
  result.launched = true;
  result.processId = pid;
  outWrite.reset();
  errWrite.reset();
  ::fcntl(outRead.get(), F_SETFL, O_NONBLOCK);
  ::fcntl(errRead.get(), F_SETFL, O_NONBLOCK);

  // Readable when the child exits, so a finished command is noticed at once.
  Descriptor exitNotice(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));

  const auto deadline = SteadyClock::now() + secondsDuration(deadlineSeconds);
  auto killAt = SteadyClock::time_point::max();
  auto giveUpAt = SteadyClock::time_point::max();
  bool outOpen = true, errOpen = true, stopping = false, killed = false;
  bool watchShutdown = shutdownNotice_ >= 0;

  // SIGTERM now, SIGKILL after the grace.
  const auto beginStop = [&](SteadyClock::time_point now) {
    if (stopping) return;
    stopping = true;
    signalChild(pid, SIGTERM);
    killAt = now + secondsDuration(terminationGraceSeconds_);
  };

  while (!hasExited(pid)) {
    const auto now = SteadyClock::now();
    if (!stopping && (now >= deadline || shutDown_)) {
      result.timedOut = true;
      beginStop(now);
    }
    if (result.outputOverflowed) beginStop(now);
    if (stopping && !killed && now >= killAt) {
      // It ignored SIGTERM past the grace.
      killed = true;
      signalChild(pid, SIGKILL);
      giveUpAt = now + secondsDuration(reapWaitSeconds_);
    }
    if (killed && now >= giveUpAt) {
      // Not gone after SIGKILL: the kernel holds it. Whatever it wrote so far
      // is kept; the reaper collects it whenever it is let go.
      result.timedOut = true;
      if (outOpen)
        drain(outRead.get(), &result.standardOutput, outputCapBytes_, &result.outputOverflowed);
      handToReaper(pid);
      return result;
    }

    auto wake = killed ? giveUpAt : (stopping ? killAt : deadline);
    if (!exitNotice.valid()) wake = std::min(wake, SteadyClock::now() + kExitPollTick);
    int timeoutMs = -1;
    if (wake != SteadyClock::time_point::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - SteadyClock::now());
      timeoutMs = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
    }

    pollfd fds[4];
    nfds_t count = 0;
    if (outOpen) fds[count++] = {outRead.get(), POLLIN, 0};
    if (errOpen) fds[count++] = {errRead.get(), POLLIN, 0};
    if (exitNotice.valid()) fds[count++] = {exitNotice.get(), POLLIN, 0};
    // Once stopping, the notice has done its work; it stays readable.
    if (watchShutdown && !stopping) fds[count++] = {shutdownNotice_, POLLIN, 0};
    if (::poll(fds, count, timeoutMs) < 0 && errno != EINTR) ::usleep(20'000);
    if (stopping) watchShutdown = false;

    // Both pipes are emptied every turn: a full pipe would stall the child.
    if (outOpen)
      outOpen =
          drain(outRead.get(), &result.standardOutput, outputCapBytes_, &result.outputOverflowed);
    if (errOpen) errOpen = drain(errRead.get(), nullptr);
  }

  // What the child wrote before it exited is still in the pipe. A descendant
  // holding the pipe open is not waited for.
  if (outOpen)
    drain(outRead.get(), &result.standardOutput, outputCapBytes_, &result.outputOverflowed, 256);
  result.exitCode = reap(pid);
  return result;
}
