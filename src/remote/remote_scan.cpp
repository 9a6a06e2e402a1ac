/*
 * Runs a scan of every online Tailscale device whose OS names a Mac, and publishes the results
 * back on the store's side. scanRemoteMacs copies what the worker needs, numbers the scan and
 * starts a job in longJobPool. That job samples each device in turn and posts the list back
 * through handback. finishRemoteScan keeps the store from going back to an older scan's figures
 * when scans overlap. Both runSSH overloads go through the allowlisted runner and report a refused
 * launch on the store's side.
 */
#include "monitor/system_monitor.h"
#include "remote/remote_sampling.h"
#include "sampling/command_runner.h"

#include <algorithm>

namespace {

const QString kSSHPath = QStringLiteral("/usr/bin/ssh");

QString macCount(qsizetype count) {
  return QString::number(count) + (count == 1 ? QStringLiteral(" Mac") : QStringLiteral(" Macs"));
}

} // namespace

void SystemMonitor::scanRemoteMacs() {
  QList<TailDevice> selected;
  for (const TailDevice &device : tailDevices()) {
    // The OS match ignores case, so "macOS" and "MacOS" both qualify.
    if (device.online && device.os.contains(u"mac", Qt::CaseInsensitive)) selected.append(device);
  }
  if (selected.isEmpty()) {
    report(QStringLiteral("No online Tailscale Macs are available to scan."));
    return;
  }
  assignRemoteScanInProgress(true);
  report(QStringLiteral("Scanning ") + QString::number(selected.size()) +
         QStringLiteral(" remote ") +
         (selected.size() == 1 ? QStringLiteral("Mac") : QStringLiteral("Macs")) +
         QStringLiteral(" over Tailscale..."));
  // The worker never reads the store: it gets copies taken here.
  RemoteScanSettings settings;
  settings.sshUsername = sshUsername();
  settings.tailscaleHasHealthIssues = !tailscaleHealthIssues().isEmpty();
  settings.neverQuit = protectedAppNames();
  // Each scan gets the next number; finishRemoteScan compares it with the newest started and the
  // last published.
  const std::uint64_t number = ++remoteScansStarted_;
  // The job captures copies and shared services, never this, so it reads no store state while it
  // runs.
  longJobPool().start([launcher = services_.launcher, clock = services_.clock, handback = handback_,
                       selected, settings, number] {
    const SSHRunner runner = [launcher, handback](const QStringList &arguments, double timeout) {
      return runSSH(*launcher, *handback, arguments, timeout);
    };
    QList<RemoteHealth> results;
    for (const TailDevice &device : selected) {
      // Stopped at quit, the hosts not yet asked are left and the part
      // already asked is not published.
      if (handback->stopped()) return;
      // Each record is stamped with the clock when its own device is asked, not when the scan
      // began.
      results.append(sampleRemoteDevice(device, settings, runner, clock->now()));
    }
    handback->post([results = std::move(results), number](SystemMonitor &store) {
      store.finishRemoteScan(results, number);
    });
  });
}

void SystemMonitor::finishRemoteScan(const QList<RemoteHealth> &results, std::uint64_t scanNumber) {
  // The flag stays up while the newest scan still runs.
  const bool newest = scanNumber == remoteScansStarted_;
  // Scans overlap, and one that started earlier may end later: its records
  // would put older figures over newer ones.
  if (scanNumber <= lastPublishedRemoteScan_) return;
  lastPublishedRemoteScan_ = scanNumber;
  assignRemoteHealth(results);
  // Runs after assignRemoteHealth, because it records and saves from the same results.
  recordRemoteSamples(results);
  if (newest) assignRemoteScanInProgress(false);
  const auto responded = std::count_if(results.cbegin(), results.cend(),
                                       [](const RemoteHealth &r) { return r.online; });
  report(QStringLiteral("Remote scan complete: ") + QString::number(responded) +
         QStringLiteral(" of ") + macCount(results.size()) + QStringLiteral(" responded."));
}

CommandOutcome SystemMonitor::runSSH(const QStringList &arguments, double timeout) {
  return runSSH(*services_.launcher, *handback_, arguments, timeout);
}

CommandOutcome SystemMonitor::runSSH(ProcessLauncher &launcher, StoreHandback &handback,
                                     const QStringList &arguments, double timeout) {
  CommandOutcome outcome =
      runAllowlistedCommandOutcome(launcher, kSSHPath, arguments, timeout, true);
  if (outcome.refused) handback.post([](SystemMonitor &store) { store.reportBlockedExecutable(); });
  return outcome;
}

QString SystemMonitor::remoteSetupHint(RemoteHealth::Status status, const QString &host) const {
  return ::remoteSetupHint(status, host, !tailscaleHealthIssues().isEmpty());
}

RemoteAppImpact SystemMonitor::makeRemoteAppImpact(const QString &name,
                                                   const QList<RemoteProcess> &processes) const {
  return ::makeRemoteAppImpact(name, processes, protectedAppNames());
}
