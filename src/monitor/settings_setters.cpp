#include "monitor/system_monitor.h"
#include "sampling/command_safety_policy.h"

#include <cmath>

namespace {

struct RuleToggleTexts {
  QString refused;
  QString enabled;
  QString disabled;
};

} // namespace

void SystemMonitor::setWarningThreshold(double value) {
  // The slider and the store set no bounds, but NaN or infinity would make
  // every later comparison and the saved value meaningless.
  if (!std::isfinite(value)) return;
  assignWarningThreshold(value);
  services_.preferences->setValue(thresholdKey(), value);
}

// The three automatic rules share one pattern: switching on is refused while
// the emergency stop is engaged; switching off is always accepted.
template <typename Assign>
static void toggleRule(SystemMonitor &monitor, Preferences &preferences, bool enabled,
                       const QString &key, Assign assign, const RuleToggleTexts &texts) {
  if (enabled && monitor.automationEmergencyStopEngaged()) {
    monitor.report(texts.refused);
    return;
  }
  assign(enabled);
  preferences.setValue(key, enabled);
  monitor.report(enabled ? texts.enabled : texts.disabled);
}

void SystemMonitor::setAutoSelectTopOffender(bool enabled) {
  toggleRule(*this, *services_.preferences, enabled, autoSelectKey(),
             [this](bool value) { assignAutoSelectTopOffender(value); },
             {QStringLiteral("Auto-select remains off while Emergency Stop is engaged."),
              QStringLiteral("Auto-select top offender enabled."),
              QStringLiteral("Auto-select top offender disabled.")});
}

void SystemMonitor::setAutoPurgeSustainedMemory(bool enabled) {
  toggleRule(*this, *services_.preferences, enabled, autoPurgeKey(),
             [this](bool value) { assignAutoPurgeSustainedMemory(value); },
             {QStringLiteral("Auto-purge remains off while Emergency Stop is engaged."),
              QStringLiteral("Auto-purge for sustained high memory enabled."),
              QStringLiteral("Auto-purge for sustained high memory disabled.")});
}

void SystemMonitor::setAutoScanRemoteMacs(bool enabled) {
  toggleRule(*this, *services_.preferences, enabled, autoRemoteScanKey(),
             [this](bool value) { assignAutoScanRemoteMacs(value); },
             {QStringLiteral("Remote auto-scan remains off while Emergency Stop is engaged."),
              QStringLiteral("Auto remote scan enabled."),
              QStringLiteral("Auto remote scan disabled.")});
}

void SystemMonitor::updateSSHUsername(const QString &enteredName) {
  const std::optional<QString> name = CommandSafetyPolicy::validatedSSHUsername(enteredName);
  if (!name) {
    report(QStringLiteral(
        "SSH usernames may contain only letters, numbers, period, underscore, and hyphen."));
    return;
  }
  assignSshUsername(*name);
  services_.preferences->setValue(sshUsernameKey(), *name);
}

void SystemMonitor::reportSettingsSaveOutcome(const std::optional<QString> &failure) {
  // Reporting logs an event, whose save fails the same way and is not told
  // again; the next change tries the file again.
  if (failure)
    report(QStringLiteral("Could not save settings: ") + *failure +
           QStringLiteral(". Changes are kept until saving works again."));
  else
    report(QStringLiteral("Settings are saved again."));
}
