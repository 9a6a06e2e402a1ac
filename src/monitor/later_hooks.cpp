#include "monitor/system_monitor.h"

// Placeholders until the remote Macs and AI advisor features
// define these; the rules and notification buttons already call them.

void SystemMonitor::scanRemoteMacs() {}

void SystemMonitor::analyzeWithAI() {}

// The main window's header buttons call these under their final names.

void SystemMonitor::openTailscaleApp() {}

void SystemMonitor::askAIChat() {}

void SystemMonitor::clearAIChat() {}

// The File menu's setup script, installation and login items.

void SystemMonitor::exportRemoteSetupScript() {}

void SystemMonitor::installToApplications() {}

void SystemMonitor::enableLaunchAtLogin() {}

void SystemMonitor::disableLaunchAtLogin() {}
