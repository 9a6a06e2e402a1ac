#include "ui/shell/main_window.h"
#include "ui/kit/palette_follower.h"

#include <QEvent>
#include <QScreen>
#include <QSplitter>
#include <QWindow>
#include <utility>

#include "ui/kit/confirmation_dialog.h"
#include "ui/kit/focus_keeper.h"
#include "ui/kit/theme.h"
#include "ui/shell/detail_pane.h"
#include "ui/shell/sheet_host.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/window_placement.h"

namespace {
constexpr int kMinimumWidth = 1040;
constexpr int kMinimumHeight = 660;
constexpr QSize kPreferredSize(1240, 820);
} // namespace

MainWindow::MainWindow(SystemMonitor &monitor, UpdateCheck &updates, QWidget *parent)
    : QMainWindow(parent), monitor_(monitor), sidebar_(new Sidebar(monitor)),
      detail_(new DetailPane(monitor)), confirmation_(new ConfirmationDialog(monitor, this)),
      settings_(makeSettingsSheet(monitor, updates, this)),
      setupWizard_(makeSetupWizardSheet(monitor, this)) {
  setObjectName(QStringLiteral("tarnwick.main"));
  FocusKeeper::install();
  setWindowTitle(QStringLiteral("Tarnwick"));
  setMinimumSize(kMinimumWidth, kMinimumHeight);

  // Every control in the window takes the theme's tint.
  setFollowedColour(this, {QPalette::Window}, TarnTheme::windowBackground());
  setFollowedColour(this, {QPalette::Highlight}, TarnTheme::tint());

  auto *split = new QSplitter(Qt::Horizontal, this);
  split->setObjectName(QStringLiteral("tarnwick.split"));
  split->setChildrenCollapsible(false);
  split->addWidget(sidebar_);
  split->addWidget(detail_);
  split->setStretchFactor(0, 0);
  split->setStretchFactor(1, 1);
  split->setSizes({sidebar_->sizeHint().width(), width() - sidebar_->sizeHint().width()});
  setCentralWidget(split);

  connect(&monitor_, &SystemMonitor::changed, this, &MainWindow::onChanged);
  connect(detail_, &DetailPane::firstPainted, this, &MainWindow::syncSheets);
  syncAll();
}

void MainWindow::showEvent(QShowEvent *event) {
  // The first show sizes the window for the free area of the screen it is
  // likely to open on, unless it was already given a size, and leaves where
  // it opens to the window manager: that knows the screen the user works on
  // and the windows already open there. Once the manager has taken the
  // window and told its frame (by the window's first exposure), a frame
  // that runs past the free area is brought inside.
  if (!std::exchange(placed_, true) && !testAttribute(Qt::WA_Resized) && windowHandle()) {
    fitsScreen_ = true;
    connect(windowHandle(), &QWindow::screenChanged, this, &MainWindow::followScreen);
    followScreen(windowHandle()->screen());
    sizeForScreen();
    windowHandle()->installEventFilter(this);
  }
  QMainWindow::showEvent(event);
  // Over a running store the first sample arrives on its own, and may land
  // between this show and the window's first paint.
  if (monitor_.isStarted()) detail_->awaitFirstPaint();
  syncAll();
}

void MainWindow::changeEvent(QEvent *event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && !isMinimized()) detail_->syncPage();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose) {
    windowHandle()->removeEventFilter(this);
    keepFrameOnScreen();
  }
  return QMainWindow::eventFilter(watched, event);
}

QMargins MainWindow::frameOrLikely() const {
  const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
  // A window whose real frame reaches past the screen's free area is
  // brought inside once the manager has told it.
  return frame.isNull() ? kLikelyWindowFrame : frame;
}

void MainWindow::sizeForScreen() {
  QScreen *screen = this->screen();
  if (!screen) {
    resize(kPreferredSize);
    return;
  }
  const WindowFit fit = fitToArea(screen->availableGeometry(), kPreferredSize,
                                  QSize(kMinimumWidth, kMinimumHeight), frameOrLikely());
  resize(fit.size);
  // A screen smaller than the smallest window: the whole screen, rather
  // than a window reaching past it.
  if (fit.maximized) setWindowState(windowState() | Qt::WindowMaximized);
}

void MainWindow::keepFrameOnScreen() {
  fitMinimumToScreen();
  QScreen *screen = this->screen();
  if (!screen || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) return;
  const QRect available = screen->availableGeometry();
  if (available.contains(frameGeometry())) return;
  const QMargins frame = frameOrLikely();
  const WindowFit fit = fitToArea(available, size(), QSize(kMinimumWidth, kMinimumHeight), frame);
  if (fit.maximized) {
    setWindowState(windowState() | Qt::WindowMaximized);
    return;
  }
  resize(fit.size);
  // Where the manager put it, moved no further than the free area needs.
  move(keptInside(QRect(frameGeometry().topLeft(), fit.size.grownBy(frame)), available).topLeft());
}

void MainWindow::followScreen(QScreen *screen) {
  disconnect(screenArea_);
  if (!screen) return;
  screenArea_ =
      connect(screen, &QScreen::availableGeometryChanged, this, &MainWindow::fitMinimumToScreen);
  fitMinimumToScreen();
}

// The minimum is lowered only while the window's screen cannot hold it, so
// the manager can keep the window on that screen; on a screen that can, the
// window may not be made smaller than the page layouts are made for.
void MainWindow::fitMinimumToScreen() {
  QScreen *screen = this->screen();
  if (!fitsScreen_ || !screen) return;
  setMinimumSize(minimumForArea(screen->availableGeometry(), QSize(kMinimumWidth, kMinimumHeight),
                                frameOrLikely()));
}

void MainWindow::syncAll() {
  sidebar_->sync();
  detail_->sync();
  confirmation_->sync();
  syncSheets();
}

// A sheet raised before the window first painted opens after that paint: the
// window shows at once, and the sheet (the first-run wizard, at a first
// start) follows.
void MainWindow::syncSheets() {
  if (detail_->awaitingFirstPaint()) return;
  settings_->sync();
  setupWizard_->sync();
}

void MainWindow::onChanged(SystemMonitor::Property property) {
  using P = SystemMonitor::Property;
  switch (property) {
  case P::selectedRoute:
    sidebar_->sync();
    detail_->sync();
    break;
  case P::snapshot:
  case P::history:
  case P::activityLog:
  case P::remoteHealth:
  case P::sessionInsights:
  case P::protectedAppNames:
  case P::aiTrustRecords:
  case P::diskCleanupAgeDays:
  case P::diskMaxCleanupGB:
  case P::diskAutopilotStatus:
  case P::diskStorageOffenders:
  case P::diskStorageScanInProgress:
  case P::automationEmergencyStopEngaged:
    detail_->syncPageWhenSettled();
    break;
  case P::warningThreshold:
    detail_->sync();
    break;
  case P::openAIKeySaved:
  case P::aiBusy:
    detail_->sync();
    break;
  case P::lastAction:
  case P::storageAnalyzerBusy:
  case P::aiChatBusy:
  case P::aiChatInput:
  case P::aiChatMessages:
  case P::remoteScanInProgress:
    detail_->syncHeader();
    break;
  case P::pendingConfirmation:
    confirmation_->sync();
    break;
  case P::showSettings:
  case P::showSetupWizard:
    syncSheets();
    break;
  default:
    break;
  }
}
