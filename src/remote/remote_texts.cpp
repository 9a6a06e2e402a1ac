/*
 * Builds the texts the user copies or reads for remote Macs: shell commands for diagnosis, key
 * setup and host-key repair, the ssh arguments and success check for a remote action, plain-text
 * reports of a host, process or app group, and a setup script. Every address or target placed in a
 * command goes through CommandSafetyPolicy::shellQuoted. An action succeeds only when ssh ran,
 * finished in time, exited 0 and printed the expected marker on a line of its own.
 */
#include "remote/remote_texts.h"

#include "model/values.h"
#include "sampling/command_safety_policy.h"

#include <QDateTime>
#include <QStringList>
#include <cmath>

namespace {

QString quoted(const QString &text) {
  return CommandSafetyPolicy::shellQuoted(text);
}

QString orUnknown(const std::optional<QString> &text) {
  return text ? *text : QStringLiteral("unknown");
}

QString wholePercentOrUnknown(const std::optional<double> &value) {
  if (!value || !std::isfinite(*value)) return QStringLiteral("unknown");
  // Rounds half away from zero: 42.5 shows as "43%", and a non-finite value as "unknown".
  return QString::number(roundHalfAwayToInt64(*value)) + u'%';
}

} // namespace

QString remotePurgeCommand() {
  // The marker is printed only when purge exits 0, because it follows &&.
  return QStringLiteral("/usr/sbin/purge && echo purge_ok");
}

// The options end before the target, so ssh takes the command, the last element, as what to run
// remotely.
QStringList remoteActionSSHArguments(const QString &target, const QString &command) {
  return {QStringLiteral("-o"),
          QStringLiteral("BatchMode=yes"),
          QStringLiteral("-o"),
          QStringLiteral("ConnectTimeout=5"),
          target,
          command};
}

bool outputHasMarkerLine(QStringView output, QStringView marker) {
  for (QStringView line : output.tokenize(u'\n')) {
    // Only a line near the marker's length can be it once its carriage
    // returns are gone; the rest are never copied.
    if (line.size() < marker.size() || line.count(u'\r') != line.size() - marker.size()) continue;
    QString clean = line.toString();
    clean.remove(u'\r');
    if (clean == marker) return true;
  }
  return false;
}

bool remoteActionSucceeded(const CommandOutcome &answer, QStringView marker) {
  // A zero exit alone is not enough; the marker shows that the command itself finished.
  return answer.launched && !answer.timedOut && answer.exitCode == 0 &&
         outputHasMarkerLine(answer.text, marker);
}

QString sshDiagnosticCommand(const QString &target) {
  return QStringLiteral("ssh -vvv -o BatchMode=yes -o ConnectTimeout=5 ") + quoted(target) +
         QStringLiteral(" 'echo connected && sw_vers -productVersion && memory_pressure -Q'");
}

QString tailscalePingCommand(const QString &address) {
  return QStringLiteral("tailscale ping --timeout=5s ") + quoted(address);
}

QString portTestCommand(const QString &address) {
  // The command runs on this machine: "-w" is the connect timeout every Linux
  // nc accepts (the OpenBSD, traditional and nmap ones); "-G" is only the
  // Mac's.
  return QStringLiteral("nc -vz -w 5 ") + quoted(address) + QStringLiteral(" 22");
}

QString hostKeyRepairCommand(const QString &address, const QString &target) {
  // Removes the known entry for the address, appends the freshly scanned key in hashed form, and
  // then tries a batch-mode connection to show that it works.
  return QStringLiteral("ssh-keygen -R ") + quoted(address) +
         QStringLiteral(" && ssh-keyscan -H ") + quoted(address) +
         QStringLiteral(" >> ~/.ssh/known_hosts && ssh -o BatchMode=yes ") + quoted(target) +
         QStringLiteral(" 'echo connected'");
}

QString keyGenerationCommand() {
  return QStringLiteral("ssh-keygen -t ed25519 -C \"tarnwick@$(hostname)\"");
}

QString keyInstallCommand(const QString &target, const QString &publicKey) {
  // The key stands twice inside single quotes of the remote command; the
  // whole remote command is then quoted once more as one ssh argument.
  QString key = publicKey;
  // Each ' becomes '\'', which closes the quote, adds an escaped quote and reopens it, so the key
  // stays one literal word.
  key.replace(u'\'', QStringLiteral("'\\''"));
  const QString remote =
      QStringLiteral("mkdir -p ~/.ssh && chmod 700 ~/.ssh && grep -qxF '") + key +
      QStringLiteral("' ~/.ssh/authorized_keys 2>/dev/null || echo '") + key +
      QStringLiteral("' >> ~/.ssh/authorized_keys && chmod 600 ~/.ssh/authorized_keys");
  // The target and the remote command are each quoted as one argument for the local shell.
  return QStringLiteral("ssh ") + quoted(target) + u' ' + quoted(remote);
}

QString remoteReportText(const RemoteHealth &health, const QLocale &locale, const QTimeZone &zone) {
  // Shown to the second at most: the fraction is dropped so no formatter
  // rounds it up.
  const QDateTime sampled =
      QDateTime::fromSecsSinceEpoch(floorToInt64(unixSecondsFromReference(health.sampledAt)), zone);
  QStringList processes;
  for (const RemoteProcess &process : health.topProcesses)
    processes.append(remoteProcessReportLine(process));
  const QStringList lines{
      QStringLiteral("Tarnwick remote report - ") + locale.toString(sampled, QLocale::ShortFormat),
      QStringLiteral("Host: ") + health.hostName,
      QStringLiteral("Address: ") + health.address,
      QStringLiteral("Status: ") + rawValue(health.status),
      QStringLiteral("macOS: ") + orUnknown(health.osVersion),
      QStringLiteral("CPU: ") + wholePercentOrUnknown(health.cpuPercent),
      QStringLiteral("Memory pressure: ") + wholePercentOrUnknown(health.memoryPercent),
      QStringLiteral("Top CPU: ") + orUnknown(health.topCPUProcess),
      QStringLiteral("Top Memory: ") + orUnknown(health.topMemoryProcess),
      QStringLiteral("Recommendation: ") + health.recommendation,
      QStringLiteral("Remote Processes:"),
      // With no processes this is one empty line.
      processes.join(u'\n'),
      QStringLiteral("Setup: ") + health.setupHint,
  };
  return lines.join(u'\n');
}

QString remoteProcessReportLine(const RemoteProcess &process) {
  // Fields are tab-separated: pid, CPU with one decimal, and whole MB, then the display name.
  return QString::number(process.pid) + u'\t' + formatFixed(process.cpu, 1) +
         QStringLiteral("% CPU\t") + formatFixed(process.rssMB, 0) + QStringLiteral(" MB\t") +
         process.displayName();
}

QString remoteProcessReportText(const RemoteProcess &process, const RemoteHealth &health) {
  const QStringList lines{
      QStringLiteral("Tarnwick remote process"),
      QStringLiteral("Host: ") + health.hostName,
      QStringLiteral("Address: ") + health.address,
      QStringLiteral("PID: ") + QString::number(process.pid),
      QStringLiteral("Process: ") + process.displayName(),
      QStringLiteral("CPU: ") + formatFixed(process.cpu, 1) + u'%',
      QStringLiteral("Memory: ") + formatFixed(process.rssMB, 0) + QStringLiteral(" MB"),
      QStringLiteral("Command: ") + process.command,
  };
  return lines.join(u'\n');
}

QString remoteAppReportText(const RemoteAppImpact &impact, const RemoteHealth &health) {
  const QStringList lines{
      QStringLiteral("Tarnwick remote app impact"),
      QStringLiteral("Host: ") + health.hostName,
      QStringLiteral("App: ") + impact.name,
      QStringLiteral("CPU: ") + formatFixed(impact.totalCPU, 1) + u'%',
      QStringLiteral("Memory: ") + formatFixed(impact.totalMemoryMB / 1024, 1) +
          QStringLiteral(" GB"),
      QStringLiteral("Processes: ") + QString::number(impact.processCount),
      QStringLiteral("Protected: ") + QString::number(impact.protectedCount),
  };
  return lines.join(u'\n');
}

QString remoteSetupScriptText() {
  const QStringList lines{
      QStringLiteral("#!/bin/zsh"),
      QStringLiteral("set -euo pipefail"),
      QString(),
      QStringLiteral("echo \"Tarnwick remote SSH setup helper\""),
      QStringLiteral("echo \"Run this on each remote Mac you want Tarnwick to monitor.\""),
      QString(),
      QStringLiteral("sudo systemsetup -setremotelogin on"),
      QStringLiteral("mkdir -p \"$HOME/.ssh\""),
      QStringLiteral("chmod 700 \"$HOME/.ssh\""),
      QStringLiteral("touch \"$HOME/.ssh/authorized_keys\""),
      QStringLiteral("chmod 600 \"$HOME/.ssh/authorized_keys\""),
      QString(),
      QStringLiteral("echo \"\""),
      QStringLiteral("echo \"Remote Login is enabled.\""),
      QStringLiteral("echo \"Now add this Mac's public key to ~/.ssh/authorized_keys on the remote "
                     "Mac.\""),
      QStringLiteral("echo \"From your Tarnwick Mac, use the Copy Key Install button for this "
                     "remote.\""),
  };
  return lines.join(u'\n');
}

QString remoteSetupScriptFileName() {
  return QStringLiteral("setup-remote-tarnwick-ssh.sh");
}
