/*
 * Builds each route's header buttons as RouteAction values whose title, enabled and trigger are
 * callables over SystemMonitor, so the header can evaluate them again on every change without
 * rebuilding buttons. fixedTitle and busyTitle make the title callables, always and analyzerIdle
 * serve as enabled predicates, and action packs the parts in RouteAction's field order. Each
 * trigger makes one SystemMonitor call or switches the page through setRoute.
 */
#include "ui/kit/route_actions.h"

#include "monitor/system_monitor.h"

namespace {

// The text is converted from UTF-8 once, when the list is built, and captured by value.
auto fixedTitle(const char *text) {
  return [title = QString::fromUtf8(text)](const SystemMonitor &) { return title; };
}

// busy is a plain function pointer; the captureless lambdas passed below convert to it.
auto busyTitle(const char *text, const char *busyText, bool (*busy)(const SystemMonitor &)) {
  return [title = QString::fromUtf8(text), busyText = QString::fromUtf8(busyText),
          busy](const SystemMonitor &monitor) { return busy(monitor) ? busyText : title; };
}

bool always(const SystemMonitor &) {
  return true;
}

// The overview and AI advisor headers share this title.
QString headerAnalyzeTitle(const SystemMonitor &monitor) {
  return analyzeButtonTitle(monitor, QStringLiteral("AI Analyze"), QStringLiteral("Local Analyze"));
}

// Keeps Analyze disabled while an AI request runs.
bool analyzerIdle(const SystemMonitor &monitor) {
  return !monitor.aiBusy();
}

// Symbol and identifier are read as Latin-1; the identifier defaults to empty, and only the
// overview buttons pass one.
RouteAction action(AppRoute route, const char *symbol,
                   std::function<QString(const SystemMonitor &)> title,
                   std::function<bool(const SystemMonitor &)> enabled,
                   std::function<void(SystemMonitor &)> trigger, const char *identifier = "") {
  return RouteAction{route,
                     QString::fromLatin1(symbol),
                     QString::fromLatin1(identifier),
                     std::move(title),
                     std::move(enabled),
                     std::move(trigger)};
}

} // namespace

void setRoute(SystemMonitor &monitor, AppRoute route) {
  monitor.assignSelectedRoute(route);
}

QString analyzeButtonTitle(const SystemMonitor &monitor, const QString &aiTitle,
                           const QString &localTitle) {
  return monitor.openAIKeySaved() ? aiTitle : localTitle;
}

// An unlisted route, or a value outside the cases below, falls through to the empty list at the
// end.
QList<RouteAction> routeActions(AppRoute route) {
  using R = AppRoute;
  switch (route) {
  case R::overview:
    // Review Cleanup only switches the page to the optimization suggestions route.
    return {action(
                route, "wand.and.stars", fixedTitle("Review Cleanup"), always,
                [](SystemMonitor &m) { setRoute(m, R::optimizationSuggestions); },
                "overview.review-cleanup"),
            action(
                route, "sparkle.magnifyingglass", headerAnalyzeTitle, analyzerIdle,
                [](SystemMonitor &m) { m.analyzeWithAI(); }, "overview.analyze")};
  case R::load:
    return {action(route, "scope", fixedTitle("Select Top"), always,
                   [](SystemMonitor &m) { m.selectTopOffender(); }),
            action(route, "gauge.with.dots.needle.67percent", fixedTitle("Activity Monitor"),
                   always, [](SystemMonitor &m) { m.openActivityMonitor(); })};
  case R::optimize:
    return {action(route, "scope", fixedTitle("Select Top"), always,
                   [](SystemMonitor &m) { m.selectTopOffender(); }),
            action(route, "square.stack.3d.up", fixedTitle("Top App"), always,
                   [](SystemMonitor &m) { m.selectTopAppGroup(); }),
            action(route, "sparkles", fixedTitle("Purge"), always,
                   [](SystemMonitor &m) { m.requestPurgeCaches(); }),
            action(route, "gauge.with.dots.needle.67percent", fixedTitle("Activity"), always,
                   [](SystemMonitor &m) { m.openActivityMonitor(); })};
  case R::optimizationSuggestions:
    // Title and enabled read the same flag, so the button is disabled exactly while it reads
    // Analyzing.
    return {action(
        route, "externaldrive.badge.magnifyingglass",
        busyTitle("Analyze Storage", "Analyzing",
                  [](const SystemMonitor &m) { return m.storageAnalyzerBusy(); }),
        [](const SystemMonitor &m) { return !m.storageAnalyzerBusy(); },
        [](SystemMonitor &m) { m.analyzeStorage(); })};
  case R::aiAdvisor:
    return {action(route, "sparkle.magnifyingglass", headerAnalyzeTitle, analyzerIdle,
                   [](SystemMonitor &m) { m.analyzeWithAI(); }),
            action(route, "message", fixedTitle("Open Chat"), always,
                   [](SystemMonitor &m) { setRoute(m, R::chat); })};
  case R::chat:
    return {
        action(
            route, "paperplane",
            busyTitle("Send", "Asking", [](const SystemMonitor &m) { return m.aiChatBusy(); }),
            [](const SystemMonitor &m) {
              // Input of blanks alone trims to empty and keeps Send disabled.
              return !m.aiChatBusy() && !m.aiChatInput().trimmed().isEmpty();
            },
            [](SystemMonitor &m) { m.askAIChat(); }),
        action(
            route, "trash", fixedTitle("Clear"),
            [](const SystemMonitor &m) { return !m.aiChatBusy() && !m.aiChatMessages().isEmpty(); },
            [](SystemMonitor &m) { m.clearAIChat(); })};
  // Scanning follows the same pattern: disabled while the scan flag is set and its busy text
  // shows.
  case R::remoteMacs:
    return {action(
                route, "network",
                busyTitle("Scan Remotes", "Scanning",
                          [](const SystemMonitor &m) { return m.remoteScanInProgress(); }),
                [](const SystemMonitor &m) { return !m.remoteScanInProgress(); },
                [](SystemMonitor &m) { m.scanRemoteMacs(); }),
            action(route, "point.3.connected.trianglepath.dotted", fixedTitle("Open Tailscale"),
                   always, [](SystemMonitor &m) { m.openTailscaleApp(); })};
  case R::history:
    return {action(route, "square.and.arrow.up", fixedTitle("Export"), always,
                   [](SystemMonitor &m) { m.exportDiagnostics(); }),
            action(route, "doc.on.doc", fixedTitle("Copy Report"), always,
                   [](SystemMonitor &m) { m.copyReport(); })};
  case R::settings:
    return {action(route, "gearshape", fixedTitle("Open Settings Sheet"), always,
                   [](SystemMonitor &m) { m.openSettings(); })};
  }
  // Reached only for a route value no case handles.
  return {};
}
