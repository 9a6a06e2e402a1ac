/*
 * Turns the figures of one sampling pass into plain-sentence advice, then puts advice drawn from
 * recent history in front of it. makeRecommendations finds the largest and busiest process and
 * groups the rows by lower-cased name once. It then runs five rules in a fixed order, each giving
 * at most one item, and falls back to a single "healthy" item when none fires.
 * recommendationsWithSustainedLoad averages the last 15 history points and prepends up to two
 * sustained-load items. It then drops repeated titles and keeps at most five. buildRecommendations
 * feeds the store's own history and snapshot into that second step.
 */
#include "monitor/recommendations.h"

#include "model/values.h"
#include "monitor/system_monitor.h"
#include "sampling/process_classification.h"
#include "sampling/sort_orders.h"
#include "sampling/stable_merge_sort.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace {

using Severity = Recommendation::Severity;

// The first item in `order` among those that tie for the lead: what a
// stable sort would put in front, without sorting.
template <typename Items, typename Order>
const typename Items::value_type *firstInOrder(const Items &items, Order order) {
  // Returns nullptr for an empty range. An item replaces the current front only when it is
  // strictly before it, so among ties the earliest one seen stays.
  const typename Items::value_type *first = nullptr;
  for (const auto &item : items)
    if (!first || order(item, *first)) first = &item;
  return first;
}

// A missing process gives no pid, so an item can still be made without pointing at anything.
std::optional<std::int64_t> pidOf(const ProcessSample *process) {
  if (!process) return std::nullopt;
  return process->pid;
}

// Megabytes are divided by 1024 and shown with one decimal, e.g. 2560 MB gives "2.5".
QString gigabytesText(double megabytes) {
  return formatFixed(megabytes / 1024.0, 1);
}

// Searches the string's UTF-16 storage in place, without copying, as a case-sensitive substring
// match.
bool containsText(const QString &text, std::u16string_view part) {
  return std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()),
                             std::size_t(text.size()))
             .find(part) != std::u16string_view::npos;
}

// True for an empty view; any non-ASCII unit or capital A–Z forces the slower lowering path.
bool isAsciiWithoutCapitals(QStringView text) {
  for (const QChar c : text)
    if (c.unicode() >= 0x80 || (c >= u'A' && c <= u'Z')) return false;
  return true;
}

// The processes grouped by lower-cased display name, the way the browser and
// Docker rules look at them. Names match by canonical equivalence and a group
// keeps the spelling it was first seen under; groups are numbered in order of
// first appearance.
struct LowerCaseGroups {
  QStringList names;
  std::vector<qsizetype> groupOf; // per process

  explicit LowerCaseGroups(const QList<ProcessSample> &processes) {
    groupOf.reserve(std::size_t(processes.size()));
    QHash<QString, qsizetype> byCanonicalName;
    for (const ProcessSample &process : processes) {
      const QStringView name = displayNameView(process.command);
      // Nearly every name is lower-case ASCII already, its own canonical
      // form: it is looked up in place and copied only for a new group.
      const bool plain = isAsciiWithoutCapitals(name);
      // Built only for names that need lowering; for plain names it stays empty until a new group
      // needs an owned copy.
      QString lowered = plain ? QString() : name.toString().toLower();
      // For plain names this is a raw view into the process's command text, so it is used only for
      // the lookup and never stored as a key.
      const QString canonical =
          plain ? QString::fromRawData(name.data(), name.size()) : canonicalText(lowered);
      auto found = byCanonicalName.constFind(canonical);
      if (found == byCanonicalName.constEnd()) {
        // Here the key and the group's name become an owned copy, so no stored string points into
        // a process row.
        if (plain) lowered = name.toString();
        // The group number is the index the name is about to get in `names`, so groupOf values
        // index `names` directly.
        found = byCanonicalName.insert(plain ? lowered : canonical, names.size());
        names.append(std::move(lowered));
      }
      groupOf.push_back(*found);
    }
  }
};

// The processes of every group whose lower-cased name passes `matches`,
// group after group and each in input order, with their resident memory
// added up in that order.
struct Members {
  // Pointers into the caller's list; they stay valid only while that list is unchanged.
  std::vector<const ProcessSample *> processes;
  double totalMB = 0;

  template <typename Matches>
  static Members of(const QList<ProcessSample> &all, const LowerCaseGroups &groups,
                    const Matches &matches) {
    std::vector<bool> matched;
    matched.reserve(std::size_t(groups.names.size()));
    // `matches` runs once per group, not once per process.
    for (const QString &name : groups.names)
      matched.push_back(matches(name));
    Members members;
    // Returns empty members with a zero total when no group matches, skipping the scan and sort.
    if (std::find(matched.begin(), matched.end(), true) == matched.end()) return members;
    for (qsizetype i = 0; i < all.size(); ++i)
      if (matched[std::size_t(groups.groupOf[std::size_t(i)])])
        members.processes.push_back(&all[i]);
    // A stable sort by group number puts each group's processes together, in order of first
    // appearance, while keeping input order inside a group.
    stableMergeSort(members.processes, [&](const ProcessSample *a, const ProcessSample *b) {
      return groups.groupOf[std::size_t(a - all.data())] <
             groups.groupOf[std::size_t(b - all.data())];
    });
    // Summed in the sorted order, so the same rows always give the same floating-point total.
    for (const ProcessSample *process : members.processes)
      members.totalMB += process->rssMB;
    return members;
  }

  // The largest by resident memory; ties go to the earliest gathered.
  std::int64_t largestPid() const {
    // Dereferences without a check; callers call it only after a threshold that a non-empty list
    // must meet (a count over 7 or a positive total).
    return (*firstInOrder(processes,
                          [](const ProcessSample *a, const ProcessSample *b) {
                            return ProcessMemoryOrder{}(*a, *b);
                          }))
        ->pid;
  }
};

std::optional<Recommendation> memoryPressureItem(double pressure, double freeGB,
                                                 std::optional<std::int64_t> largestPid) {
  // From 85 up the item is urgent; from 72 to below 85 it is a caution, e.g. 80 gives "rising"
  // with the free figure; below 72 there is no item.
  if (pressure >= 85)
    return Recommendation(QStringLiteral("Memory pressure is high"),
                          QStringLiteral("Review the biggest memory users before purging caches. "
                                         "Quitting one heavy app usually helps more than forcing "
                                         "cache cleanup."),
                          Severity::urgent, largestPid, QStringLiteral("memory_pressure"));
  if (pressure >= 72)
    return Recommendation(QStringLiteral("Memory pressure is rising"),
                          QStringLiteral("You have ") + formatFixed(freeGB, 1) +
                              QStringLiteral(" GB free or reclaimable. Keep an eye on the top "
                                             "memory apps."),
                          Severity::caution, largestPid, QStringLiteral("memory_pressure"));
  return std::nullopt;
}

// `busiest`: the first process by CPU, if any.
std::optional<Recommendation> cpuItem(double cpuPercent, const ProcessSample *busiest) {
  if (cpuPercent >= 85) {
    // With no process at all, the text names "A process" and the item carries no pid.
    const QString who = busiest ? busiest->displayName() : QStringLiteral("A process");
    return Recommendation(QStringLiteral("CPU load is very high"),
                          who + QStringLiteral(" is currently the top CPU user. If the Mac feels "
                                               "hot or laggy, quit or restart that app."),
                          Severity::urgent, pidOf(busiest), QStringLiteral("cpu_load"));
  }
  if (cpuPercent >= 65)
    return Recommendation(QStringLiteral("CPU is busy"),
                          QStringLiteral("If fans, battery drain, or lag are noticeable, sort by "
                                         "CPU and close work you are not using."),
                          Severity::caution, pidOf(busiest), QStringLiteral("cpu_load"));
  return std::nullopt;
}

// `largest`: the first process by resident memory, if any.
std::optional<Recommendation> heavyProcessItem(const ProcessSample *largest, double pressure) {
  // Needs at least 2000 MB resident; written as a negated comparison, so a NaN size is also
  // rejected.
  if (!largest || !(largest->rssMB >= 2000)) return std::nullopt;
  return Recommendation(
      largest->displayName() + QStringLiteral(" is using ") + gigabytesText(largest->rssMB) +
          QStringLiteral(" GB"),
      QStringLiteral("Select it in Heavy Processes if you want Tarnwick to ask it to quit."),
      pressure >= 75 ? Severity::urgent : Severity::caution, largest->pid,
      QStringLiteral("heavy_process"));
}

// Only the first browser that qualifies speaks; one item about helpers is
// enough to send the user to the browser.
std::optional<Recommendation> browserHelpersItem(const QList<ProcessSample> &processes,
                                                 const LowerCaseGroups &groups) {
  // Tried in this order, and the first term whose groups qualify produces the only item. The match
  // is a substring test on lower-cased names.
  static constexpr std::array<std::u16string_view, 4> terms = {u"chrome", u"safari", u"firefox",
                                                               u"arc"};
  for (const std::u16string_view term : terms) {
    const Members members = Members::of(
        processes, groups, [&](const QString &name) { return containsText(name, term); });
    // Fires on more than 7 processes or at least 2500 MB, e.g. 5 processes holding 3000 MB
    // qualify.
    if (!(members.processes.size() > 7 || members.totalMB >= 2500)) continue;
    // The title capitalises the term's first letter, e.g. "firefox" becomes "Firefox".
    const QString browser = QStringView(term.data(), qsizetype(term.size())).toString();
    return Recommendation(browser.left(1).toUpper() + browser.mid(1) + QStringLiteral(" has ") +
                              QString::number(members.processes.size()) +
                              QStringLiteral(" helper processes"),
                          QStringLiteral("Browser tabs and extensions are often the fastest win. "
                                         "Close unused windows or restart the browser if memory "
                                         "keeps climbing."),
                          members.totalMB >= 4000 ? Severity::urgent : Severity::caution,
                          members.largestPid(), QStringLiteral("browser_helpers"));
  }
  return std::nullopt;
}

std::optional<Recommendation> dockerItem(const QList<ProcessSample> &processes,
                                         const LowerCaseGroups &groups) {
  // isDockerProcess compares case-sensitively, which holds here because group names are already
  // lower-cased.
  const Members members = Members::of(processes, groups, isDockerProcess);
  // The whole Docker group must hold at least 1500 MB. The item is always a caution, never urgent.
  if (!(members.totalMB >= 1500)) return std::nullopt;
  return Recommendation(QStringLiteral("Docker is holding ") + gigabytesText(members.totalMB) +
                            QStringLiteral(" GB"),
                        QStringLiteral("If you are not developing right now, quitting Docker "
                                       "Desktop can free a meaningful chunk of memory."),
                        Severity::caution, members.largestPid(), QStringLiteral("docker_memory"));
}

// Divides by the count, so an empty list would give NaN; its only caller passes at least 10
// points.
double mean(const QList<HistoryPoint> &points, double HistoryPoint::*field) {
  double sum = 0;
  for (const HistoryPoint &point : points)
    sum += point.*field;
  return sum / double(points.size());
}

} // namespace

bool isDockerProcess(const QString &name) {
  return containsText(name, u"docker");
}

QList<Recommendation> makeRecommendations(const QList<ProcessSample> &processes, double freeGB,
                                          double pressure, double cpuPercent) {
  // Both leaders are found once and shared by the rules that need them.
  const ProcessSample *largest = firstInOrder(processes, ProcessMemoryOrder{});
  const ProcessSample *busiest = firstInOrder(processes, ProcessCPUOrder{});
  const LowerCaseGroups groups(processes);

  QList<Recommendation> items;
  // The order of this list is the order the items appear in.
  for (std::optional<Recommendation> item :
       {memoryPressureItem(pressure, freeGB, pidOf(largest)), cpuItem(cpuPercent, busiest),
        heavyProcessItem(largest, pressure), browserHelpersItem(processes, groups),
        dockerItem(processes, groups)}) {
    if (item) items.append(std::move(*item));
  }
  // Only when no rule produced an item.
  if (items.isEmpty())
    items.append(Recommendation(QStringLiteral("This Mac looks healthy"),
                                QStringLiteral("CPU and memory pressure are in a comfortable "
                                               "range. No optimization action is needed right "
                                               "now."),
                                Severity::info, std::nullopt, QStringLiteral("healthy")));
  return items;
}

QList<Recommendation>
recommendationsWithSustainedLoad(const QList<Recommendation> &base,
                                 const QList<HistoryPoint> &history,
                                 const std::optional<SystemSnapshot> &snapshot) {
  // At 4 s a sample, 15 points are about a minute.
  const QList<HistoryPoint> window = history.mid(std::max<qsizetype>(0, history.size() - 15));
  // For example, with 12 points the window holds all 12 and is used, while with 9 points `base` is
  // returned untouched.
  if (window.size() < 10) return base;

  const double cpuAverage = mean(window, &HistoryPoint::cpu);
  const double memoryAverage = mean(window, &HistoryPoint::memory);
  std::optional<std::int64_t> topPid;
  // Without a snapshot or app groups, the sustained items point at no process.
  if (snapshot && !snapshot->appImpacts.isEmpty()) topPid = snapshot->appImpacts.first().topPID;

  QList<Recommendation> items = base;
  // An average of 75 gives a caution and 90 gives urgent.
  if (cpuAverage >= 70)
    items.prepend(Recommendation(
        QStringLiteral("CPU has stayed high for about a minute"),
        QStringLiteral("This looks sustained rather than a brief spike. Check App Impact first, "
                       "then quit or restart the top app if the Mac feels sluggish."),
        cpuAverage >= 85 ? Severity::urgent : Severity::caution, topPid,
        QStringLiteral("sustained_cpu")));
  // Prepended after the CPU item, so when both fire the memory item comes first.
  if (memoryAverage >= 78)
    items.prepend(Recommendation(
        QStringLiteral("Memory pressure has stayed elevated"),
        QStringLiteral("Sustained memory pressure usually points to a browser, Docker, or a "
                       "development process holding onto RAM."),
        memoryAverage >= 88 ? Severity::urgent : Severity::caution, topPid,
        QStringLiteral("sustained_memory")));

  // Earlier items win a title clash, so sustained items are kept over base items of the same
  // title. Collection stops once five are kept.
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

// Reads the store's history and latest snapshot and passes them with the given base list.
QList<Recommendation> SystemMonitor::buildRecommendations(const QList<Recommendation> &base) const {
  return recommendationsWithSustainedLoad(base, history(), snapshot());
}
