#pragma once

// The status-area entry: the menu-bar label's figures as the icon's picture
// and its text as the tooltip, restated whenever a new snapshot is published
// or the warning threshold moves. A click opens the panel; the context menu
// holds the application menu's commands.

#include "app/menu_bar_label.h"

#include <QObject>

class QMenu;
class QSystemTrayIcon;
class SystemMonitor;

class StatusTrayIcon : public QObject {
  Q_OBJECT
public:
  StatusTrayIcon(SystemMonitor &monitor, QMenu *contextMenu, QObject *parent = nullptr);
  ~StatusTrayIcon() override;

  QSystemTrayIcon *icon() const { return icon_; }
  const MenuBarLabel &label() const { return label_; }

signals:
  void activated();

private:
  void sync();

  SystemMonitor &monitor_;
  QMenu *contextMenu_;
  QSystemTrayIcon *icon_;
  MenuBarLabel label_;
  double threshold_ = -1;
};
