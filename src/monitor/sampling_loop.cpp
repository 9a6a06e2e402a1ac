#include "monitor/system_monitor.h"

#include "model/stored_json.h"
#include "model/values.h"
#include "monitor/counter_ranking.h"
#include "monitor/recommendations.h"
#include "sampling/process_classification.h"
#include "sampling/sort_orders.h"
#include "sampling/stable_merge_sort.h"
#include "sampling/system_cpu_load_reader.h"
#include "sampling/vannic_system_metrics_reader.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <algorithm>

namespace {

constexpr qsizetype kTopProcessCount = 120;
constexpr qsizetype kAppImpactCount = 14;
constexpr double kAppImpactMinimumCPU = 1.0;
constexpr double kAppImpactMinimumMemoryMB = 80.0;
constexpr double kFallbackCPUCap = 100.0;
// The counter is cut back when it reaches this many names...
constexpr qsizetype kTopAppCutAt = 81;
// ...to this many, the most counted first.
constexpr qsizetype kTopAppKeep = 40;
// Passes mostly wait on children, so several may be blocked at once.

template <typename T> QList<T> lastOf(const QList<T> &list, qsizetype count) {
  return list.size() > count ? list.mid(list.size() - count) : list;
}

void tell(const std::function<void(const QString &)> &observer, const QString &hook) {
  if (observer) observer(hook);
}

} // namespace

std::unique_ptr<QThreadPool> SystemMonitor::makeWorkerPool(int threads) {
  auto pool = std::make_unique<QThreadPool>();
  pool->setMaxThreadCount(threads);
  return pool;
}

void SystemMonitor::waitForBackgroundWork() {
  samplingPool_->waitForDone();
  actionPool_->waitForDone();
  longJobPool_->waitForDone();
}

void SystemMonitor::beginQuit() {
  stop();
  // Written before another copy may start and read the settings.
  if (historyUnsaved_) saveHistory();
  handback_->end();
  // Every child of a pass, an action or a long job is stopped as its deadline
  // would stop it, and nothing new is started; the blocked workers return.
  services_.launcher->shutDown();
}

bool SystemMonitor::shutDownBackgroundWork(int waitMilliseconds) {
  beginQuit();
  QDeadlineTimer deadline(waitMilliseconds);
  bool idle = true;
  for (std::unique_ptr<QThreadPool> *pool : {&samplingPool_, &actionPool_, &longJobPool_}) {
    if (!*pool) continue;
    (*pool)->clear();
    const qint64 left = deadline.remainingTime();
    if ((*pool)->waitForDone(static_cast<int>(std::clamp<qint64>(left, 0, waitMilliseconds))))
      continue;
    // Its destructor would wait without end.
    qWarning("A background job did not finish in time at quit; leaving it behind.");
    (void)pool->release();
    idle = false;
  }
  return idle;
}

void SystemMonitor::start() {
  if (isStarted()) return;
  assignIsStarted(true);
  tell(automationHookObserver_, QStringLiteral("configureNotificationCategories"));
  configureNotificationCategories();
  refresh();

  auto timer = std::make_unique<QTimer>();
  timer->setInterval(samplingIntervalMilliseconds);
  // The timer lives inside the store, but holds it only weakly all the same.
  QPointer<SystemMonitor> weak(this);
  connect(timer.get(), &QTimer::timeout, timer.get(), [weak] {
    if (weak) weak->refresh();
  });
  timer->start();
  assignTimer(std::move(timer));
}

void SystemMonitor::stop() {
  assignTimer(nullptr);
}

void SystemMonitor::refresh() {
  // The pass gets its own copy: the live list belongs to the main thread.
  const TextSet neverQuit = protectedAppNames();
  const std::uint64_t number = ++samplePassesStarted_;
  samplingPool_->start([this, handback = handback_, neverQuit, number] {
    // A pass reads the store's readers, whose children end at quit; the
    // result goes back only through the handback.
    SampledPass pass = samplePass(neverQuit);
    pass.number = number;
    handback->post([pass = std::move(pass)](SystemMonitor &store) { store.applySample(pass); });
  });
}

SystemMonitor::SampledPass SystemMonitor::samplePass(const TextSet &neverQuit) {
  const VannicSystemMetricsReader &metrics = *vannicMetrics();
  SampledPass pass;
  pass.rows = metrics.sampleProcesses(&pass.processStarts);
  const MemorySnapshot memory = metrics.readMemoryMetrics();
  const DiskSnapshot disk = metrics.homeVolumeCapacityGB();
  pass.devices = readTailscaleDevices();
  pass.healthIssues = readTailscaleHealthIssues();
  double rowCPU = 0;
  for (const ProcessSample &row : pass.rows)
    rowCPU += row.cpu;
  const std::optional<double> tickCPU = systemCPULoad()->sample();
  QString pressureText = metrics.memoryPressureText();

  QList<ProcessSample> top = stableMergeSorted(pass.rows, ProcessLoadOrder{});
  if (top.size() > kTopProcessCount) top.resize(kTopProcessCount);

  // Every row counts towards its group, not only the busiest ones.
  QList<AppImpact> impacts =
      makeAppImpacts(pass.rows, NeverQuitNames(neverQuit),
                     ProcessIdentity::current(services().protectedProcesses));
  impacts.removeIf([](const AppImpact &impact) {
    return !(impact.totalCPU >= kAppImpactMinimumCPU ||
             impact.totalMemoryMB >= kAppImpactMinimumMemoryMB);
  });
  stableMergeSort(impacts, AppImpactLoadOrder{});
  if (impacts.size() > kAppImpactCount) impacts.resize(kAppImpactCount);

  const double cpuPercent = tickCPU ? *tickCPU : std::min(rowCPU / cpuCount(), kFallbackCPUCap);
  pass.baseRecommendations =
      makeRecommendations(pass.rows, memory.freeGB, memory.pressure, cpuPercent);
  pass.impacts = impacts;
  pass.snapshot = SystemSnapshot(memory, disk, cpuPercent, std::move(top), std::move(impacts),
                                 std::move(pressureText), services().clock->now());
  return pass;
}

void SystemMonitor::applySample(const SampledPass &pass) {
  // Passes overlap, and a slow one may finish after a pass that started
  // later: applying it would put older figures over newer ones and add an
  // out-of-order history point.
  if (pass.number <= lastAppliedSamplePass_) return;
  lastAppliedSamplePass_ = pass.number;
  const ChangeBatch batch(*this);

  assignLatestProcesses(pass.rows);
  latestProcessStarts_ = pass.processStarts;
  assignSnapshot(pass.snapshot);
  assignTailDevices(pass.devices);
  assignTailscaleHealthIssues(pass.healthIssues);
  appendHistoryPoint(pass.snapshot);

  if (!pass.impacts.isEmpty()) {
    AppSampleCounts counts = topAppSamples();
    counts[pass.impacts.first().name] += 1;
    if (counts.size() >= kTopAppCutAt) {
      AppSampleCounts kept;
      for (const TallyEntry &entry : sortedCountsByValue(counts).mid(0, kTopAppKeep))
        kept.insert(entry.name, entry.count);
      counts = kept;
    }
    assignTopAppSamples(counts);
  }

  assignSessionInsights(buildSessionInsights());
  assignRecommendations(buildRecommendations(pass.baseRecommendations));
  tell(automationHookObserver_, QStringLiteral("applyAutoRules"));
  applyAutoRules(pass.snapshot);
  tell(automationHookObserver_, QStringLiteral("sendHighLoadWarningIfNeeded"));
  sendHighLoadWarningIfNeeded(pass.snapshot);
}

void SystemMonitor::appendHistoryPoint(const SystemSnapshot &snapshot) {
  QList<HistoryPoint> points = history();
  points.append(
      HistoryPoint(newUuid(), snapshot.sampledAt, snapshot.cpuPercent, snapshot.memory.pressure));
  // The load at start-up may hold up to the saved count; the first append
  // cuts it to the live cap.
  assignHistory(lastOf(points, historyCapacity));
  historyUnsaved_ = true;
  saveHistoryIfDue();
}

void SystemMonitor::saveHistoryIfDue() {
  if (historySavedAgo_.isValid() && !historySavedAgo_.hasExpired(historySaveSpacingMilliseconds))
    return;
  saveHistory();
}

void SystemMonitor::saveHistory() {
  historySavedAgo_.start();
  historyUnsaved_ = false;
  // A history that cannot be encoded leaves the last saved one in place.
  if (const std::optional<QByteArray> data =
          encodeHistoryPoints(lastOf(history(), historySaveCapacity)))
    services().preferences->setValue(historyKey(), *data);
}
