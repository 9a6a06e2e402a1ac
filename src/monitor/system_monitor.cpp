#include "monitor/system_monitor.h"

#include "sampling/system_cpu_load_reader.h"
#include "sampling/vannic_system_metrics_reader.h"

#include <algorithm>

SystemMonitor::SystemMonitor(MonitorServices services, QObject *parent)
    : QObject(parent), services_(std::move(services)),
      cpuCount_(std::max(1, services_.activeProcessorCount)),
      vannicMetrics_(std::make_shared<VannicSystemMetricsReader>(
          services_.launcher, services_.memory, services_.volume, services_.processList)),
      // Takes its first tick reading now, so the first CPU figure covers the
      // time since the store was made.
      systemCPULoad_(std::make_shared<SystemCPULoadReader>(services_.cpuTicks)),
      sshUsername_(services_.userName), reportsFolder_(defaultReportsFolder()) {
  loadSettings();
  if (!services_.preferencesLoadProblem.isEmpty())
    recordActivity(QStringLiteral("Settings"), services_.preferencesLoadProblem);
  services_.preferences->setSaveOutcomeHandler(
      [this](const std::optional<QString> &failure) { reportSettingsSaveOutcome(failure); });
}

SystemMonitor::~SystemMonitor() {
  services_.preferences->setSaveOutcomeHandler({});
  // Every job is told to stop, then the pools wait for what is left.
  shutDownBackgroundWork();
}

SystemMonitor::ChangeBatch::ChangeBatch(SystemMonitor &store) : store_(store) {
  ++store_.changeBatchDepth_;
}

SystemMonitor::ChangeBatch::~ChangeBatch() {
  if (--store_.changeBatchDepth_ > 0 || !store_.changedInBatch_) return;
  store_.changedInBatch_ = false;
  emit store_.changesSettled();
}

void SystemMonitor::assignTimer(std::unique_ptr<QTimer> timer) {
  timer_ = std::move(timer);
}
