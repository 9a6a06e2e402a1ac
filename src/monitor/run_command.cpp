#include "monitor/system_monitor.h"
#include "platform/executable_locations.h"
#include "sampling/command_runner.h"

QString SystemMonitor::runCommand(const QString &path, const QStringList &arguments,
                                  double timeout) {
  bool refused = false, overflowed = false;
  const QString output =
      runAllowlistedCommand(*services_.launcher, path, arguments, timeout, &refused, &overflowed);
  // The status line and the log belong to the main thread, and the caller
  // gets its empty text first even when it is the main thread itself.
  if (refused) handback_->post([](SystemMonitor &store) { store.reportBlockedExecutable(); });
  // A client that floods its output does so on every pass: said once.
  if (overflowStreaks_.startsStreak(path, arguments, overflowed))
    handback_->post([path](SystemMonitor &store) { store.reportOverflowedCommand(path); });
  return output;
}

void SystemMonitor::reportBlockedExecutable() {
  report(QStringLiteral("Blocked executable outside Tarnwick's command allowlist."));
}

void SystemMonitor::reportOverflowedCommand(const QString &path) {
  // Named by the file that ran, which on this platform may be installed away
  // from its allowlisted path.
  const std::function<bool(const QString &)> check =
      services_.isExecutableFile ? services_.isExecutableFile : isExecutableFileAt;
  report(QStringLiteral("Stopped ") + ExecutableLocations::host().resolve(path, check) +
         QStringLiteral(": its output went past the size limit, so it was not used."));
}
