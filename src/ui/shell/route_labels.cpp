/*
 * Maps each route to its subtitle and symbol name through a table indexed by the enum's integer
 * value. It also folds the four Optimize workflows onto the one Optimize title and the one
 * Optimize sidebar row.
 */
#include "ui/shell/route_labels.h"

namespace {

struct RouteLabels {
  const char *subtitle;
  const char *systemImage;
};

// Indexed by the route's declaration order.
constexpr RouteLabels kLabels[] = {
    {"Health at a glance and the safest next step", "speedometer"},
    {"Activity Monitor-style list sorted by combined CPU and memory impact",
     "gauge.with.dots.needle.67percent"},
    {"Local app and process cleanup workflow", "wand.and.stars"},
    {"Overall CPU, memory, disk, backup, and cleanup guidance", "checklist.checked"},
    {"Explainable AI recommendations and action review", "sparkle.magnifyingglass"},
    {"Ask performance questions grounded in this Mac's live diagnostics", "message"},
    {"Tailscale fleet health, SSH setup, and remote actions", "network"},
    {"Trends, warnings, actions, and receipts", "clock.arrow.circlepath"},
    {"AI, automation, remote access, launch, and safety controls", "gearshape"},
};
// Adding or removing a route without its table row fails to compile, but reordering the enum still
// compiles, so the rows must be moved along with it.
static_assert(std::size(kLabels) == allAppRoutes.size());

const RouteLabels &labelsOf(AppRoute route) {
  // The route's integer value is the row index, e.g. the first declared route reads the first row.
  return kLabels[static_cast<std::size_t>(route)];
}

} // namespace

QString routeSubtitle(AppRoute route) {
  return QString::fromUtf8(labelsOf(route).subtitle);
}

QString routeSystemImage(AppRoute route) {
  // Symbol names are ASCII here, so Latin-1 decoding suffices; subtitles go through UTF-8.
  return QString::fromLatin1(labelsOf(route).systemImage);
}

bool isOptimizeWorkflow(AppRoute route) {
  return route == AppRoute::optimize || route == AppRoute::optimizationSuggestions ||
         route == AppRoute::aiAdvisor || route == AppRoute::chat;
}

QString pageTitle(AppRoute route) {
  return isOptimizeWorkflow(route) ? title(AppRoute::optimize) : title(route);
}

const QList<AppRoute> &sidebarRoutes() {
  static const QList<AppRoute> routes{AppRoute::overview,   AppRoute::load,    AppRoute::optimize,
                                      AppRoute::remoteMacs, AppRoute::history, AppRoute::settings};
  return routes;
}

AppRoute sidebarRow(AppRoute selectedRoute) {
  // Any Optimize workflow, e.g. chat, highlights the optimize row.
  return isOptimizeWorkflow(selectedRoute) ? AppRoute::optimize : selectedRoute;
}

AppRoute routeForSidebarRow(AppRoute row) {
  // The round trip holds: sidebarRow(optimizationSuggestions) is optimize, so the row just clicked
  // shows as selected.
  return row == AppRoute::optimize ? AppRoute::optimizationSuggestions : row;
}

QString sidebarIdentifier(AppRoute route) {
  return QStringLiteral("sidebar.") + rawValue(route);
}
