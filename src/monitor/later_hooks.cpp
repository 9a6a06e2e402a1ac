#include "monitor/system_monitor.h"

// Placeholders until the AI advisor feature defines these; the rules and
// notification buttons already call them.

void SystemMonitor::analyzeWithAI() {}

// The File menu's setup script.

void SystemMonitor::exportRemoteSetupScript() {}
