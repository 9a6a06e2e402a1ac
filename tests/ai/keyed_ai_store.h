#pragma once

// A store that holds an OpenAI key and asks the AI at a given address,
// with a sample in hand (one app group heavy on a lightly loaded machine)
// and requests sent without a preview: what an AI request needs to leave.

#include "monitor/monitor_doubles.h"
#include "monitor/system_monitor.h"

#include <QCoreApplication>
#include <QUrl>
#include <chrono>
#include <memory>

inline SystemSnapshot heavyAppSample() {
  return SystemSnapshot(MemorySnapshot(16.0, 10.0, 2.0, 3.0, 1.0, 40.0), DiskSnapshot(500.0, 100.0),
                        20.0, {ProcessSample(4242, 30.0, 5.0, 800.0, "/usr/bin/stress-ng", "")},
                        {AppImpact("Stress Tools", 2, 31.0, 900.0, 4242, 0)}, "warn", 1000.0);
}

// The client waits `wait` for a reply.
inline std::unique_ptr<SystemMonitor>
storeWithAIKey(MonitorDoubles &doubles, const QUrl &server,
               std::chrono::milliseconds wait = OpenAIClient::defaultWait) {
  doubles.openAI = std::make_shared<OpenAIClient>(server, wait);
  doubles.secrets->save(SystemMonitor::keychainService(), SystemMonitor::openAIKeyAccount(),
                        "sk-test-key");
  auto monitor = std::make_unique<SystemMonitor>(doubles.services());
  QCoreApplication::sendPostedEvents(); // the start-up check for the key
  monitor->assignSnapshot(heavyAppSample());
  monitor->setAIRequirePreview(false);
  return monitor;
}
