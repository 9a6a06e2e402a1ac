#pragma once

#include "platform/process_launcher.h"

#include <QList>
#include <QMutex>
#include <optional>

// The test double: answers from scripted results keyed by executable and exact
// arguments, and records every call. A call nothing was scripted for is "not
// launched", like a missing executable. Safe to use from several threads.
class ScriptedProcessLauncher final : public ProcessLauncher {
public:
  struct Call {
    QString executable;
    QStringList arguments;
    double deadlineSeconds = 0.0;
  };

  // Queues a result; successive runs take successive results and the last one
  // repeats, so a changing output can be scripted as a sequence.
  void script(const QString &executable, const QStringList &arguments, const LaunchResult &result);
  void scriptOutput(const QString &executable, const QStringList &arguments,
                    const QByteArray &standardOutput, int exitCode = 0);
  void scriptNotLaunched(const QString &executable, const QStringList &arguments);
  void scriptTimedOut(const QString &executable, const QStringList &arguments,
                      const QByteArray &partialOutput);
  // Answers every run of the executable whose exact arguments were not scripted.
  void scriptForAnyArguments(const QString &executable, const LaunchResult &result);

  LaunchResult run(const QString &executable, const QStringList &arguments,
                   double deadlineSeconds) override;

  QList<Call> calls() const;
  void clearCalls();

private:
  struct Entry {
    QString executable;
    std::optional<QStringList> arguments; // absent: any arguments
    QList<LaunchResult> results;
  };
  Entry &entryFor(const QString &executable, const std::optional<QStringList> &arguments);

  mutable QMutex mutex_;
  QList<Entry> entries_;
  QList<Call> calls_;
};
