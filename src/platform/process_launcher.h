#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// What one child process gave back.
struct LaunchResult {
  bool launched = false; // false when the executable could not be started
  bool timedOut = false; // true when the deadline (or a shutdown) stopped it
  int exitCode = -1;     // exit status, or -1 when it did not exit normally
  QByteArray standardOutput;
  qint64 processId = 0; // the child's process number, 0 when none was started
  // True when the child wrote more than the launcher keeps: it was stopped
  // and what it wrote is cut short, so the run counts as a failure.
  bool outputOverflowed = false;
};

// Starts an executable by exact path with an argument list (never a shell),
// drains both of its pipes, and stops it at the deadline: SIGTERM, then SIGKILL
// after a short grace. Blocks the calling thread; safe to call from any thread.
class ProcessLauncher {
public:
  virtual ~ProcessLauncher() = default;
  virtual LaunchResult run(const QString &executable, const QStringList &arguments,
                           double deadlineSeconds) = 0;
  // The same, with the child's standard error written into its standard
  // output pipe, so both streams come back as one text in the order written
  // (for clients such as ssh that report failures on standard error). A
  // double that scripts outputs answers as run() does.
  virtual LaunchResult runMergingErrors(const QString &executable, const QStringList &arguments,
                                        double deadlineSeconds) {
    return run(executable, arguments, deadlineSeconds);
  }
  // Stops every running child as its deadline would and starts nothing more;
  // used when the program quits. Any thread.
  virtual void shutDown() {}
};

// Maps a logical executable path (the one the allowlist checks) to the file
// actually started. Production uses the identity; tests map an allowlisted path
// to a script without weakening the allowlist check, which always sees the
// logical path.
using ExecutableResolver = std::function<QString(const QString &)>;
