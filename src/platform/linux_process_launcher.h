#pragma once

#include "platform/process_launcher.h"

// The real launcher: posix_spawn by exact path with an argument list, no shell.
// The child gets its own process group, so the deadline stops whatever it
// started too; its standard input is /dev/null, its standard error is read and
// dropped (or joined to standard output on request), and every other descriptor is closed. Each
// call owns its pipes and child, so calls from several threads at once do not meet.
class LinuxProcessLauncher final : public ProcessLauncher {
public:
  explicit LinuxProcessLauncher(ExecutableResolver resolver = {},
                                double terminationGraceSeconds = 0.5);

  LaunchResult run(const QString &executable, const QStringList &arguments,
                   double deadlineSeconds) override;
  LaunchResult runMergingErrors(const QString &executable, const QStringList &arguments,
                                double deadlineSeconds) override;

private:
  LaunchResult launch(const QString &executable, const QStringList &arguments,
                      double deadlineSeconds, bool mergeErrors);

  ExecutableResolver resolver_;
  double terminationGraceSeconds_;
};
