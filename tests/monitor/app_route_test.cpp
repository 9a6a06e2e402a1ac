/*
 * Checks the text conversions of app routes and dashboard sections: each declared value survives a
 * round trip through its raw name, the lists keep declaration order, and titles may differ from
 * raw names.
 */
#include "monitor/app_route.h"

#include <gtest/gtest.h>

namespace {

TEST(AppRoute, RawValuesRoundTripInDeclarationOrder) {
  ASSERT_EQ(allAppRoutes.size(), 9u);
  EXPECT_EQ(allAppRoutes.front(), AppRoute::overview);
  EXPECT_EQ(allAppRoutes.back(), AppRoute::settings);
  for (AppRoute route : allAppRoutes)
    EXPECT_EQ(appRouteFromRawValue(rawValue(route)), route) << rawValue(route).toStdString();
  EXPECT_EQ(appRouteFromRawValue("optimizationSuggestions"), AppRoute::optimizationSuggestions);
  // Titles are display names, not raw names: load shows as Processes.
  EXPECT_EQ(title(AppRoute::load), "Processes");
  EXPECT_EQ(title(AppRoute::optimizationSuggestions), "Suggestions");

  ASSERT_EQ(allDashboardSections.size(), 11u);
  EXPECT_EQ(allDashboardSections.front(), DashboardSection::gauges);
  EXPECT_EQ(allDashboardSections.back(), DashboardSection::activityLog);
  for (DashboardSection section : allDashboardSections)
    EXPECT_EQ(dashboardSectionFromRawValue(rawValue(section)), section);
}

// Conversion matches raw names exactly and case-sensitively; padding, other case, a prefix or
// empty text all give nullopt.
TEST(AppRoute, OnlyExactCaseNamesConvert) {
  for (const char *text :
       {"Overview", "overview ", " overview", "", "OVERVIEW", "sidebar.overview"})
    EXPECT_EQ(appRouteFromRawValue(text), std::nullopt) << text;
  for (const char *text : {"ActivityLog", "activitylog", "activityLog\n", ""})
    EXPECT_EQ(dashboardSectionFromRawValue(text), std::nullopt) << text;
}

} // namespace
