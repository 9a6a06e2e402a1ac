#pragma once

// A page of the detail pane built on the workspace kit. The pane builds it
// once, when its route is first shown after the first sample, and calls
// sync() whenever something the page reads may have changed; sync()
// restates the page from the store in place.

#include <QWidget>

#include "monitor/app_route.h"

class SystemMonitor;

class WorkspacePage : public QWidget {
  Q_OBJECT
public:
  using QWidget::QWidget;
  virtual void sync() = 0;
};

// The page of a route, or null for the routes whose page lives elsewhere.
WorkspacePage *makeWorkspacePage(AppRoute route, SystemMonitor &monitor, QWidget *parent);
