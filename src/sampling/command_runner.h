#pragma once

#include "platform/process_launcher.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

// The metrics readers run their commands with this deadline.
inline constexpr double kMetricsCommandDeadlineSeconds = 2.0;

// What one run of an allowlisted executable gave back.
struct CommandOutcome {
  // The output; empty unless it was read whole as UTF-8.
  QString text;
  bool refused = false;  // not on the allowlist: nothing was started
  bool launched = false; // false also when refused
  bool timedOut = false;
  // Past the launcher's cap: the child was stopped and its cut output dropped.
  bool overflowed = false;
  // The output was not valid UTF-8, so it was dropped.
  bool notUtf8 = false;
  int exitCode = -1; // -1 unless the child exited normally
};

// The run of runAllowlistedCommand below, with everything it learnt.
CommandOutcome runAllowlistedCommandOutcome(ProcessLauncher &launcher, const QString &path,
                                            const QStringList &arguments, double timeoutSeconds,
                                            bool mergeErrors = false);

// Runs an allowlisted executable and gives its standard output as text.
// Refused paths start nothing and give the empty text with *refused set; the
// caller decides whether to report the refusal. Output that is not valid UTF-8,
// and a child that could not be started, give the empty text. The exit status
// is not consulted, and a run stopped at its deadline gives what it wrote so
// far. A child whose output passed the launcher's cap was stopped: its cut
// output is no answer, so that run gives the empty text with *overflowed set.
// With `mergeErrors`, standard error is part of the text, in the order written.
// Blocks the calling thread; safe from any thread.
QString runAllowlistedCommand(ProcessLauncher &launcher, const QString &path,
                              const QStringList &arguments, double timeoutSeconds,
                              bool *refused = nullptr, bool *overflowed = nullptr,
                              bool mergeErrors = false);

// Which commands are in a streak of runs whose output went past the cap, so
// that the overflow is told once when it starts, not on every pass. A path is
// in a streak while any of its commands (path and arguments) is. Any thread.
class OverflowStreaks {
public:
  // Notes one run; true when it starts a streak for its path.
  bool startsStreak(const QString &path, const QStringList &arguments, bool overflowed);

private:
  QMutex mutex_;
  QHash<QString, QSet<QStringList>> overflowing_;
};
