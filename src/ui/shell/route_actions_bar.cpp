/*
 * Builds every route's buttons once, hidden, and keeps each beside its action in entries_. sync
 * shows only the buttons whose action belongs to the given route and restates their titles and
 * enabled states from the monitor. A click runs the action against the monitor and then emits
 * triggered.
 */
#include "ui/shell/route_actions_bar.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "monitor/system_monitor.h"
#include "ui/kit/symbol_icon.h"

RouteActionsBar::RouteActionsBar(SystemMonitor &monitor, QWidget *parent)
    : QWidget(parent), monitor_(monitor) {
  auto *row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  for (AppRoute route : allAppRoutes) {
    for (RouteAction &action : routeActions(route)) {
      auto *button = new QPushButton(this);
      if (!action.identifier.isEmpty()) button->setObjectName(action.identifier);
      button->setIcon(symbolIcon(action.symbol));
      button->setProperty("symbolName", action.symbol);
      button->setProperty("route", rawValue(route));
      button->setAutoDefault(false);
      button->hide();
      row->addWidget(button);
      entries_.append(Entry{std::move(action), button});
      // Captures the index rather than a reference into entries_, because later appends can
      // reallocate the list and leave a reference dangling.
      const qsizetype index = entries_.size() - 1;
      connect(button, &QPushButton::clicked, this, [this, index] {
        // Copied: the operation may publish changes that re-sync this bar.
        const RouteAction action = entries_.at(index).action;
        action.trigger(monitor_);
        emit triggered();
      });
    }
  }
}

void RouteActionsBar::syncEntry(const Entry &entry) const {
  const QString title = entry.action.title(monitor_);
  // The text is set only when it changes, so a sync with nothing new does not disturb the button's
  // text.
  if (entry.button->text() != title) entry.button->setText(title);
  entry.button->setEnabled(entry.action.enabled(monitor_));
}

void RouteActionsBar::sync(AppRoute route) {
  for (const Entry &entry : entries_) {
    const bool shown = entry.action.route == route;
    if (shown) syncEntry(entry);
    // Hidden buttons skip syncEntry, so title and enabled callbacks run only for the current
    // route's actions.
    entry.button->setVisible(shown);
  }
}

QList<QPushButton *> RouteActionsBar::buttons(AppRoute route) const {
  QList<QPushButton *> shown;
  for (const Entry &entry : entries_)
    if (entry.action.route == route) shown.append(entry.button);
  return shown;
}
