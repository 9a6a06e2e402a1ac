#pragma once

#include "app/app_commands.h"
#include "app/tarnwick_app.h"
#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"

#include <QCoreApplication>
#include <memory>

// The application on recorded sources. The memory source answers with a
// plain /proc/meminfo so a sampling pass yields a snapshot.
struct AppHarness {
  MonitorDoubles doubles;
  std::unique_ptr<TarnwickApp> app;

  explicit AppHarness(bool useTrayIcon = false) {
    const QString meminfo = QStringLiteral("MemTotal:       16000000 kB\n"
                                           "MemFree:         1000000 kB\n"
                                           "MemAvailable:    4000000 kB\n"
                                           "AnonPages:       9000000 kB\n");
    doubles.memory = std::make_shared<RecordedMemorySource>(
        MemoryTexts{MemoryTextFormat::procMeminfo, {}, meminfo},
        MemoryPressureInput{MemoryTextFormat::procMeminfo, meminfo});
    // No first-run wizard: its sheet would hold the window's keyboard.
    doubles.arguments.append(QStringLiteral("--ui-testing"));
    app = std::make_unique<TarnwickApp>(doubles.services(), useTrayIcon);
  }

  SystemMonitor &monitor() const { return app->monitor(); }
  AppCommands &commands() const { return app->commands(); }

  // Waits for running passes and applies what they handed back.
  void settle() const {
    monitor().waitForBackgroundWork();
    QCoreApplication::sendPostedEvents();
  }
};

inline SystemSnapshot sampleSnapshot(double cpu = 37.0, double pressure = 64.0) {
  SystemSnapshot snapshot;
  snapshot.cpuPercent = cpu;
  snapshot.memory.totalGB = 16;
  snapshot.memory.usedGB = 10;
  snapshot.memory.pressure = pressure;
  snapshot.pressureText = QStringLiteral("Memory pressure is normal.");
  return snapshot;
}
