#pragma once

#include "platform/process_launcher.h"

#include <atomic>
#include <functional>

// The real launcher: posix_spawn by exact path with an argument list, no shell.
// Without a resolver of its own, a logical path is started from where this
// platform installs that client (ExecutableLocations::host()).
// The child gets its own process group, so the deadline stops whatever it
// started too; its standard input is /dev/null, its standard error is read and
// dropped (or joined to standard output on request), and every other descriptor
// is closed. Each call owns its pipes and child, so calls from several threads
// at once do not meet.
//
// Two bounds keep a misbehaving child from costing more than a worker for a
// while: standard output is kept up to a cap (past it the child is stopped and
// the run is marked as overflowed), and a child still not gone some time after
// SIGKILL (uninterruptible sleep) is left to a background reaper, the run
// reporting a timeout.
class LinuxProcessLauncher final : public ProcessLauncher {
public:
  static constexpr qsizetype kDefaultOutputCapBytes = qsizetype(8) << 20;
  static constexpr double kDefaultReapWaitSeconds = 2.0;

  explicit LinuxProcessLauncher(ExecutableResolver resolver = {},
                                double terminationGraceSeconds = 0.5);
  ~LinuxProcessLauncher() override;

  LaunchResult run(const QString &executable, const QStringList &arguments,
                   double deadlineSeconds) override;
  LaunchResult runMergingErrors(const QString &executable, const QStringList &arguments,
                                double deadlineSeconds) override;
  void shutDown() override;

  // Set before the first run.
  void setOutputCap(qsizetype bytes) { outputCapBytes_ = bytes; }
  void setReapWaitSeconds(double seconds) { reapWaitSeconds_ = seconds; }
  // Tests stand in for kill(2) to play a child that does not die.
  using SignalSender = std::function<void(qint64 processId, int signalNumber)>;
  void setSignalSender(SignalSender sender) { signalSender_ = std::move(sender); }

private:
  LaunchResult launch(const QString &executable, const QStringList &arguments,
                      double deadlineSeconds, bool mergeErrors);
  void signalChild(qint64 pid, int signalNumber) const;

  ExecutableResolver resolver_;
  double terminationGraceSeconds_;
  qsizetype outputCapBytes_ = kDefaultOutputCapBytes;
  double reapWaitSeconds_ = kDefaultReapWaitSeconds;
  SignalSender signalSender_;
  // Becomes readable for good at shutdown, waking every run's poll.
  int shutdownNotice_ = -1;
  std::atomic<bool> shutDown_{false};
};
