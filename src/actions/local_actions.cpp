#include "monitor/system_monitor.h"
#include "sampling/command_safety_policy.h"

namespace {

const QString kKillPath = QStringLiteral("/bin/kill");
const QString kScriptHostPath = QStringLiteral("/usr/bin/osascript");
const QString kPurgePath = QStringLiteral("/usr/sbin/purge");

// "kill" returns at once; the bound only keeps a stuck child from holding a
// worker forever. A graceful quit waits on the application itself, which may
// ask the user about unsaved work, so it gets longer. A wait that runs out
// counts as a refusal.
constexpr double kKillDeadlineSeconds = 5.0;
constexpr double kGracefulQuitDeadlineSeconds = 10.0;

LaunchResult sendTerm(ProcessLauncher &launcher, int pid) {
  return launcher.run(kKillPath, {QStringLiteral("-TERM"), QString::number(pid)},
                      kKillDeadlineSeconds);
}

bool acceptedTerm(const LaunchResult &result) {
  return result.launched && !result.timedOut && result.exitCode == 0;
}

// Classifier groups that gather many programs under one label; there is no
// application of that name to ask.
bool namesNoApplication(const QString &name) {
  return name == u"Developer Tools" || name == u"Electron Apps" || name == u"Node.js" ||
         name == u"Python";
}

// Asks the application by name to quit; blocks up to its deadline. On the
// worker, with the services copied for it.
bool quitApplicationGracefully(SystemActions &actions, const QString &appName) {
  if (!CommandSafetyPolicy::isAllowedExecutable(kScriptHostPath)) return false;
  if (namesNoApplication(appName)) return false;
  return actions.gracefulQuit(appName, kGracefulQuitDeadlineSeconds);
}

// Whether the process shown under `pid` still holds that number: it has
// not ended, and its number has not gone to a newer process. Where the
// process list cannot tell processes apart, the number is all there is.
// Checked right before the signal, on the worker.
bool stillHeld(ProcessListSource &processes, std::int64_t pid, const ProcessStartReading &shown) {
  if (!shown.known) return true;
  const ProcessStartReading now = processes.processStart(pid);
  if (!now.known) return true;
  return shown.startTicks && now.startTicks == shown.startTicks;
}

// Why a kill that ran was refused, where that can be told. kill(2) fails on a
// process that still exists only for want of permission (EPERM), which for a
// desktop user's program means the process belongs to another user. One that
// no longer holds its number had ended before the signal reached it.
enum class Refusal { unknown, notPermitted, ended };

Refusal refusalOf(ProcessListSource &processes, std::int64_t pid, const ProcessStartReading &shown,
                  const LaunchResult &result) {
  if (!result.launched || result.timedOut || result.exitCode == 0 || !shown.known)
    return Refusal::unknown;
  const ProcessStartReading now = processes.processStart(pid);
  if (!now.known) return Refusal::unknown;
  return now.startTicks && now.startTicks == shown.startTicks ? Refusal::notPermitted
                                                              : Refusal::ended;
}

QString goneSentence(std::int64_t pid, const QString &name) {
  const QString number = QString::number(pid);
  return (name.isEmpty() ? QStringLiteral("Process ") + number
                         : name + QStringLiteral(" (process ") + number + u')') +
         QStringLiteral(" has already ended; nothing was sent.");
}

} // namespace

SystemMonitor::ShownProcess SystemMonitor::shownProcess(std::int64_t pid) const {
  ShownProcess shown;
  shown.pid = pid;
  for (const ProcessSample &process : latestProcesses()) {
    if (process.pid != pid) continue;
    shown.name = process.displayName();
    if (const auto start = latestProcessStarts_.constFind(pid);
        start != latestProcessStarts_.constEnd())
      shown.start = ProcessStartReading{true, *start};
    return shown;
  }
  // Not listed: whatever holds the number now is what the user is asked about.
  shown.start = services_.processList->processStart(pid);
  return shown;
}

void SystemMonitor::quitProcess(std::int64_t pid) {
  quitShownProcess(shownProcess(pid));
}

void SystemMonitor::quitShownProcess(const ShownProcess &shown) {
  const std::optional<int> target = CommandSafetyPolicy::validatedPID(shown.pid);
  if (!CommandSafetyPolicy::isAllowedExecutable(kKillPath) || !target) {
    report(QStringLiteral("Blocked an invalid process termination request."));
    return;
  }
  // The wait happens on a worker so the window keeps drawing; the outcome is
  // applied back on the main thread.
  const std::shared_ptr<ProcessLauncher> launcher = services_.launcher;
  const std::shared_ptr<ProcessListSource> processes = services_.processList;
  const int number = *target;
  actionPool_->start([handback = handback_, launcher, processes, number, shown] {
    const bool held = stillHeld(*processes, number, shown.start);
    const LaunchResult result = held ? sendTerm(*launcher, number) : LaunchResult{};
    const Refusal refusal =
        held ? refusalOf(*processes, number, shown.start, result) : Refusal::unknown;
    handback->post([number, shown, held, result, refusal](SystemMonitor &store) {
      const QString process = QStringLiteral("process ") + QString::number(number);
      if (!held || refusal == Refusal::ended) {
        store.report(goneSentence(number, shown.name));
        store.refresh();
        return;
      }
      if (!result.launched) {
        store.report(QStringLiteral("Could not quit ") + process + QStringLiteral(": ") +
                     kKillPath + QStringLiteral(" could not be started."));
        return;
      }
      if (acceptedTerm(result))
        store.report(QStringLiteral("Asked ") + process + QStringLiteral(" to quit."));
      else if (refusal == Refusal::notPermitted)
        store.report(QStringLiteral("Could not quit ") + process +
                     QStringLiteral(". It belongs to another user, and Tarnwick may not "
                                    "signal it."));
      else
        store.report(QStringLiteral("Could not quit ") + process +
                     QStringLiteral(". It may be protected."));
      store.refresh();
    });
  });
}

void SystemMonitor::quitAppGroup(const QString &groupName) {
  // Who is eligible is decided now, on the main thread, from the latest pass;
  // each member is signalled only while it still holds its number.
  QList<ShownProcess> members;
  if (CommandSafetyPolicy::isAllowedExecutable(kKillPath)) {
    for (const ProcessSample &member : quittableMembers(groupName)) {
      if (CommandSafetyPolicy::validatedPID(member.pid)) members.append(shownProcess(member.pid));
    }
  }
  const std::shared_ptr<ProcessLauncher> launcher = services_.launcher;
  const std::shared_ptr<ProcessListSource> processes = services_.processList;
  const std::shared_ptr<SystemActions> actions = services_.systemActions;
  actionPool_->start([handback = handback_, launcher, processes, actions, groupName, members] {
    const bool graceful = quitApplicationGracefully(*actions, groupName);
    int accepted = 0;
    if (!graceful) {
      for (const ShownProcess &member : members) {
        if (!stillHeld(*processes, member.pid, member.start)) continue;
        if (acceptedTerm(sendTerm(*launcher, int(member.pid)))) ++accepted;
      }
    }
    handback->post([groupName, graceful, accepted](SystemMonitor &store) {
      // Claiming the helpers were asked when no signal went out would
      // read as success; say plainly that nothing was asked.
      if (graceful)
        store.report(QStringLiteral("Asked ") + groupName + QStringLiteral(" to quit gracefully."));
      else if (accepted > 0)
        store.report(QStringLiteral("Asked ") + groupName +
                     QStringLiteral("'s visible processes to quit."));
      else
        store.report(QStringLiteral("No process of ") + groupName +
                     QStringLiteral(" could be asked to quit."));
      store.refresh();
    });
  });
}

void SystemMonitor::purgeCaches() {
  if (!CommandSafetyPolicy::isAllowedExecutable(kPurgePath)) {
    report(QStringLiteral("Blocked an executable outside the command allowlist."));
    return;
  }
  const std::shared_ptr<SystemActions> actions = services_.systemActions;
  actionPool_->start([handback = handback_, actions] {
    const CachePurgeResult result = actions->purgeCaches();
    handback->post([result](SystemMonitor &store) {
      if (!result.started) {
        store.report(QStringLiteral("Could not run purge: ") + result.errorDescription);
        return;
      }
      if (result.succeeded) {
        store.report(
            QStringLiteral("Purged reclaimable file caches. Linux may refill them as needed."));
      } else {
        // The kernel's own reason: without root it is "Permission denied".
        const QString reason = result.errorDescription.trimmed();
        store.report(reason.isEmpty()
                         ? QStringLiteral("Purge was blocked by Linux.")
                         : QStringLiteral("Purge was blocked by Linux: ") + reason +
                               (reason.endsWith(u'.') ? QString() : QStringLiteral(".")));
      }
      store.refresh();
    });
  });
}
