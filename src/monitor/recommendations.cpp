#include "monitor/recommendations.h"

#include "model/values.h"
#include "monitor/system_monitor.h"
#include "sampling/process_classification.h"
#include "sampling/sort_orders.h"
#include "sampling/stable_merge_sort.h"

#include <QSet>
#include <array>

namespace {

using Severity = Recommendation::Severity;

std::optional<std::int64_t> pidOfFirst(const QList<ProcessSample> &ordered) {
  if (ordered.isEmpty()) return std::nullopt;
  return ordered.first().pid;
}

QString gigabytesText(double megabytes) {
  return formatFixed(megabytes / 1024.0, 1);
}

// The processes of every group whose lower-cased name passes `matches`, in
// grouping order, with their resident memory added up.
struct Members {
  QList<ProcessSample> processes;
  double totalMB = 0;

  template <typename Matches>
  static Members of(const QList<ProcessGroup> &groups, const Matches &matches) {
    Members members;
    for (const ProcessGroup &group : groups) {
      if (!matches(group.key)) continue;
      for (const ProcessSample &process : group.processes) {
        members.processes.append(process);
        members.totalMB += process.rssMB;
      }
    }
    return members;
  }

  // The largest by resident memory; ties go to the earliest gathered.
  std::int64_t largestPid() const {
    return stableMergeSorted(processes, ProcessMemoryOrder{}).first().pid;
  }
};

std::optional<Recommendation> memoryPressureItem(double pressure, double freeGB,
                                                 std::optional<std::int64_t> largestPid) {
  if (pressure >= 85)
    return Recommendation(QStringLiteral("Memory pressure is high"),
                          QStringLiteral("Review the biggest memory users before purging caches. "
                                         "Quitting one heavy app usually helps more than forcing "
                                         "cache cleanup."),
                          Severity::urgent, largestPid);
  if (pressure >= 72)
    return Recommendation(QStringLiteral("Memory pressure is rising"),
                          QStringLiteral("You have ") + formatFixed(freeGB, 1) +
                              QStringLiteral(" GB free or reclaimable. Keep an eye on the top "
                                             "memory apps."),
                          Severity::caution, largestPid);
  return std::nullopt;
}

std::optional<Recommendation> cpuItem(double cpuPercent, const QList<ProcessSample> &byCPU) {
  if (cpuPercent >= 85) {
    const QString who = byCPU.isEmpty() ? QStringLiteral("A process") : byCPU.first().displayName();
    return Recommendation(QStringLiteral("CPU load is very high"),
                          who + QStringLiteral(" is currently the top CPU user. If the Mac feels "
                                               "hot or laggy, quit or restart that app."),
                          Severity::urgent, pidOfFirst(byCPU));
  }
  if (cpuPercent >= 65)
    return Recommendation(QStringLiteral("CPU is busy"),
                          QStringLiteral("If fans, battery drain, or lag are noticeable, sort by "
                                         "CPU and close work you are not using."),
                          Severity::caution, pidOfFirst(byCPU));
  return std::nullopt;
}

std::optional<Recommendation> heavyProcessItem(const QList<ProcessSample> &byMemory,
                                               double pressure) {
  if (byMemory.isEmpty() || !(byMemory.first().rssMB >= 2000)) return std::nullopt;
  const ProcessSample &heaviest = byMemory.first();
  return Recommendation(
      heaviest.displayName() + QStringLiteral(" is using ") + gigabytesText(heaviest.rssMB) +
          QStringLiteral(" GB"),
      QStringLiteral("Select it in Heavy Processes if you want Tarnwick to ask it to quit."),
      pressure >= 75 ? Severity::urgent : Severity::caution, heaviest.pid);
}

// Only the first browser that qualifies speaks; one item about helpers is
// enough to send the user to the browser.
std::optional<Recommendation> browserHelpersItem(const QList<ProcessGroup> &groups) {
  static const std::array<QString, 4> terms = {QStringLiteral("chrome"), QStringLiteral("safari"),
                                               QStringLiteral("firefox"), QStringLiteral("arc")};
  for (const QString &term : terms) {
    const Members members =
        Members::of(groups, [&](const QString &name) { return name.contains(term); });
    if (!(members.processes.size() > 7 || members.totalMB >= 2500)) continue;
    const QString browser = term.left(1).toUpper() + term.mid(1);
    return Recommendation(
        browser + QStringLiteral(" has ") + QString::number(members.processes.size()) +
            QStringLiteral(" helper processes"),
        QStringLiteral("Browser tabs and extensions are often the fastest win. "
                       "Close unused windows or restart the browser if memory "
                       "keeps climbing."),
        members.totalMB >= 4000 ? Severity::urgent : Severity::caution, members.largestPid());
  }
  return std::nullopt;
}

std::optional<Recommendation> dockerItem(const QList<ProcessGroup> &groups) {
  const Members members = Members::of(groups, isDockerProcess);
  if (!(members.totalMB >= 1500)) return std::nullopt;
  return Recommendation(QStringLiteral("Docker is holding ") + gigabytesText(members.totalMB) +
                            QStringLiteral(" GB"),
                        QStringLiteral("If you are not developing right now, quitting Docker "
                                       "Desktop can free a meaningful chunk of memory."),
                        Severity::caution, members.largestPid());
}

double mean(const QList<HistoryPoint> &points, double HistoryPoint::*field) {
  double sum = 0;
  for (const HistoryPoint &point : points)
    sum += point.*field;
  return sum / double(points.size());
}

} // namespace

bool isDockerProcess(const QString &name) {
  return name.contains(QLatin1String("docker"), Qt::CaseSensitive);
}

QList<Recommendation> makeRecommendations(const QList<ProcessSample> &processes, double freeGB,
                                          double pressure, double cpuPercent) {
  const QList<ProcessSample> byMemory = stableMergeSorted(processes, ProcessMemoryOrder{});
  const QList<ProcessSample> byCPU = stableMergeSorted(processes, ProcessCPUOrder{});
  const QList<ProcessGroup> groups =
      groupProcessesByApp(processes, [](const QString &name) { return name.toLower(); });

  QList<Recommendation> items;
  for (std::optional<Recommendation> item :
       {memoryPressureItem(pressure, freeGB, pidOfFirst(byMemory)), cpuItem(cpuPercent, byCPU),
        heavyProcessItem(byMemory, pressure), browserHelpersItem(groups), dockerItem(groups)}) {
    if (item) items.append(std::move(*item));
  }
  if (items.isEmpty())
    items.append(Recommendation(QStringLiteral("This Mac looks healthy"),
                                QStringLiteral("CPU and memory pressure are in a comfortable "
                                               "range. No optimization action is needed right "
                                               "now."),
                                Severity::info, std::nullopt));
  return items;
}

QList<Recommendation>
recommendationsWithSustainedLoad(const QList<Recommendation> &base,
                                 const QList<HistoryPoint> &history,
                                 const std::optional<SystemSnapshot> &snapshot) {
  // At 4 s a sample, 15 points are about a minute.
  const QList<HistoryPoint> window = history.mid(std::max<qsizetype>(0, history.size() - 15));
  if (window.size() < 10) return base;

  const double cpuAverage = mean(window, &HistoryPoint::cpu);
  const double memoryAverage = mean(window, &HistoryPoint::memory);
  std::optional<std::int64_t> topPid;
  if (snapshot && !snapshot->appImpacts.isEmpty()) topPid = snapshot->appImpacts.first().topPID;

  QList<Recommendation> items = base;
  if (cpuAverage >= 70)
    items.prepend(Recommendation(
        QStringLiteral("CPU has stayed high for about a minute"),
        QStringLiteral("This looks sustained rather than a brief spike. Check App Impact first, "
                       "then quit or restart the top app if the Mac feels sluggish."),
        cpuAverage >= 85 ? Severity::urgent : Severity::caution, topPid));
  if (memoryAverage >= 78)
    items.prepend(Recommendation(
        QStringLiteral("Memory pressure has stayed elevated"),
        QStringLiteral("Sustained memory pressure usually points to a browser, Docker, or a "
                       "development process holding onto RAM."),
        memoryAverage >= 88 ? Severity::urgent : Severity::caution, topPid));

  QList<Recommendation> kept;
  QSet<QString> seenTitles;
  for (Recommendation &item : items) {
    if (kept.size() == 5) break;
    if (seenTitles.contains(item.title)) continue;
    seenTitles.insert(item.title);
    kept.append(std::move(item));
  }
  return kept;
}

QList<Recommendation> SystemMonitor::buildRecommendations(const QList<Recommendation> &base) const {
  return recommendationsWithSustainedLoad(base, history(), snapshot());
}
