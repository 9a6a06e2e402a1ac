#pragma once

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"
#include "support/store_steps.h"

#include <QCoreApplication>
#include <QStringList>
#include <memory>

// A store on test doubles whose background work can be run to its end.
struct ActionStore {
  MonitorDoubles doubles;
  std::unique_ptr<SystemMonitor> monitor;

  // `launcher` replaces the scripted launcher, for tests on real processes.
  SystemMonitor &make(std::shared_ptr<ProcessLauncher> launcher = nullptr,
                      std::shared_ptr<SystemActions> actions = nullptr) {
    MonitorServices services = doubles.services();
    if (launcher) services.launcher = std::move(launcher);
    if (actions) services.systemActions = std::move(actions);
    monitor = std::make_unique<SystemMonitor>(std::move(services));
    return *monitor;
  }

  // Runs what the executors handed to the worker pool, applies their results,
  // and then the sampling pass they start.
  void settle() { settleStore(*monitor); }

  // Details of the "Action" events, oldest first.
  QStringList actions() const { return eventDetails(*monitor, QStringLiteral("Action")); }

  // Whether a sampling pass read the recorded process list.
  bool sampled() const { return doubles.processRows->readCount() > 0; }

  // Executables the scripted launcher was asked to start, in order.
  QStringList launched() const {
    QStringList paths;
    for (const ScriptedProcessLauncher::Call &call : doubles.launcher->calls())
      paths.append(call.executable);
    return paths;
  }

  QList<QStringList> killArguments() const {
    QList<QStringList> list;
    for (const ScriptedProcessLauncher::Call &call : doubles.launcher->calls()) {
      if (call.executable == u"/bin/kill") list.append(call.arguments);
    }
    return list;
  }
};

inline ProcessSample processRow(std::int64_t pid, const QString &command, double cpu = 0,
                                double rssMB = 0) {
  return ProcessSample(pid, cpu, 0, rssMB, command, QString());
}

inline LaunchResult exited(int code) {
  LaunchResult result;
  result.launched = true;
  result.exitCode = code;
  return result;
}
