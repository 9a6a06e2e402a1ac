#include "app/app_commands.h"

#include "monitor/system_monitor.h"
#include "ui/kit/update_check.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

AppCommands::AppCommands(SystemMonitor &monitor, UpdateCheck &updates, QObject *parent)
    : QObject(parent), checkForUpdates_(makeCommand(QStringLiteral("Check for Updates\u2026"))),
      refresh_(makeCommand(QStringLiteral("Refresh"))),
      settings_(makeCommand(QStringLiteral("Settings..."))),
      quitApplication_(makeCommand(QStringLiteral("Quit Tarnwick"))),
      copyReport_(makeCommand(QStringLiteral("Copy Report"))),
      exportDiagnostics_(makeCommand(QStringLiteral("Export Diagnostics..."))),
      exportRemoteSetupScript_(makeCommand(QStringLiteral("Export Remote SSH Setup Script..."))),
      quitSelectedProcess_(makeCommand(QStringLiteral("Quit Selected Process"))),
      quitSelectedAppGroup_(makeCommand(QStringLiteral("Quit Selected App Group"))),
      installToApplications_(makeCommand(QStringLiteral("Install to Applications"))),
      enableLaunchAtLogin_(makeCommand(QStringLiteral("Enable Launch at Login"))),
      disableLaunchAtLogin_(makeCommand(QStringLiteral("Disable Launch at Login"))) {
  // Command maps to Ctrl. Qt has no standard key for settings on Linux, so
  // Ctrl+, is set by hand. Command-Delete is the Mac's backspace key, hence
  // Ctrl+Backspace; a focused text field still takes it to delete a word
  // (EditingKeyPriority), and the command only raises a confirmation.
  refresh_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  settings_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
  // Not QKeySequence::Quit: without a desktop theme it is empty.
  quitApplication_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  copyReport_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  exportDiagnostics_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
  quitSelectedProcess_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace));

  // Where the toolkit merges menus by role, these two land in their usual
  // places and nothing else moves.
  for (QAction *action : all())
    action->setMenuRole(QAction::NoRole);
  settings_->setMenuRole(QAction::PreferencesRole);
  quitApplication_->setMenuRole(QAction::QuitRole);

  SystemMonitor *store = &monitor;
  connect(checkForUpdates_, &QAction::triggered, this, [&updates] { updates.checkForUpdates(); });
  connect(refresh_, &QAction::triggered, store, &SystemMonitor::refresh);
  // Opens the sheet on whichever tab was last chosen.
  connect(settings_, &QAction::triggered, store, [store] { store->openSettings(); });
  connect(quitApplication_, &QAction::triggered, qApp, &QCoreApplication::quit,
          Qt::QueuedConnection);
  connect(copyReport_, &QAction::triggered, store, &SystemMonitor::copyReport);
  connect(exportDiagnostics_, &QAction::triggered, store, &SystemMonitor::exportDiagnostics);
  connect(exportRemoteSetupScript_, &QAction::triggered, store,
          &SystemMonitor::exportRemoteSetupScript);
  connect(quitSelectedProcess_, &QAction::triggered, store,
          &SystemMonitor::requestQuitSelectedProcess);
  connect(quitSelectedAppGroup_, &QAction::triggered, store,
          &SystemMonitor::requestQuitSelectedAppGroup);
  connect(installToApplications_, &QAction::triggered, store,
          &SystemMonitor::installToApplications);
  connect(enableLaunchAtLogin_, &QAction::triggered, store, &SystemMonitor::enableLaunchAtLogin);
  connect(disableLaunchAtLogin_, &QAction::triggered, store, &SystemMonitor::disableLaunchAtLogin);
}

QAction *AppCommands::makeCommand(const QString &title) {
  auto *action = new QAction(title, this);
  // The shortcuts work from any window of the application, whichever menu
  // bar happens to hold the action.
  action->setShortcutContext(Qt::ApplicationShortcut);
  return action;
}

QList<QAction *> AppCommands::all() const {
  return {checkForUpdates_,
          refresh_,
          settings_,
          quitApplication_,
          copyReport_,
          exportDiagnostics_,
          exportRemoteSetupScript_,
          quitSelectedProcess_,
          quitSelectedAppGroup_,
          installToApplications_,
          enableLaunchAtLogin_,
          disableLaunchAtLogin_};
}

QMenu *AppCommands::makeApplicationMenu(QWidget *parent) const {
  auto *menu = new QMenu(QStringLiteral("&Tarnwick"), parent);
  menu->setObjectName(QStringLiteral("menu.application"));
  // Both follow the About item where there is one, the update check first.
  menu->addAction(checkForUpdates_);
  menu->addAction(refresh_);
  menu->addSeparator();
  menu->addAction(settings_);
  menu->addSeparator();
  menu->addAction(quitApplication_);
  return menu;
}

QMenu *AppCommands::makeFileMenu(QWidget *parent) const {
  auto *menu = new QMenu(QStringLiteral("&File"), parent);
  menu->setObjectName(QStringLiteral("menu.file"));
  menu->addAction(copyReport_);
  menu->addAction(exportDiagnostics_);
  menu->addAction(exportRemoteSetupScript_);
  menu->addSeparator();
  menu->addAction(quitSelectedProcess_);
  menu->addAction(quitSelectedAppGroup_);
  menu->addSeparator();
  menu->addAction(installToApplications_);
  menu->addAction(enableLaunchAtLogin_);
  menu->addAction(disableLaunchAtLogin_);
  return menu;
}

void AppCommands::fillMenuBar(QMenuBar *bar) const {
  bar->addMenu(makeApplicationMenu(bar));
  bar->addMenu(makeFileMenu(bar));
}
