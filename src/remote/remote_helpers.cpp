/*
 * Copy and export helpers for remote hosts. Each helper builds a command or report text, first
 * checking any address or SSH target with CommandSafetyPolicy, then passes the text to
 * copyToPasteboard. copyToPasteboard reports the message only when the clipboard accepted the
 * text. exportRemoteSetupScript writes a setup script into the reports folder and reveals the
 * file.
 */
#include "monitor/system_monitor.h"
#include "platform/export_file.h"
#include "remote/remote_texts.h"
#include "remote/ssh_public_key.h"
#include "sampling/command_safety_policy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Shared messages for a target or an address that the policy rejects.
const QString kInvalidTarget = QStringLiteral("Blocked an invalid SSH target.");
const QString kInvalidAddress = QStringLiteral("Blocked an invalid remote address.");

} // namespace

void SystemMonitor::copyToPasteboard(const QString &text, const QString &message) {
  // A clipboard that refused the text must not be reported as holding it.
  if (!services_.clipboard->setText(text)) {
    report(QStringLiteral("Could not copy to the clipboard."));
    return;
  }
  report(message);
}

void SystemMonitor::copySSHDiagnosticCommand(const RemoteHealth &health) {
  const std::optional<QString> target =
      CommandSafetyPolicy::sshTarget(sshUsername(), health.address);
  // When the target is rejected nothing is copied; the reason goes to report instead.
  if (!target) return report(kInvalidTarget);
  copyToPasteboard(sshDiagnosticCommand(*target),
                   QStringLiteral("Copied SSH diagnostic command for ") + health.hostName + u'.');
}

void SystemMonitor::copyTailscalePingCommand(const RemoteHealth &health) {
  // The ping and port-test commands need only a validated address, not a username.
  const std::optional<QString> address = CommandSafetyPolicy::validatedSSHHost(health.address);
  if (!address) return report(kInvalidAddress);
  copyToPasteboard(tailscalePingCommand(*address),
                   QStringLiteral("Copied Tailscale ping command for ") + health.hostName + u'.');
}

void SystemMonitor::copyPortTestCommand(const RemoteHealth &health) {
  const std::optional<QString> address = CommandSafetyPolicy::validatedSSHHost(health.address);
  if (!address) return report(kInvalidAddress);
  copyToPasteboard(portTestCommand(*address),
                   QStringLiteral("Copied port 22 test command for ") + health.hostName + u'.');
}

void SystemMonitor::copyHostKeyRepairCommand(const RemoteHealth &health) {
  const std::optional<QString> address = CommandSafetyPolicy::validatedSSHHost(health.address);
  const std::optional<QString> target =
      CommandSafetyPolicy::sshTarget(sshUsername(), health.address);
  // The repair command needs both the address and the target; if either fails, the target message
  // is shown.
  if (!address || !target) return report(kInvalidTarget);
  copyToPasteboard(hostKeyRepairCommand(*address, *target),
                   QStringLiteral("Copied host key repair command for ") + health.hostName + u'.');
}

void SystemMonitor::copyKeyInstallCommand(const RemoteHealth &health) {
  // With no key from localSSHPublicKey, the key generation command is copied instead, and the
  // target is not checked at all.
  const std::optional<QString> key = localSSHPublicKey(services_.homePath);
  if (!key) {
    copyToPasteboard(keyGenerationCommand(), QStringLiteral("Copied SSH key generation command."));
    return;
  }
  const std::optional<QString> target =
      CommandSafetyPolicy::sshTarget(sshUsername(), health.address);
  if (!target) return report(kInvalidTarget);
  copyToPasteboard(keyInstallCommand(*target, *key),
                   QStringLiteral("Copied SSH key install command for ") + health.hostName + u'.');
}

void SystemMonitor::copyRemoteReport(const RemoteHealth &health) {
  // The report is formatted with the default QLocale and the services' time zone.
  copyToPasteboard(remoteReportText(health, QLocale(), services_.timeZone),
                   QStringLiteral("Copied remote report for ") + health.hostName + u'.');
}

void SystemMonitor::copyRemoteProcessReport(const RemoteProcess &process,
                                            const RemoteHealth &health) {
  copyToPasteboard(remoteProcessReportText(process, health),
                   QStringLiteral("Copied remote process report for ") + process.displayName() +
                       u'.');
}

void SystemMonitor::copyRemoteAppReport(const RemoteAppImpact &impact, const RemoteHealth &health) {
  copyToPasteboard(remoteAppReportText(impact, health),
                   QStringLiteral("Copied remote app report for ") + impact.name + u'.');
}

void SystemMonitor::copyLocalPublicKey() {
  if (const std::optional<QString> key = localSSHPublicKey(services_.homePath)) {
    copyToPasteboard(*key, QStringLiteral("Copied this Mac's SSH public key."));
    return;
  }
  copyToPasteboard(keyGenerationCommand(), QStringLiteral("Copied SSH key generation command."));
}

void SystemMonitor::exportRemoteSetupScript() {
  const QString folder = reportsFolder();
  const QString filePath = QDir(folder).filePath(remoteSetupScriptFileName());
  // reportsFolderProblem gives the first possible failure. Each later step runs only while failure
  // is still empty, so the first problem found is the one reported.
  std::optional<QString> failure = reportsFolderProblem();
  // The default folder is made as the diagnostics export makes it, so the
  // script works on a fresh account; a folder the user chose is never
  // created, and a relative one would land wherever the program started.
  if (!failure) {
    // Only the default folder, and only when its path is absolute, is created with its parents.
    // Any other folder must already exist as a directory: a relative "reports" gives "does not
    // exist".
    if (folder == defaultReportsFolder() && QDir::isAbsolutePath(folder))
      failure = createFolderWithParents(folder);
    else if (!QDir::isAbsolutePath(folder) || !QFileInfo(folder).isDir())
      failure = QStringLiteral("The reports folder ") + folder + QStringLiteral(" does not exist.");
  }
  if (!failure)
    failure = writeExportedFile(filePath, remoteSetupScriptText().toUtf8(),
                                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther);
  if (failure) {
    report(QStringLiteral("Could not export remote setup script: ") + *failure);
    return;
  }
  // The file is revealed only after a write that returned no failure.
  services_.opener->reveal(filePath);
  report(QStringLiteral("Exported remote SSH setup script."));
}
