#include "app/tarnwick_app.h"

#include "app/app_commands.h"
#include "app/editing_key_priority.h"
#include "app/status_tray_icon.h"
#include "app/vannic_updater.h"
#include "monitor/system_monitor.h"
#include "ui/main/dialog_folder_chooser.h"
#include "ui/main/main_window.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QSystemTrayIcon>

TarnwickApp::TarnwickApp(MonitorServices services, QObject *parent)
    : TarnwickApp(std::move(services), QSystemTrayIcon::isSystemTrayAvailable(), parent) {}

TarnwickApp::TarnwickApp(MonitorServices services, bool useTrayIcon, QObject *parent)
    : QObject(parent), monitor_(std::make_unique<SystemMonitor>(std::move(services))),
      commands_(std::make_unique<AppCommands>(*monitor_)),
      editingKeys_(std::make_unique<EditingKeyPriority>()) {
  qApp->installEventFilter(editingKeys_.get());
  monitor_->setMainWindowActivator([this] { bringMainWindowToFront(); });
  monitor_->setFolderChooser(std::make_shared<DialogFolderChooser>([this]() -> QWidget * {
    const QList<MainWindow *> open = mainWindows();
    return open.isEmpty() ? nullptr : open.first();
  }));
  if (useTrayIcon) {
    tray_ = std::make_unique<StatusTrayIcon>(*monitor_, commands_->makeApplicationMenu(nullptr));
    connect(tray_.get(), &StatusTrayIcon::activated, this, &TarnwickApp::bringMainWindowToFront);
  }
  QApplication::setQuitOnLastWindowClosed(!useTrayIcon);
}

TarnwickApp::~TarnwickApp() {
  monitor_->setMainWindowActivator({});
  monitor_->setFolderChooser(nullptr);
  for (const QPointer<MainWindow> &window : std::as_const(windows_))
    delete window.data();
  tray_.reset();
  commands_.reset();
}

MainWindow *TarnwickApp::openMainWindow() {
  auto *window = new MainWindow(*monitor_);
  window->setAttribute(Qt::WA_DeleteOnClose);
  commands_->fillMenuBar(window->menuBar());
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

bool TarnwickApp::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::Show && qobject_cast<MainWindow *>(watched)) onWindowShown();
  return QObject::eventFilter(watched, event);
}

// Every showing of a dashboard window; the store starts only once, and the
// updater keeps to its daily limit.
void TarnwickApp::onWindowShown() {
  windows_.removeAll(nullptr);
  monitor_->start();
  VannicUpdater::shared().checkAutomaticallyIfDue();
}
