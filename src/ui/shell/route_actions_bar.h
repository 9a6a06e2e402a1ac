#pragma once

// The header's route buttons. Every route's buttons are made once; a sync
// shows the current route's set and restates their texts and enabled states
// from the store, so a busy flag or a saved key shows at once.

#include <QList>
#include <QWidget>

#include "ui/kit/route_actions.h"

class QPushButton;
class SystemMonitor;

class RouteActionsBar : public QWidget {
  Q_OBJECT
public:
  explicit RouteActionsBar(SystemMonitor &monitor, QWidget *parent = nullptr);

  void sync(AppRoute route);
  // The buttons shown for the route, left to right.
  QList<QPushButton *> buttons(AppRoute route) const;

signals:
  // After a button's operation ran; the header re-syncs from the store.
  void triggered();

private:
  struct Entry {
    RouteAction action;
    QPushButton *button = nullptr;
  };

  void syncEntry(const Entry &entry) const;

  SystemMonitor &monitor_;
  QList<Entry> entries_;
};
