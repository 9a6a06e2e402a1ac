/*
 * Maps each route and dashboard section to its stored raw text, and each route to its title,
 * through two constant tables whose rows follow the enums' declaration order. Compile-time checks
 * prove that order, so lookups by case index straight into a row, while parsing scans the rows for
 * an exact match.
 */
#include "monitor/app_route.h"

#include <type_traits>

namespace {

struct RouteTexts {
  AppRoute route;
  const char *rawValue;
  const char *title;
};

constexpr RouteTexts routeTexts[] = {
    {AppRoute::overview, "overview", "Overview"},
    {AppRoute::load, "load", "Processes"},
    {AppRoute::optimize, "optimize", "Optimize"},
    {AppRoute::optimizationSuggestions, "optimizationSuggestions", "Suggestions"},
    {AppRoute::aiAdvisor, "aiAdvisor", "AI Advisor"},
    {AppRoute::chat, "chat", "Chat"},
    {AppRoute::remoteMacs, "remoteMacs", "Remote Macs"},
    {AppRoute::history, "history", "History"},
    {AppRoute::settings, "settings", "Settings"},
};

struct SectionText {
  DashboardSection section;
  const char *rawValue;
};

constexpr SectionText sectionTexts[] = {
    {DashboardSection::gauges, "gauges"},
    {DashboardSection::sessionInsights, "sessionInsights"},
    {DashboardSection::recentLoad, "recentLoad"},
    {DashboardSection::dailySummary, "dailySummary"},
    {DashboardSection::autoRules, "autoRules"},
    {DashboardSection::aiIntelligence, "aiIntelligence"},
    {DashboardSection::recommendations, "recommendations"},
    {DashboardSection::appImpact, "appImpact"},
    {DashboardSection::heavyProcesses, "heavyProcesses"},
    {DashboardSection::tailscale, "tailscale"},
    {DashboardSection::activityLog, "activityLog"},
};

// The tables list the cases in declaration order, so a case indexes its row.
template <typename Row, std::size_t n, typename Case, std::size_t m>
constexpr bool rowsFollowCases(const Row (&rows)[n], const std::array<Case, m> &cases) {
  if (n != m) return false;
  for (std::size_t i = 0; i < n; ++i) {
    // Each case's integer value must equal its position: AppRoute::history is 7, so it must sit in
    // the eighth row. The if constexpr picks the route or section field, since each row type has
    // only one of them.
    if (static_cast<std::size_t>(cases[i]) != i) return false;
    if constexpr (std::is_same_v<Case, AppRoute>) {
      if (rows[i].route != cases[i]) return false;
    } else if (rows[i].section != cases[i]) {
      return false;
    }
  }
  return true;
}
// Adding a case without a row, or putting rows out of order, fails the build here rather than
// shifting every lookup by one.
static_assert(rowsFollowCases(routeTexts, allAppRoutes));
static_assert(rowsFollowCases(sectionTexts, allDashboardSections));

const RouteTexts &textsOf(AppRoute route) {
  // Precondition: route is a declared case. The assertions above guarantee that the row at its
  // index holds that case.
  return routeTexts[static_cast<int>(route)];
}

} // namespace

QString rawValue(AppRoute route) {
  return QString::fromLatin1(textsOf(route).rawValue);
}

std::optional<AppRoute> appRouteFromRawValue(const QString &text) {
  // Matches raw values only, and case-sensitively: "history" gives AppRoute::history, but its
  // title "History" gives nothing.
  for (const auto &row : routeTexts)
    if (text == QLatin1String(row.rawValue)) return row.route;
  return std::nullopt;
}

QString title(AppRoute route) {
  return QString::fromLatin1(textsOf(route).title);
}

QString rawValue(DashboardSection section) {
  return QString::fromLatin1(sectionTexts[static_cast<int>(section)].rawValue);
}

std::optional<DashboardSection> dashboardSectionFromRawValue(const QString &text) {
  for (const auto &row : sectionTexts)
    if (text == QLatin1String(row.rawValue)) return row.section;
  return std::nullopt;
}
