#pragma once

// The menu commands. The application owns them rather than any window, so
// each one acts on the store while every window is closed (from the tray
// menu, or when a new window's bar is filled with the same actions). Every
// command calls one store operation and is never disabled: the operation
// itself says when there is nothing to do.

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class SystemMonitor;
class UpdateCheck;

class AppCommands : public QObject {
  Q_OBJECT
public:
  AppCommands(SystemMonitor &monitor, UpdateCheck &updates, QObject *parent = nullptr);

  // Application menu.
  QAction *checkForUpdates() const { return checkForUpdates_; }
  QAction *refresh() const { return refresh_; }
  QAction *settings() const { return settings_; }
  QAction *quitApplication() const { return quitApplication_; }
  // File menu.
  QAction *copyReport() const { return copyReport_; }
  QAction *exportDiagnostics() const { return exportDiagnostics_; }
  QAction *exportRemoteSetupScript() const { return exportRemoteSetupScript_; }
  QAction *quitSelectedProcess() const { return quitSelectedProcess_; }
  QAction *quitSelectedAppGroup() const { return quitSelectedAppGroup_; }
  QAction *installToApplications() const { return installToApplications_; }
  QAction *enableLaunchAtLogin() const { return enableLaunchAtLogin_; }
  QAction *disableLaunchAtLogin() const { return disableLaunchAtLogin_; }

  // Every command, application menu first, each menu in its order.
  QList<QAction *> all() const;

  // Menus hold the shared actions; each window gets menus of its own.
  QMenu *makeApplicationMenu(QWidget *parent) const;
  QMenu *makeFileMenu(QWidget *parent) const;
  void fillMenuBar(QMenuBar *bar) const;

private:
  QAction *makeCommand(const QString &title);

  QAction *checkForUpdates_;
  QAction *refresh_;
  QAction *settings_;
  QAction *quitApplication_;
  QAction *copyReport_;
  QAction *exportDiagnostics_;
  QAction *exportRemoteSetupScript_;
  QAction *quitSelectedProcess_;
  QAction *quitSelectedAppGroup_;
  QAction *installToApplications_;
  QAction *enableLaunchAtLogin_;
  QAction *disableLaunchAtLogin_;
};
