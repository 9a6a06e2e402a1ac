#include "monitor/system_monitor.h"

// Filled in by the features they belong to; until then a confirmation of
// their kind only clears the request.

void SystemMonitor::requestAIAnalysis() {}

void SystemMonitor::executeDiskCleanup(bool) {}

void SystemMonitor::trashStorageSuggestion() {}
