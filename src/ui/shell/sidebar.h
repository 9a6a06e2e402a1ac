#pragma once

// The route list on the window's left: six rows with single selection. The
// selection follows the store's route (all four Optimize workflows select the
// Optimize row); choosing a row stores its route.

#include <QList>
#include <QWidget>

#include "monitor/app_route.h"

class QToolButton;
class SystemMonitor;

class Sidebar : public QWidget {
  Q_OBJECT
public:
  explicit Sidebar(SystemMonitor &monitor, QWidget *parent = nullptr);

  void sync();
  QToolButton *row(AppRoute route) const;

  QSize sizeHint() const override;

protected:
  // The rows' titles and symbols follow the palette in use.
  void changeEvent(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void choose(AppRoute row);

  SystemMonitor &monitor_;
  QList<QPair<AppRoute, QToolButton *>> rows_;
};
