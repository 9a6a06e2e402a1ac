#pragma once

#include "platform/process_launcher.h"

// The real launcher: posix_spawn by exact path with an argument list, no shell.
// Without a resolver of its own, a logical path is started from where this
// platform installs that client (ExecutableLocations::host()).
// The child gets its own process group, so the deadline stops whatever it
// started too; its standard input is /dev/null, its standard error is read and
// dropped, and every other descriptor is closed. Each call owns its pipes and
// child, so calls from several threads at once do not meet.
class LinuxProcessLauncher final : public ProcessLauncher {
public:
  explicit LinuxProcessLauncher(ExecutableResolver resolver = {},
                                double terminationGraceSeconds = 0.5);

  LaunchResult run(const QString &executable, const QStringList &arguments,
                   double deadlineSeconds) override;

private:
  ExecutableResolver resolver_;
  double terminationGraceSeconds_;
};
