#pragma once

// The dashboard window: the route sidebar beside the detail column, the
// confirmation dialog for the store's pending request and the two sheets.
// It keeps no state of its own: every part follows the store's change
// signal and restates itself in place. The menu bar is left to the app.

#include <QMainWindow>

#include "monitor/system_monitor.h"

class ConfirmationDialog;
class DetailPane;
class QScreen;
class SheetHost;
class Sidebar;
class UpdateCheck;

class MainWindow : public QMainWindow {
  Q_OBJECT
public:
  // `updates` is the application's update checker, which outlives the window.
  MainWindow(SystemMonitor &monitor, UpdateCheck &updates, QWidget *parent = nullptr);

  SystemMonitor &monitor() const { return monitor_; }
  Sidebar *sidebar() const { return sidebar_; }
  DetailPane *detailPane() const { return detail_; }
  ConfirmationDialog *confirmationDialog() const { return confirmation_; }
  SheetHost *settingsSheet() const { return settings_; }
  SheetHost *setupWizardSheet() const { return setupWizard_; }

protected:
  // A request or sheet raised while no window was shown opens now.
  void showEvent(QShowEvent *event) override;
  // Leaving the minimised state brings the page up to date.
  void changeEvent(QEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The frame the window manager draws, or a likely one until it has told.
  QMargins frameOrLikely() const;
  // The first size, for the free area of the window's screen.
  void sizeForScreen();
  // Once the window manager has placed the window and told the frame it
  // draws, a frame that reaches past the free area is brought inside.
  void keepFrameOnScreen();
  // The window's screen, or its free area, changed.
  void followScreen(QScreen *screen);
  void fitMinimumToScreen();

  void onChanged(SystemMonitor::Property property);
  void syncAll();
  void syncSheets();

  SystemMonitor &monitor_;
  Sidebar *sidebar_;
  DetailPane *detail_;
  ConfirmationDialog *confirmation_;
  SheetHost *settings_;
  SheetHost *setupWizard_;
  bool placed_ = false;
  // The window sized itself for its screen (it was not given a size), so
  // its minimum follows what the screen can hold.
  bool fitsScreen_ = false;
  QMetaObject::Connection screenArea_;
};
