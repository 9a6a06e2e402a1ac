#include "monitor/system_monitor.h"

// Every closing of the first-run wizard completes the first run, so the
// wizard is not shown again at the next start.
void SystemMonitor::completeSetupWizard() {
  assignShowSetupWizard(false);
  services_.preferences->setValue(firstRunCompleteKey(), true);
  report(QStringLiteral("First-run setup completed."));
}

void SystemMonitor::openSetupWizard() {
  assignShowSetupWizard(true);
}

void SystemMonitor::openSettings() {
  assignShowSettings(true);
}
