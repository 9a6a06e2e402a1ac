#pragma once

// What the window shows for each page: the sidebar and header symbol, the
// subtitle under the page title, and the header title (the four Optimize
// workflows share the one "Optimize" title and keep their own subtitles).

#include <QList>
#include <QString>

#include "monitor/app_route.h"

QString routeSubtitle(AppRoute route);
QString routeSystemImage(AppRoute route);
QString pageTitle(AppRoute route);

// The Optimize workspace's four workflows: optimize, optimizationSuggestions,
// aiAdvisor and chat.
bool isOptimizeWorkflow(AppRoute route);

// The six routes the sidebar lists, in order; the other three workflows are
// reached through the Optimize row.
const QList<AppRoute> &sidebarRoutes();
// The sidebar row that stands for the current route.
AppRoute sidebarRow(AppRoute selectedRoute);
// The route a click on a sidebar row stores: the Optimize row opens the
// Recommended workflow, never the Cleanup one.
AppRoute routeForSidebarRow(AppRoute row);
// "sidebar.<raw value>".
QString sidebarIdentifier(AppRoute route);
