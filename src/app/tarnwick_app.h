#pragma once

// The application: the one store for the life of the process, the update
// checker, the menu commands, the status-area icon and the dashboard windows.
// It keeps no state of its own beyond these; every command calls the store
// or the update checker.

#include "monitor/monitor_services.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>

class AppCommands;
class EditingKeyPriority;
class MainWindow;
class MenuBarPanel;
class StatusTrayIcon;
class SystemMonitor;
class VannicUpdater;

class TarnwickApp : public QObject {
  Q_OBJECT
public:
  // With a tray icon, closing the last window leaves the program running in
  // the status area; without one, closing the last window quits. The default
  // asks whether this desktop has a system tray.
  explicit TarnwickApp(MonitorServices services, QObject *parent = nullptr);
  TarnwickApp(MonitorServices services, bool useTrayIcon, QObject *parent = nullptr);
  ~TarnwickApp() override;

  SystemMonitor &monitor() const { return *monitor_; }
  VannicUpdater &updater() const { return *updater_; }
  AppCommands &commands() const { return *commands_; }
  // Null when the desktop has no system tray.
  StatusTrayIcon *trayIcon() const { return tray_.get(); }
  // The panel the tray icon opens; null when the desktop has no system tray.
  MenuBarPanel *menuBarPanel() const { return panel_.get(); }
  // Shows the panel as a popup beside the tray icon.
  void showMenuBarPanel();

  // A new dashboard window, shown. Several may be open; each is deleted when
  // closed.
  MainWindow *openMainWindow();
  // The open dashboard windows, oldest first.
  QList<MainWindow *> mainWindows() const;

  // Raises and activates the oldest open dashboard window. With none open a
  // new one is opened: an X11 or Wayland desktop has no way to bring an
  // application forward without a window of its own.
  void bringMainWindowToFront();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void onWindowShown();
  void showSheetsWithoutAWindow();

  // Declared first so it is destroyed last: everything below refers to it.
  std::unique_ptr<SystemMonitor> monitor_;
  // Handed to the commands and every window, so it outlives them.
  std::unique_ptr<VannicUpdater> updater_;
  std::unique_ptr<AppCommands> commands_;
  std::unique_ptr<StatusTrayIcon> tray_;
  std::unique_ptr<MenuBarPanel> panel_;
  std::unique_ptr<EditingKeyPriority> editingKeys_;
  QList<QPointer<MainWindow>> windows_;
};
