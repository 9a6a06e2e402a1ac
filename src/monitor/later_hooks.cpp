#include "monitor/system_monitor.h"

// Placeholders until the AI advisor and Disk Autopilot features define
// these; the rules and notification buttons already call them.

void SystemMonitor::analyzeWithAI() {}

void SystemMonitor::checkDiskAutopilot(const SystemSnapshot &) {}

// The main window's header buttons call these under their final names.

void SystemMonitor::analyzeStorage() {}

// The File menu's setup script.

void SystemMonitor::exportRemoteSetupScript() {}

// Disk Autopilot and storage areas, as the Overview's card calls them.

void SystemMonitor::engageEmergencyStop() {}

void SystemMonitor::clearEmergencyStop() {}

void SystemMonitor::reviewEligibleCacheFiles() {}

void SystemMonitor::reviewOldCacheFiles(std::function<void(const DiskCleanupPlan &)>) {}

void SystemMonitor::presentDiskCleanupReview(const DiskCleanupPlan &) {}

void SystemMonitor::measureStorageAreas() {}

void SystemMonitor::revealStorageArea(const DiskStorageOffender &) {}
