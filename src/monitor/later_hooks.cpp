#include "monitor/system_monitor.h"

// The File menu's setup script, until the remote helpers define it.

void SystemMonitor::exportRemoteSetupScript() {}
