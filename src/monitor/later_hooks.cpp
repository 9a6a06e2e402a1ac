#include "monitor/system_monitor.h"

// Placeholders until the AI advisor and Disk Autopilot features define
// these; the rules and notification buttons already call them.

void SystemMonitor::analyzeWithAI() {}

void SystemMonitor::checkDiskAutopilot(const SystemSnapshot &) {}

// The main window's header buttons call these under their final names.

void SystemMonitor::analyzeStorage() {}

void SystemMonitor::openTailscaleApp() {}

// The File menu's installation and login items.

void SystemMonitor::installToApplications() {}

void SystemMonitor::enableLaunchAtLogin() {}

void SystemMonitor::disableLaunchAtLogin() {}
