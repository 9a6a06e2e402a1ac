#pragma once

// The buttons of the page header's third row, per route: what each shows,
// when it is disabled and which one store operation it calls. Kept as data
// so the header builds every button once and only restates text and
// enabled state on each change.

#include <QList>
#include <QString>
#include <functional>

#include "monitor/app_route.h"

class SystemMonitor;

struct RouteAction {
  AppRoute route = AppRoute::overview;
  QString symbol;
  // The accessibility identifier; empty for the buttons that carry none.
  QString identifier;
  // The text shown now: a busy text replaces the title while its flag is set.
  std::function<QString(const SystemMonitor &)> title;
  std::function<bool(const SystemMonitor &)> enabled;
  std::function<void(SystemMonitor &)> trigger;
};

// The route's buttons, left to right.
QList<RouteAction> routeActions(AppRoute route);

// The page switch behind every route button.
void setRoute(SystemMonitor &monitor, AppRoute route);

// The Analyze label's text: the AI title while an OpenAI key is saved, the
// local one otherwise.
QString analyzeButtonTitle(const SystemMonitor &monitor, const QString &aiTitle,
                           const QString &localTitle);
