#include "monitor/system_monitor.h"
#include "sampling/command_runner.h"

#include <QMetaObject>

QString SystemMonitor::runCommand(const QString &path, const QStringList &arguments,
                                  double timeout) {
  bool refused = false;
  const QString output =
      runAllowlistedCommand(*services_.launcher, path, arguments, timeout, &refused);
  // The status line and the log belong to the main thread, and the caller
  // gets its empty text first even when it is the main thread itself.
  if (refused)
    QMetaObject::invokeMethod(this, &SystemMonitor::reportBlockedExecutable, Qt::QueuedConnection);
  return output;
}

void SystemMonitor::reportBlockedExecutable() {
  report(QStringLiteral("Blocked executable outside Tarnwick's command allowlist."));
}
