#pragma once

// The band at the top of the detail column: badge, page title, subtitle and
// version; the status line with the warning-threshold slider; the route's
// buttons and Refresh. It keeps no state: sync restates it from the store for
// the route the detail pane read.

#include <QWidget>

#include "monitor/app_route.h"

class AppBadge;
class QLabel;
class QSlider;
class QToolButton;
class RouteActionsBar;
class StatusLine;
class SystemMonitor;

class PageHeader : public QWidget {
  Q_OBJECT
public:
  explicit PageHeader(SystemMonitor &monitor, QWidget *parent = nullptr);

  void sync(AppRoute route);

  RouteActionsBar *actions() const { return actions_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  void syncThreshold();

  SystemMonitor &monitor_;
  AppRoute route_ = AppRoute::overview;
  AppBadge *badge_ = nullptr;
  QLabel *title_;
  QLabel *subtitle_;
  QLabel *version_;
  StatusLine *status_;
  QLabel *thresholdLabel_;
  QSlider *threshold_;
  RouteActionsBar *actions_;
  QToolButton *refresh_;
};

// "Warn at 82%": the threshold's whole part, truncated toward zero.
QString thresholdLabelText(double warningThreshold);
