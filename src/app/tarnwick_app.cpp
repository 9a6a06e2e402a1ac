/*
 * Builds the program around one monitor store: an updater, the command set, an app-wide
 * editing-key filter and, when a system tray is used, the tray icon and its panel. Dashboard
 * windows are created on demand and tracked by guarded pointers, so a closed window drops out of
 * every lookup. The store's window activator and folder chooser call back into this object. Each
 * time a dashboard window is shown, the store is started and the updater is asked for a due check.
 */
#include "app/tarnwick_app.h"

#include "app/app_commands.h"
#include "app/editing_key_priority.h"
#include "app/menu_bar_panel.h"
#include "app/status_tray_icon.h"
#include "app/vannic_updater.h"
#include "monitor/system_monitor.h"
#include "ui/kit/dialog_folder_chooser.h"
#include "ui/shell/main_window.h"
#include <algorithm>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMenuBar>
#include <QScreen>
#include <QSystemTrayIcon>

// Uses the tray only when the desktop offers one.
TarnwickApp::TarnwickApp(MonitorServices services, QObject *parent)
    : TarnwickApp(std::move(services), QSystemTrayIcon::isSystemTrayAvailable(), parent) {}

TarnwickApp::TarnwickApp(MonitorServices services, bool useTrayIcon, QObject *parent)
    : QObject(parent), monitor_(std::make_unique<SystemMonitor>(std::move(services))),
      updater_(VannicUpdater::forApplication(monitor_->services())),
      commands_(std::make_unique<AppCommands>(*monitor_, *updater_)),
      editingKeys_(std::make_unique<EditingKeyPriority>()) {
  qApp->installEventFilter(editingKeys_.get());
  monitor_->setMainWindowActivator([this] { bringMainWindowToFront(); });
  // The chooser's dialogs stand on the first open dashboard window, looked up anew each time, or
  // on none when no window is open.
  monitor_->setFolderChooser(std::make_shared<DialogFolderChooser>([this]() -> QWidget * {
    const QList<MainWindow *> open = mainWindows();
    return open.isEmpty() ? nullptr : open.first();
  }));
  if (useTrayIcon) {
    tray_ = std::make_unique<StatusTrayIcon>(*monitor_, commands_->makeApplicationMenu(nullptr));
    MenuBarPanel::Hooks hooks;
    // Unminimizes and shows the window without raising it; the panel raises it through
    // activateApplication afterwards.
    hooks.openWindow = [this] {
      const QList<MainWindow *> open = mainWindows();
      if (open.isEmpty()) {
        openMainWindow();
        return;
      }
      MainWindow *window = open.first();
      window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
      window->show();
    };
    hooks.activateApplication = [this] {
      // Acts on the first open window only, and does nothing when none is open.
      for (MainWindow *window : mainWindows()) {
        window->raise();
        window->activateWindow();
        return;
      }
    };
    hooks.terminate = [] { QCoreApplication::quit(); };
    panel_ = std::make_unique<MenuBarPanel>(*monitor_, std::move(hooks));
    connect(tray_.get(), &StatusTrayIcon::activated, this, &TarnwickApp::showMenuBarPanel);
  }
  // Without a tray, closing the last window ends the program; with one, it stays in the tray.
  QApplication::setQuitOnLastWindowClosed(!useTrayIcon);

  // The settings sheet and the setup wizard stand on a dashboard window. When
  // they are asked for while none is open (the tray panel, the tray's menu),
  // one opens, and shows the sheet over it. Opened once the store has
  // finished telling of the change.
  connect(monitor_.get(), &SystemMonitor::changed, this, [this](SystemMonitor::Property property) {
    using P = SystemMonitor::Property;
    if (property != P::showSettings && property != P::showSetupWizard) return;
    QMetaObject::invokeMethod(this, &TarnwickApp::showSheetsWithoutAWindow, Qt::QueuedConnection);
  });
}

void TarnwickApp::showSheetsWithoutAWindow() {
  // Both flags are read again when the queued call runs, so a sheet request already withdrawn
  // opens no window.
  if (!monitor_->showSettings() && !monitor_->showSetupWizard()) return;
  if (mainWindows().isEmpty()) bringMainWindowToFront();
}

TarnwickApp::~TarnwickApp() {
  // Both callbacks capture this, so they are cleared before any member is destroyed.
  monitor_->setMainWindowActivator({});
  monitor_->setFolderChooser(nullptr);
  // Windows go first, while the store and updater they were built on still exist; a closed
  // window's pointer is null, and deleting it does nothing.
  for (const QPointer<MainWindow> &window : std::as_const(windows_))
    delete window.data();
  panel_.reset();
  tray_.reset();
  commands_.reset();
}

MainWindow *TarnwickApp::openMainWindow() {
  auto *window = new MainWindow(*monitor_, *updater_);
  // Closing deletes the window, which nulls its guarded pointer in windows_.
  window->setAttribute(Qt::WA_DeleteOnClose);
  commands_->fillMenuBar(window->menuBar());
  // Lets eventFilter see each Show of this window.
  window->installEventFilter(this);
  windows_.append(window);
  window->show();
  return window;
}

QList<MainWindow *> TarnwickApp::mainWindows() const {
  QList<MainWindow *> open;
  for (const QPointer<MainWindow> &window : windows_)
    if (window) open.append(window.data());
  return open;
}

void TarnwickApp::bringMainWindowToFront() {
  const QList<MainWindow *> open = mainWindows();
  if (open.isEmpty()) {
    openMainWindow()->activateWindow();
    return;
  }
  MainWindow *window = open.first();
  window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
  window->show();
  window->raise();
  window->activateWindow();
}

void TarnwickApp::showMenuBarPanel() {
  if (!panel_) return;
  // A tray host that does not tell where the icon is was just clicked: the
  // pointer is on the icon.
  QRect icon = tray_->icon()->geometry();
  // A 1×1 rectangle at the pointer stands for the icon.
  if (!icon.isValid()) icon = QRect(QCursor::pos(), QSize(1, 1));
  QScreen *screen = QGuiApplication::screenAt(icon.center());
  if (!screen) screen = QGuiApplication::primaryScreen();
  // With no screen at all, the panel gets an empty area.
  panel_->popUp(icon, screen ? screen->availableGeometry() : QRect());
}

bool TarnwickApp::eventFilter(QObject *watched, QEvent *event) {
  // Never consumes the event; the window still shows normally.
  if (event->type() == QEvent::Show && qobject_cast<MainWindow *>(watched)) onWindowShown();
  return QObject::eventFilter(watched, event);
}

// Every showing of a dashboard window; the store starts only once, and the
// updater keeps to its daily limit.
void TarnwickApp::onWindowShown() {
  // Drops the null pointers left by closed windows.
  windows_.removeAll(nullptr);
  monitor_->start();
  updater_->checkAutomaticallyIfDue();
}
