#pragma once

#include <QString>
#include <array>
#include <optional>

// The pages of the main window. A route's identity (list keys, the "sidebar."
// accessibility identifiers) is its raw value.
enum class AppRoute {
  overview,
  load,
  optimize,
  optimizationSuggestions,
  aiAdvisor,
  chat,
  remoteMacs,
  history,
  settings,
};

inline constexpr std::array<AppRoute, 9> allAppRoutes{
    AppRoute::overview,  AppRoute::load, AppRoute::optimize,   AppRoute::optimizationSuggestions,
    AppRoute::aiAdvisor, AppRoute::chat, AppRoute::remoteMacs, AppRoute::history,
    AppRoute::settings};

// The case name.
QString rawValue(AppRoute route);
// Exact, case-sensitive match of a case name; anything else gives nothing.
std::optional<AppRoute> appRouteFromRawValue(const QString &text);
// Sidebar and header title.
QString title(AppRoute route);

// The overview's collapsible sections. The store keeps collapsed ones as raw
// values, and keeps stored texts that match no case as they are.
enum class DashboardSection {
  gauges,
  sessionInsights,
  recentLoad,
  dailySummary,
  autoRules,
  aiIntelligence,
  recommendations,
  appImpact,
  heavyProcesses,
  tailscale,
  activityLog,
};

inline constexpr std::array<DashboardSection, 11> allDashboardSections{
    DashboardSection::gauges,          DashboardSection::sessionInsights,
    DashboardSection::recentLoad,      DashboardSection::dailySummary,
    DashboardSection::autoRules,       DashboardSection::aiIntelligence,
    DashboardSection::recommendations, DashboardSection::appImpact,
    DashboardSection::heavyProcesses,  DashboardSection::tailscale,
    DashboardSection::activityLog};

QString rawValue(DashboardSection section);
std::optional<DashboardSection> dashboardSectionFromRawValue(const QString &text);
