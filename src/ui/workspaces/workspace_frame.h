#pragma once

// The two pieces that frame the detail pane's pages: the Optimize Workspace
// header above the four Optimize workflow pages (a segmented picker bound to
// the route and a caption for the current workflow), and the
// operation-target bar under every page, which always says what a local
// action would act on.

#include <QFrame>

#include "monitor/app_route.h"

class QLabel;
class QPushButton;
class ElidingLabel;
class ProtectedCapsule;
class SegmentedPicker;
class SystemMonitor;

// The four Optimize routes, in picker order.
const std::array<AppRoute, 4> &optimizeWorkflowRoutes();
// The caption under the picker for an Optimize route; empty for others.
QString optimizeWorkflowCaption(AppRoute route);

class OptimizeWorkspaceHeader : public QFrame {
  Q_OBJECT
public:
  explicit OptimizeWorkspaceHeader(SystemMonitor &monitor, QWidget *parent = nullptr);
  // Restates the picker and the caption from `selectedRoute`.
  void sync();

  SegmentedPicker *picker() const { return picker_; }
  QLabel *caption() const { return caption_; }

protected:
  void paintEvent(QPaintEvent *event) override;

private:
  SystemMonitor &monitor_;
  SegmentedPicker *picker_;
  QLabel *caption_;
};

class OperationTargetBar : public QWidget {
  Q_OBJECT
public:
  explicit OperationTargetBar(SystemMonitor &monitor, QWidget *parent = nullptr);
  // Restates the bar from `operationTargetDescription`.
  void sync();

protected:
  void paintEvent(QPaintEvent *event) override;
  // Its symbol follows the palette in use.
  void changeEvent(QEvent *event) override;

private:
  SystemMonitor &monitor_;
  QLabel *symbol_;
  QLabel *empty_;
  QWidget *target_;
  ElidingLabel *title_;
  ElidingLabel *detail_;
  ProtectedCapsule *capsule_;
  QPushButton *choose_;
  QPushButton *review_;
  QPushButton *clear_;
};
