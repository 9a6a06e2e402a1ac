/*
 * Runs remote actions over SSH in two steps. Each request method checks reachability and
 * permissions, then stores a ConfirmationRequest through assignPendingConfirmation. The matching
 * performConfirmed method checks everything again, runs SSH as a task on actionPool, and posts the
 * outcome through handback to a closure that receives the SystemMonitor, which reports and
 * rescans. remoteOptimizeSafely picks either a purge request or one app report.
 */
#include "monitor/system_monitor.h"
#include "remote/remote_texts.h"
#include "sampling/command_safety_policy.h"

namespace {

// Kind strings, one per action, stored in the requests built below.
const QString kRemotePurgeKind = QStringLiteral("remote_purge");
const QString kRemoteQuitKind = QStringLiteral("remote_quit_process");

bool isReachable(const RemoteHealth &health) {
  return health.status == RemoteHealth::Status::reachable;
}

QString notReachable(const RemoteHealth &health) {
  return health.hostName + QStringLiteral(" is not reachable by SSH yet.");
}

} // namespace

void SystemMonitor::requestRemotePurge(const RemoteHealth &health) {
  // report returns void, so returning its call reports the problem and ends the method in one
  // step.
  if (!isReachable(health)) return report(notReachable(health));
  const RemoteProfile profile = remoteProfile(health.hostName);
  if (!profile.allowRemotePurge) {
    report(QStringLiteral("Remote purge is disabled for ") + health.hostName +
           QStringLiteral(". Enable it in that Mac's profile first."));
    return;
  }
  // The nickname is used only in the title; the message and the host field use hostName.
  const QString nick = profile.nickname.isEmpty() ? health.hostName : profile.nickname;
  // The last argument is std::nullopt because a purge targets no process, unlike the quit request,
  // which passes process.pid.
  ConfirmationRequest request(
      QStringLiteral("Purge caches on ") + nick + u'?',
      QStringLiteral("Tarnwick will run purge over SSH on ") + health.hostName +
          QStringLiteral(". This is reversible only by normal macOS cache refill."),
      QStringLiteral("Remote Purge"), kRemotePurgeKind, health.hostName, std::nullopt);
  // The id of the health record is stored on the request.
  request.remoteID = health.id;
  assignPendingConfirmation(request);
}

void SystemMonitor::performConfirmedRemotePurge(const RemoteHealth &health) {
  const std::optional<QString> target =
      CommandSafetyPolicy::sshTarget(sshUsername(), health.address);
  // Reachability, the profile's permission and the SSH target are all checked again against the
  // current values. sshTarget gives nothing when the username or address is rejected by the
  // policy.
  if (!isReachable(health) || !remoteProfile(health.hostName).allowRemotePurge || !target) {
    report(QStringLiteral("Remote purge was blocked because reachability, profile permission, or "
                          "host validation changed."));
    return;
  }
  // The lambda captures by value only the launcher and handback pointers plus copies of target and
  // host, so the task keeps no reference to health.
  actionPool().start([launcher = services_.launcher, handback = handback_, target = *target,
                      host = health.hostName] {
    const CommandOutcome answer =
        runSSH(*launcher, *handback, remoteActionSSHArguments(target, remotePurgeCommand()),
               kRemotePurgeDeadlineSeconds);
    // Success depends on the "purge_ok" marker, and only this bool and the host name reach the
    // posted closure.
    const bool purged = remoteActionSucceeded(answer, u"purge_ok");
    handback->post([purged, host](SystemMonitor &store) {
      if (!purged) {
        store.report(QStringLiteral("Remote purge failed on ") + host +
                     QStringLiteral(". It may require permissions or be unavailable."));
        return;
      }
      store.report(QStringLiteral("Purged remote file caches on ") + host + u'.');
      // The rescan runs only after a successful purge.
      store.scanRemoteMacs();
    });
  });
}

void SystemMonitor::requestRemoteProcessQuit(const RemoteProcess &process,
                                             const RemoteHealth &health) {
  if (!isReachable(health)) return report(notReachable(health));
  const QString name = process.displayName();
  // A process is refused if it is flagged as protected, or if its app group is in
  // protectedAppNames.
  if (process.isProtected() || protectedAppNames().contains(process.appGroupName())) {
    report(QStringLiteral("Refused to quit protected remote process ") + name + u'.');
    return;
  }
  // The host and pid are validated both here and when the action is performed.
  if (!CommandSafetyPolicy::validatedSSHHost(health.address) ||
      !CommandSafetyPolicy::validatedPID(process.pid)) {
    report(QStringLiteral("Blocked invalid remote command inputs."));
    return;
  }
  const QString pid = QString::number(process.pid);
  ConfirmationRequest request(
      QStringLiteral("Quit ") + name + QStringLiteral(" on ") + health.hostName + u'?',
      QStringLiteral("Tarnwick will send TERM to PID ") + pid +
          QStringLiteral(" over SSH. Unsaved remote work may be lost."),
      QStringLiteral("Quit Remote Process"), kRemoteQuitKind, health.hostName, process.pid);
  request.remoteID = health.id;
  assignPendingConfirmation(request);
}

void SystemMonitor::performConfirmedRemoteQuit(const RemoteHealth &health,
                                               const RemoteProcess &process) {
  const std::optional<QString> target =
      CommandSafetyPolicy::sshTarget(sshUsername(), health.address);
  // The command is built from the pid alone; an empty result means the pid was rejected.
  const std::optional<QString> command = CommandSafetyPolicy::remoteQuitCommand(process.pid);
  // Protection is checked again, together with the target and command, against the values current
  // when the action is performed.
  if (!isReachable(health) || process.isProtected() ||
      protectedAppNames().contains(process.appGroupName()) || !target || !command) {
    report(QStringLiteral(
        "Remote process termination was blocked because its reviewed safety state changed."));
    return;
  }
  // process and health are copied into the task and then into the posted closure, because
  // finishRemoteProcessQuit needs them after this method has returned.
  actionPool().start([launcher = services_.launcher, handback = handback_, target = *target,
                      command = *command, process, health] {
    const CommandOutcome answer =
        runSSH(*launcher, *handback, remoteActionSSHArguments(target, command),
               kRemoteQuitDeadlineSeconds);
    handback->post([answer, process, health](SystemMonitor &store) {
      store.finishRemoteProcessQuit(answer, process, health);
    });
  });
}

void SystemMonitor::finishRemoteProcessQuit(const CommandOutcome &answer,
                                            const RemoteProcess &process,
                                            const RemoteHealth &health) {
  const QString name = process.displayName();
  // Success requires the "quit_ok" marker. The success message says the process was asked to quit,
  // because TERM only asks.
  if (!remoteActionSucceeded(answer, u"quit_ok")) {
    report(QStringLiteral("Could not quit ") + name + QStringLiteral(" on ") + health.hostName +
           u'.');
    return;
  }
  report(QStringLiteral("Asked ") + name + QStringLiteral(" to quit on ") + health.hostName + u'.');
  scanRemoteMacs();
}

void SystemMonitor::remoteOptimizeSafely(const RemoteHealth &health) {
  if (!isReachable(health)) return report(notReachable(health));
  const RemoteProfile profile = remoteProfile(health.hostName);
  // A missing memory figure counts as 0, so it leads to a purge only when warningThreshold is 0 or
  // below. For example, 85 against a threshold of 80 leads to a purge request.
  if (health.memoryPercent.value_or(0) >= profile.warningThreshold) {
    if (profile.allowRemotePurge) {
      // This only stores a confirmation request; nothing runs on the host yet.
      requestRemotePurge(health);
    } else {
      report(health.hostName +
             QStringLiteral(" is above its threshold, but remote purge is disabled for this Mac."));
    }
    return;
  }
  for (const RemoteAppImpact &impact : health.appImpacts) {
    // Protected apps and apps with no top PID are skipped. The first remaining app gets its report
    // copied and the method returns, so each call copies at most one report.
    if (protectedAppNames().contains(impact.name) || !impact.topPID) continue;
    copyRemoteAppReport(impact, health);
    report(QStringLiteral("Remote Optimize Safely selected ") + impact.name +
           QStringLiteral(" on ") + health.hostName + QStringLiteral(" and copied a report."));
    return;
  }
  report(health.hostName + QStringLiteral(" looks healthy. No remote safe action needed."));
}
