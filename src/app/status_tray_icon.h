#pragma once

// The status-area entry: the menu-bar label as the icon and its tooltip,
// restated whenever a new snapshot is published. A click brings a dashboard
// window forward; the context menu holds the application menu's commands.

#include "app/menu_bar_label.h"

#include <QIcon>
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
};

// The label drawn as an icon: the symbol, or the text in two lines ("CPU 37%"
// over "MEM 64%") fitted to the square the status area gives.
QIcon menuBarIcon(const MenuBarLabel &label);
